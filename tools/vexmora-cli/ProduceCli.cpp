#include "ProduceCli.h"

#include <algorithm>
#include <iostream>

namespace edidcli {

namespace {

const char* const kProduceUsage =
    "usage: vexmora-cli produce [-q] [--port N|--device PATH] [--baud B] [--serial-from N]\n"
    "  [--serial-text FMT | --scan] [--made auto|WW/YYYY] [--to box|monitor] [--units K] [--yes]\n"
    "  [--ledger PATH|postgresql://...] [--station NAME] IMAGE\n";
const char* const kLedgerUsage =
    "usage: vexmora-cli ledger [-q] [--json|--csv] [--ledger PATH|postgresql://...] [--product ABC:1234]\n"
    "       vexmora-cli ledger --release SERIAL --product ABC:1234 [--yes] [--ledger "
    "PATH|postgresql://...]\n";

}  // namespace

}  // namespace edidcli

#ifndef VEXMORA_PRODUCTION

// A build without SQLite and libpq has no ledger; it says so rather than
// program units it cannot record.
namespace edidcli {

namespace {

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

// Clears the reservation of one serial after asking: its run is gone, so
// nothing else will ever finish it.
int Release(CLedger& ledger, const std::vector<LedgerUnit>& units, const std::string& product,
            long long serial, bool yes, std::ostream& out, std::ostream& err) {
  const auto held = std::find_if(units.begin(), units.end(), [&](const LedgerUnit& u) {
    return u.serial == serial && u.result == "reserved";
  });
  if (held == units.end()) {
    err << "ledger: serial " << serial << " of " << product << " is not reserved\n";
    return kExitDifferent;
  }
  if (!yes) {
    if (!AfxIsTerminal(0)) {
      err << "ledger --release asks on a terminal; give --yes to release without asking\n";
      return kExitUsage;
    }
    err << "Serial " << serial << " of " << product << " was reserved at station " << held->station << ", "
        << held->port << " at " << held->time << ".\nRelease it (recorded as failed)? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
      err << "nothing was released\n";
      return kExitDifferent;
    }
  }
  std::string error;
  if (!ledger.Release(product, serial, "by vexmora-cli ledger --release at station " + DefaultStationName(),
                      error)) {
    err << "ledger: " << error << "\n";
    return kExitDifferent;
  }
  out << "serial " << serial << " of " << product << ": released\n";
  return kExitOk;
}

}  // namespace

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err) {
  return NotHere(args, kProduceUsage, out, err);
}
int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  return NotHere(args, kLedgerUsage, out, err);
}
void HideLedgerPasswords(int, char**, std::ostream&) {}

}  // namespace edidcli

#else

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "DeviceCli.h"
#include "EdidImport.h"
#include "Production.h"
#include "afxmain.h"
#include "comports.h"
#include "portadvice.h"

namespace edidcli {

namespace {

using namespace production;

volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int sig) { g_signal = sig; }

// Ctrl-C, SIGTERM and SIGHUP (the terminal closed) ask the run to stop: a
// wait for the ledger ends, the unit in flight is cut short and recorded as
// failed. A second one ends the process at once. No SA_RESTART, so a wait
// for the next line ends too.
class CStopSignals {
 public:
  CStopSignals() {
    g_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &sa, &m_old[i]);
  }
  ~CStopSignals() {
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &m_old[i], nullptr);
  }

 private:
  static constexpr int kCount = 3;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction m_old[kCount] {};
};

LedgerOptions WaitOptions(bool readOnly) {
  LedgerOptions options;
  options.readOnly = readOnly;
  options.stopWaiting = [] { return g_signal != 0; };
  return options;
}

int SignalExit(const char* command, std::ostream& err) {
  err << "vexmora-cli " << command << ": "
      << (g_signal == SIGINT   ? "interrupted"
          : g_signal == SIGHUP ? "hung up"
                               : "terminated")
      << "\n";
  return 128 + g_signal;
}

// The bar of the transfer under way, on standard error when it is a terminal.
class CCliObserver : public CProductionObserver {
 public:
  CCliObserver(std::ostream& err, bool bDraw) : m_err(err), m_bDraw(bDraw) {}
  void Progress(const char* stage, int done, int total) override {
    if (!m_bDraw) return;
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
  bool StopRequested() override { return g_signal != 0; }

 private:
  static constexpr int kWidth = 40;
  std::ostream& m_err;
  bool m_bDraw;
  bool m_bOpen = false;
  int m_nDrawn = -1;
};

bool Number(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoll(text);
  return true;
}

// The ledger a --ledger value names, or the default file (its folder made
// when it is written). A listing opens it read-only and creates nothing.
std::unique_ptr<CLedger> Open(const std::string& location, bool bCreate, bool bReadOnly, std::ostream& err) {
  std::string where = location.empty() ? DefaultLedgerPath() : location;
  if (where.empty()) {
    err << "no ledger: set XDG_DATA_HOME or HOME, or give --ledger PATH\n";
    return nullptr;
  }
  if (!IsServerLocation(where)) {
    std::error_code ec;
    if (!bCreate && !std::filesystem::exists(where, ec)) {
      err << where << ": no ledger here yet\n";
      return nullptr;
    }
    if (location.empty() && bCreate)
      std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ec);
  }
  std::string error;
  std::unique_ptr<CLedger> ledger = OpenLedger(where, WaitOptions(bReadOnly), error);
  if (!ledger) err << "ledger: " << error << "\n";
  return ledger;
}

struct ProduceOptions {
  std::string image, ledger, station, made = "auto", to = "box";
  std::optional<long long> serialFrom, units;
  std::string serialText;
  bool scan = false, yes = false;
};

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
      o.yes = true;
    } else if (!hasValue && a.size() > 1 && a[0] == '-') {
      err << "unknown option or missing value: " << a << "\n";
      return false;
    } else if (a == "--serial-from" || a == "--units") {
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
  if (o.image == "-" && (o.scan || !o.yes)) {
    err << "produce: standard input reads the labels or the answers; the IMAGE must be a file\n";
    return false;
  }
  return true;
}

// One line of the run's record on out.
void PrintUnit(const UnitResult& unit, bool verified, std::ostream& out) {
  if (!unit.recorded) {
    out << "unit " << unit.serial << (unit.serialText.empty() ? "" : " (" + unit.serialText + ")");
    if (unit.kind == UnitResult::Ok)
      out << " is programmed" << (verified ? " and verified" : "");
    else
      out << " failed: " << unit.reason;
    out << "; the ledger did not take its record: " << unit.ledgerError;
    if (!unit.keptIn.empty()) out << " (kept in " << unit.keptIn << " for the next run to record)";
    out << "\n" << std::flush;
    return;
  }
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
    case UnitResult::Interrupted:
      if (!unit.reserved) {
        out << "interrupted while waiting for the ledger; nothing was sent\n";
        break;
      }
      [[fallthrough]];
    default:
      out << "unit " << unit.serial << (unit.serialText.empty() ? "" : " (" + unit.serialText + ")")
          << ": failed: " << unit.reason << "\n";
      break;
  }
  out << std::flush;
}

// Clears the reservation of one serial after asking: its run is gone, so
// nothing else will ever finish it.
int Release(CLedger& ledger, const std::vector<LedgerUnit>& units, const std::string& product,
            long long serial, bool yes, std::ostream& out, std::ostream& err) {
  const auto held = std::find_if(units.begin(), units.end(), [&](const LedgerUnit& u) {
    return u.serial == serial && u.result == "reserved";
  });
  if (held == units.end()) {
    err << "ledger: serial " << serial << " of " << product << " is not reserved\n";
    return kExitDifferent;
  }
  if (!yes) {
    if (!AfxIsTerminal(0)) {
      err << "ledger --release asks on a terminal; give --yes to release without asking\n";
      return kExitUsage;
    }
    err << "Serial " << serial << " of " << product << " was reserved at station " << held->station << ", "
        << held->port << " at " << held->time << ".\nRelease it (recorded as failed)? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
      err << "nothing was released\n";
      return kExitDifferent;
    }
  }
  std::string error;
  if (!ledger.Release(product, serial, "by vexmora-cli ledger --release at station " + DefaultStationName(),
                      error)) {
    err << "ledger: " << error << "\n";
    return kExitDifferent;
  }
  out << "serial " << serial << " of " << product << ": released\n";
  return kExitOk;
}

}  // namespace

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kProduceUsage
        << "Each unit: the next serial the ledger has not given for the product (--serial-from N when it\n"
           "has given none) or the serial of its scanned label, reserved in the ledger; the serial, serial\n"
           "text ({serial}, {serial:0Nd}), week and year edited; sent, read back (--to box) and recorded.\n"
           "The ledger: $XDG_DATA_HOME/vexmora/ledger.sqlite3 unless --ledger names a file or a server.\n"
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
  if (!o.yes && !o.scan && !bTerminal) {
    err << "produce: waits for Enter between units on a terminal; give --yes --units K to run without\n";
    return kExitUsage;
  }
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
  job.station = o.station.empty() ? DefaultStationName() : o.station;
  job.port = box.port;
  job.baud = box.baud;
  if (!IsUtf8(job.station)) {
    err << "--station: the name is not UTF-8 text\n";
    return kExitUsage;
  }

  CStopSignals signals;
  std::unique_ptr<CLedger> ledger = Open(o.ledger, true, false, err);
  if (g_signal) return SignalExit("produce", err);
  if (!ledger) return kExitUsage;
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
  std::vector<std::string> late;
  run.RecordLeftovers(late);
  for (const std::string& note : late) err << note << "\n";
  int done = 0, ok = 0, failed = 0, refused = 0, code = kExitOk;
  while (!o.units || done < *o.units) {
    std::optional<ScannedLabel> label;
    if (o.scan || !o.yes) {
      if (o.scan && bTerminal) {
        err << "Scan the next unit's label (q to stop): " << std::flush;
      } else if (!o.scan) {
        std::optional<long long> next;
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
      if (g_signal) break;
      if (!got || line == "q" || line == "Q") {
        if (bTerminal && !got) err << "\n";
        break;
      }
      if (o.scan) {
        ScannedLabel scanned;
        if (!ParseLabel(line, scanned, error)) {
          out << "refused: " << error << "; nothing was sent\n" << std::flush;
          ++refused;
          std::string ignored;
          run.RecordRefused(line, std::nullopt, error, ignored);
          continue;
        }
        label = scanned;
      }
    }
    const UnitResult unit = run.Program(label);
    PrintUnit(unit, job.target == Target::Box, out);
    switch (unit.kind) {
      case UnitResult::Ok:
        ++ok;
        ++done;
        break;
      case UnitResult::Refused:
        ++refused;
        break;
      case UnitResult::LedgerError:
        ++failed;
        break;
      case UnitResult::Interrupted:
        if (unit.reserved) {
          ++failed;
          ++done;
        }
        break;
      default:
        ++failed;
        ++done;
        break;
    }
    if (unit.kind == UnitResult::Interrupted || g_signal) break;
    if (unit.kind == UnitResult::PortError) {
      code = kExitPort;
      break;
    }
    // A refusal without a label (the text grew too long, say) would come
    // again for every next unit; a ledger that cannot be written ends the run.
    if (!unit.recorded) code = kExitDifferent;
    if (unit.kind == UnitResult::LedgerError || !unit.recorded ||
        (unit.kind == UnitResult::Refused && !o.scan))
      break;
  }
  if (!box.device.empty()) SetComPortDevice(box.port, previous);
  notes << done << " unit(s): " << ok << " ok, " << failed << " failed" << (refused ? ", " : "")
        << (refused ? std::to_string(refused) + " refused" : "") << "\n";
  if (g_signal) {
    err << "vexmora-cli produce: "
        << (g_signal == SIGINT   ? "interrupted"
            : g_signal == SIGHUP ? "hung up"
                                 : "terminated")
        << "; the port is closed\n";
    return 128 + g_signal;
  }
  if (code != kExitOk) return code;
  return failed || refused ? kExitDifferent : kExitOk;
}

int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kLedgerUsage
        << "Every unit produce programmed, oldest first: serial, serialText, product, station, port, time\n"
           "(UTC), result (ok or failed; reserved while one is in flight; refused for a label nothing was\n"
           "sent for), reason and the sha256 of the image sent. The ledger is only read.\n"
           "--release SERIAL marks a reservation whose run is gone (killed, its PC switched off) as failed,\n"
           "so its serial or label may be programmed again; it asks first unless --yes is given.\n";
    return kExitOk;
  }
  std::string location, product;
  std::optional<long long> release;
  bool json = false, csv = false, yes = false;
  const Args& a = common.options;
  for (std::size_t i = 0; i < a.size(); ++i) {
    long long number = 0;
    if (a[i] == "--json") {
      json = true;
    } else if (a[i] == "--csv") {
      csv = true;
    } else if (a[i] == "--yes") {
      yes = true;
    } else if (a[i] == "--release" && i + 1 < a.size()) {
      if (!Number(a[++i], number)) {
        err << "--release needs a serial number\n";
        return kExitUsage;
      }
      release = number;
    } else if ((a[i] == "--ledger" || a[i] == "--product") && i + 1 < a.size()) {
      std::string& value = a[i] == "--ledger" ? location : product;
      value = a[++i];
    } else {
      err << "unknown option, operand or missing value: " << a[i] << "\n" << kLedgerUsage;
      return kExitUsage;
    }
  }
  if ((json && csv) || !common.tail.empty() || (release && (json || csv)) || (yes && !release)) {
    err << kLedgerUsage;
    return kExitUsage;
  }
  if (!product.empty() && !ParseProductKey(product, product)) {
    err << "--product " << product << ": the maker's three letters and the product code in hex, ABC:1234\n";
    return kExitUsage;
  }
  if (release && product.empty()) {
    err << "--release: name the product too (--product ABC:1234)\n";
    return kExitUsage;
  }
  std::unique_ptr<CLedger> ledger = Open(location, false, !release, err);
  if (!ledger) return kExitUsage;
  std::vector<LedgerUnit> units;
  std::string error;
  if (!ledger->Units(product, units, error)) {
    err << "ledger: " << error << "\n";
    return kExitUsage;
  }
  if (release) return Release(*ledger, units, product, *release, yes, out, err);
  out << (json ? UnitsJson(units) : csv ? UnitsCsv(units) : UnitsText(units));
  if (!json && !csv) Notes(common, err) << units.size() << " unit(s) in " << ledger->Where() << "\n";
  return kExitOk;
}

void HideLedgerPasswords(int argc, char** argv, std::ostream& err) {
  bool hidden = false;
  for (int i = 1; i < argc; ++i) {
    char* value = nullptr;
    if (std::strcmp(argv[i], "--ledger") == 0 && i + 1 < argc)
      value = argv[++i];
    else if (std::strncmp(argv[i], "--ledger=", 9) == 0)
      value = argv[i] + 9;
    if (!value || !ConnectionHasPassword(value)) continue;
    // The string in place, as long as it was: what ps and /proc show.
    std::string shown, error;
    if (!RedactConnection(value, shown, error)) shown.clear();
    const std::size_t size = std::strlen(value);
    shown.resize(size, ' ');
    std::memcpy(value, shown.data(), size);
    hidden = true;
  }
  if (hidden)
    err << "vexmora-cli: other users can read a password given on the command line; give it in PGPASSWORD, "
           "in ~/.pgpass or through a service file (service=NAME) instead\n";
}

}  // namespace edidcli

#endif
