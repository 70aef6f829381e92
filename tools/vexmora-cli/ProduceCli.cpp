/*
 * Runs the production commands: CmdProduce programs units one after another against a ledger, and
 * CmdLedger lists what a ledger holds. Without VEXMORA_PRODUCTION both print a message and touch
 * nothing. CmdProduce settles everything that can be refused before the first transfer: it parses,
 * checks the formats and the need for a prompt, reads the image, opens the ledger and only then
 * builds the run. Its loop gets a label or a key press when one is needed, hands the unit to
 * CProductionRun and turns the result into counts and an exit code. Results go to out, prompts and
 * errors to err.
 */
#include "ProduceCli.h"

#include <algorithm>
#include <iostream>

namespace edidcli {

namespace {

// Kept ahead of the build switch because both builds print these texts for --help.
const char* const kProduceUsage =
    "usage: vexmora-cli produce [-q] [--port N|--device PATH] [--baud B] [--serial-from N]\n"
    "  [--serial-text FMT | --scan] [--made auto|WW/YYYY] [--to box|monitor] [--units K] [--yes]\n"
    "  [--ledger PATH|postgresql://...] [--station NAME] IMAGE\n";
const char* const kLedgerUsage =
    "usage: vexmora-cli ledger [-q] [--json|--csv] [--ledger PATH|postgresql://...] [--product ABC:1234]\n";

}  // namespace

}  // namespace edidcli

#ifndef VEXMORA_PRODUCTION

// A build without SQLite and libpq has no ledger; it says so rather than
// program units it cannot record.
namespace edidcli {

namespace {

// Asking for help succeeds even here; any other use ends with the usage code, so a script cannot
// take it for a finished run.
int NotHere(const Args& args, const char* usage, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  const char* text = "production (produce, ledger) needs the Linux build: this one has no ledger database\n";
  if (common.help) {
    out << usage << text;
    return kExitOk;
  }
  err << text;
  return kExitUsage;
}

}  // namespace

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err) {
  return NotHere(args, kProduceUsage, out, err);
}
int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  return NotHere(args, kLedgerUsage, out, err);
}

}  // namespace edidcli

#else

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>

#include "DeviceCli.h"
#include "EdidImport.h"
#include "EdidJson.h"
#include "Production.h"
#include "afxmain.h"
#include "afxplaces.h"
#include "afxstop.h"
#include "comports.h"
#include "portadvice.h"

namespace edidcli {

namespace {

using namespace production;

// The bar of the transfer under way, on standard error when it is a terminal.
class CCliObserver : public CProductionObserver {
 public:
  CCliObserver(std::ostream& err, bool bDraw) : m_err(err), m_bDraw(bDraw) {}
  // Redraws only when the whole percent changes, so frequent calls cost little output. For 1 of 3
  // the percent is 33 and 33 * 40 / 100 gives 13 marks and 27 blanks. The carriage return puts
  // each bar over the last one.
  void Progress(const char* stage, int done, int total) override {
    if (!m_bDraw) return;
    // A total of zero or less closes the bar: the line is wiped if one was drawn, and m_nDrawn
    // goes back to -1 so that the next transfer draws even its 0%.
    if (total <= 0) {
      if (m_bOpen) m_err << "\r\033[K" << std::flush;
      m_bOpen = false;
      m_nDrawn = -1;
      return;
    }
    const int percent = std::clamp(done * 100 / total, 0, 100);
    if (percent == m_nDrawn) return;
    m_nDrawn = percent;
    const int filled = percent * kWidth / 100;
    m_err << "\r" << stage << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
          << percent << "%" << std::flush;
    m_bOpen = true;
  }
  bool StopRequested() override { return CStopRequests::Received() != 0; }

 private:
  static constexpr int kWidth = 40;
  std::ostream& m_err;
  bool m_bDraw;
  bool m_bOpen = false;
  int m_nDrawn = -1;
};

// Digits only, so no sign, blank or hexadecimal. The limit of ten digits keeps std::stoll from
// throwing: 9999999999 fits a long long with room to spare.
bool Number(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoll(text);
  return true;
}

std::string HostName() {
  const std::string name = AfxMachineName();
  return name.empty() ? "station" : name;
}

// The ledger a --ledger value names, or the default file (its folder made).
std::unique_ptr<CLedger> Open(const std::string& location, bool bCreate, std::ostream& err) {
  std::string where = location.empty() ? DefaultLedgerPath() : location;
  if (where.empty()) {
    err << "no ledger: the system names no folder for the user's data; give --ledger PATH\n";
    return nullptr;
  }
  if (!IsServerLocation(where)) {
    std::error_code ec;
    // Opening for a listing must not leave a new, empty ledger behind when the path is mistyped,
    // so a missing file ends it here.
    if (!bCreate && !std::filesystem::exists(where, ec)) {
      err << where << ": no ledger here yet\n";
      return nullptr;
    }
    // Only the default folder is made; a path the user gave must already have its folder. A
    // failure here is not reported, and OpenLedger is tried all the same.
    if (location.empty()) std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ec);
  }
  std::string error;
  std::unique_ptr<CLedger> ledger = OpenLedger(where, error);
  if (!ledger) err << "ledger: " << error << "\n";
  return ledger;
}

struct ProduceOptions {
  std::string image, ledger, station, made = "auto", to = "box";
  std::optional<long long> serialFrom, units;
  std::string serialText;
  bool scan = false, yes = false;
};

// Collects the options into o, then tests the combinations that make no sense. Every false has its
// reason on err already, and the caller adds the usage text.
bool ParseProduce(const Common& common, BoxOptions& box, ProduceOptions& o, std::ostream& err) {
  Args args = common.options;
  if (!TakeBoxOptions(args, box, err)) return false;
  Args operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    long long number = 0;
    if (a == "--scan") {
      o.scan = true;
    } else if (a == "--yes") {
      // Stands before the options that take a value, so that args[++i] in the branches below stays
      // in range. --scan and --yes come earlier still because they may be the last word, and a
      // lone "-" passes on as an operand.
      o.yes = true;
    } else if (!hasValue && a.size() > 1 && a[0] == '-') {
      err << "unknown option or missing value: " << a << "\n";
      return false;
    } else if (a == "--serial-from" || a == "--units") {
      // --serial-from may be 0, while --units must be at least 1. With "--units 0" the digits
      // parse but the second test refuses them.
      if (!Number(args[++i], number) || (a == "--units" && number < 1)) {
        err << a << " needs a number" << (a == "--units" ? " of at least 1" : "") << "\n";
        return false;
      }
      (a == "--units" ? o.units : o.serialFrom) = number;
    } else if (a == "--serial-text") {
      o.serialText = args[++i];
    } else if (a == "--made") {
      o.made = args[++i];
    } else if (a == "--to") {
      o.to = args[++i];
    } else if (a == "--ledger") {
      o.ledger = args[++i];
    } else if (a == "--station") {
      o.station = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "unknown option: " << a << "\n";
      return false;
    } else {
      operands.push_back(a);
    }
  }
  // The words in tail are added as they are, without the option tests above, so an image name may
  // begin with a dash there.
  operands.insert(operands.end(), common.tail.begin(), common.tail.end());
  if (operands.size() != 1) {
    err << "produce: one IMAGE to program\n";
    return false;
  }
  o.image = operands[0];
  if (o.to != "box" && o.to != "monitor") {
    err << "--to " << o.to << ": box or monitor\n";
    return false;
  }
  if (o.scan && (!o.serialText.empty() || o.serialFrom)) {
    err << "--scan takes the serial and its text from each label: no --serial-from or --serial-text with "
           "it\n";
    return false;
  }
  // Only --yes without --scan leaves standard input unread by the loop. In every other case its
  // lines are labels or answers and cannot be the image as well.
  if (o.image == "-" && (o.scan || !o.yes)) {
    err << "produce: standard input reads the labels or the answers; the IMAGE must be a file\n";
    return false;
  }
  return true;
}

// One line of the run's record on out.
void PrintUnit(const UnitResult& unit, std::ostream& out) {
  switch (unit.kind) {
    case UnitResult::Ok:
      out << "unit " << unit.serial << (unit.serialText.empty() ? "" : " (" + unit.serialText + ")")
          << ": ok, sha256 " << unit.sha256 << "\n";
      break;
    case UnitResult::Refused:
      out << "refused: " << unit.reason << "; nothing was sent\n";
      break;
    case UnitResult::LedgerError:
      out << "ledger: " << unit.reason << "\n";
      break;
    // Everything else, a port error or an interruption included, prints as a failed unit with its
    // reason.
    default:
      out << "unit " << unit.serial << (unit.serialText.empty() ? "" : " (" + unit.serialText + ")")
          << ": failed: " << unit.reason << "\n";
      break;
  }
  // Flushed for each unit, so a log or a pipe has the line before the next unit starts.
  out << std::flush;
}

}  // namespace

// Everything up to the loop may return at once. From SetComPortDevice on, the code leaves only by
// way of the end, where the port's earlier device is put back.
int CmdProduce(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kProduceUsage
        << "Each unit: the next serial the ledger has not given for the product (--serial-from N when it\n"
           "has given none) or the serial of its scanned label, reserved in the ledger; the serial, serial\n"
           "text ({serial}, {serial:0Nd}), week and year edited; sent, read back (--to box) and recorded.\n"
           "The ledger: vexmora/ledger.sqlite3 in the user's data folder ($XDG_DATA_HOME, %LOCALAPPDATA%)\n"
           "unless --ledger names a file or a server.\n"
           "Exit: 0 every unit ok, 1 any failed or refused, 2 bad usage, 3 port error, 130/143 "
           "interrupted.\n";
    return kExitOk;
  }
  std::ostream& notes = Notes(common, err);
  BoxOptions box;
  ProduceOptions o;
  if (!ParseProduce(common, box, o, err)) {
    err << kProduceUsage;
    return kExitUsage;
  }
  ProductionJob job;
  std::string error;
  if (!o.serialText.empty() && !CheckSerialFormat(o.serialText, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (!ParseMade(o.made, job.made, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  const bool bTerminal = AfxIsTerminal(0);
  // Without --yes or --scan someone has to press Enter for each unit. Labels, by contrast, may
  // come through a pipe, so --scan needs no terminal.
  if (!o.yes && !o.scan && !bTerminal) {
    err << "produce: waits for Enter between units on a terminal; give --yes --units K to run without\n";
    return kExitUsage;
  }
  // With --yes nothing is read between units, so the count is the only planned end of the loop.
  // --scan ends at "q" or at the end of its input.
  if (o.yes && !o.scan && !o.units) {
    err << "produce: --yes needs --units K, since no prompt ends the run\n";
    return kExitUsage;
  }
  EdidImage image;
  if (!ReadEdidFile(o.image, kImageBlocks, image, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  job.image = image.bytes;
  job.serialFrom = o.serialFrom;
  job.serialTextFormat = o.serialText;
  job.target = o.to == "monitor" ? Target::Monitor : Target::Box;
  job.station = o.station.empty() ? HostName() : o.station;
  job.port = box.port;
  job.baud = box.baud;

  std::unique_ptr<CLedger> ledger = Open(o.ledger, true, err);
  if (!ledger) return kExitUsage;
  CStopRequests stops;
  // The bar needs err to be std::cerr itself as well as a terminal on descriptor 2: a caller that
  // passes another stream gets no control characters in its text.
  CCliObserver observer(err, !common.quiet && &err == &std::cerr && AfxIsTerminal(2));
  CProductionRun run(*ledger, job, observer);
  // Everything that can be refused is refused before anything is sent.
  if (!o.scan && !run.Check(error)) {
    err << error << "; nothing was sent\n";
    return kExitUsage;
  }
  // A device named with --device is COM n for the run.
  const std::string previous = box.device.empty() ? "" : SetComPortDevice(box.port, box.device);
  notes << "producing " << run.Product() << " at station " << job.station << " on " << ComPortLabel(box.port)
        << "; ledger " << ledger->Where() << "\n";
  int done = 0, ok = 0, failed = 0, refused = 0, code = kExitOk;
  // done counts units that were tried, ok or failed, but not refusals. With --units 3 and --scan,
  // the results ok, refused, failed, ok end the run after the fourth label. Without --units it
  // goes on until "q", the end of input, a stop request or an error that ends the run.
  while (!o.units || done < *o.units) {
    std::optional<ScannedLabel> label;
    if (o.scan || !o.yes) {
      if (o.scan && bTerminal) {
        err << "Scan the next unit's label (q to stop): " << std::flush;
      } else if (!o.scan) {
        std::optional<long long> next;
        // Asked of the ledger afresh for every prompt, so the number shown takes in the units
        // already done.
        if (!run.NextSerial(next, error)) {
          err << "ledger: " << error << "\n";
          code = kExitDifferent;
          break;
        }
        err << "Unit " << next.value_or(0) << ": connect the next monitor and press Enter (q to stop)"
            << std::flush;
      }
      std::string line;
      const bool got = static_cast<bool>(std::getline(std::cin, line));
      // Looked at before the line itself, so a line read along with a stop request starts no unit.
      if (CStopRequests::Received()) break;
      if (!got || line == "q" || line == "Q") {
        // At the end of input no Enter was typed, so the cursor still stands behind the prompt;
        // this closes that line.
        if (bTerminal && !got) err << "\n";
        break;
      }
      if (o.scan) {
        ScannedLabel scanned;
        // An unreadable label costs nothing but a refusal: the loop asks for the next one, and no
        // unit is started.
        if (!ParseLabel(line, scanned, error)) {
          out << "refused: " << error << "; nothing was sent\n" << std::flush;
          ++refused;
          continue;
        }
        label = scanned;
      }
    }
    // label is empty unless --scan is on; the run then has to find the serial itself.
    const UnitResult unit = run.Program(label);
    PrintUnit(unit, out);
    switch (unit.kind) {
      case UnitResult::Ok:
        ++ok;
        ++done;
        break;
      case UnitResult::Refused:
        ++refused;
        break;
      // Ledger errors, port errors and interruptions land here too: each counts as failed and as
      // done before the tests below decide whether the run ends.
      default:
        ++failed;
        ++done;
        break;
    }
    // Tested ahead of the port error, so a transfer that breaks off because of a stop request is
    // not reported with the port's exit code.
    if (unit.kind == UnitResult::Interrupted || CStopRequests::Received()) break;
    if (unit.kind == UnitResult::PortError) {
      code = kExitPort;
      break;
    }
    // A refusal without a label (the text grew too long, say) would come
    // again for every next unit; a ledger that cannot be written ends the run.
    if (unit.kind == UnitResult::LedgerError || (unit.kind == UnitResult::Refused && !o.scan)) break;
  }
  // Has to come before the returns below; otherwise the COM number would keep the run's device.
  if (!box.device.empty()) SetComPortDevice(box.port, previous);
  notes << done << " unit(s): " << ok << " ok, " << failed << " failed" << (refused ? ", " : "")
        << (refused ? std::to_string(refused) + " refused" : "") << "\n";
  // A stop request outranks every other result. The shell's convention is 128 plus the signal:
  // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  if (CStopRequests::Received()) {
    err << "vexmora-cli produce: " << (CStopRequests::Received() == SIGINT ? "interrupted" : "terminated")
        << "; the port is closed\n";
    return 128 + CStopRequests::Received();
  }
  if (code != kExitOk) return code;
  // One refused or failed unit is enough: 5 ok and 1 refused still gives kExitDifferent. A run
  // ended with "q" before any unit gives kExitOk.
  return failed || refused ? kExitDifferent : kExitOk;
}

namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". An empty text stays empty.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

// Reads the ledger once and prints it in one of three forms. All checks of the command line come
// before the ledger is opened.
int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kLedgerUsage
        << "Every unit produce programmed, oldest first: serial, serialText, product, station, port, time\n"
           "(UTC), result (ok or failed; reserved while one is in flight), reason and the sha256 of the\n"
           "image sent.\n";
    return kExitOk;
  }
  std::string location, product;
  bool json = false, csv = false;
  const Args& a = common.options;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--json") {
      json = true;
    } else if (a[i] == "--csv") {
      csv = true;
    } else if ((a[i] == "--ledger" || a[i] == "--product") && i + 1 < a.size()) {
      // A reference to whichever string the option fills, so one assignment serves both. An option
      // without its value fails the test above and ends in the error branch.
      std::string& value = a[i] == "--ledger" ? location : product;
      value = a[++i];
    } else {
      err << "unknown option, operand or missing value: " << a[i] << "\n" << kLedgerUsage;
      return kExitUsage;
    }
  }
  if ((json && csv) || !common.tail.empty()) {
    err << kLedgerUsage;
    return kExitUsage;
  }
  // No --product leaves the string empty and skips the check; Units gets the empty string as it
  // is.
  if (!product.empty() && !ParseProductKey(product, product)) {
    err << "--product " << product << ": the maker's three letters and the product code in hex, ABC:1234\n";
    return kExitUsage;
  }
  // Opened with bCreate false, so listing a file that is not there reports it instead of making
  // one.
  std::unique_ptr<CLedger> ledger = Open(location, false, err);
  if (!ledger) return kExitUsage;
  std::vector<LedgerUnit> units;
  std::string error;
  if (!ledger->Units(product, units, error)) {
    err << "ledger: " << error << "\n";
    return kExitUsage;
  }
  // With no units this still prints a complete document, {"units": []}. The serial goes out as a
  // number and every other field as a string.
  if (json) {
    out << "{\"units\": [";
    for (std::size_t i = 0; i < units.size(); ++i) {
      const LedgerUnit& u = units[i];
      out << (i ? ", " : "") << "{\"serial\": " << u.serial
          << ", \"serialText\": " << JsonString(u.serialText) << ", \"product\": " << JsonString(u.product)
          << ", \"station\": " << JsonString(u.station) << ", \"port\": " << JsonString(u.port)
          << ", \"time\": " << JsonString(u.time) << ", \"result\": " << JsonString(u.result)
          << ", \"reason\": " << JsonString(u.reason) << ", \"sha256\": " << JsonString(u.sha256) << "}";
    }
    out << "]}\n";
    return kExitOk;
  }
  if (csv) {
    // The header is printed even when no rows follow, and its order must match the fields below.
    out << "serial,serialText,product,station,port,time,result,reason,sha256\n";
    for (const LedgerUnit& u : units)
      out << u.serial << "," << CsvField(u.serialText) << "," << CsvField(u.product) << ","
          << CsvField(u.station) << "," << CsvField(u.port) << "," << CsvField(u.time) << ","
          << CsvField(u.result) << "," << CsvField(u.reason) << "," << CsvField(u.sha256) << "\n";
    return kExitOk;
  }
  for (const LedgerUnit& u : units) {
    out << u.time << "  " << u.product << "  " << u.serial << "  "
        << (u.serialText.empty() ? "-" : u.serialText) << "  " << u.result << "  " << u.station << "  "
        << u.port;
    if (!u.reason.empty()) out << "  " << u.reason;
    out << "\n";
  }
  // The count goes to the notes rather than to out, which then holds nothing but unit lines; the
  // JSON and CSV forms return before it.
  Notes(common, err) << units.size() << " unit(s) in " << ledger->Where() << "\n";
  return kExitOk;
}

}  // namespace edidcli

#endif
