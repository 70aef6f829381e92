// vexmora-cli produce: unit after unit programmed with its own serial, each
// recorded in the ledger.
#include <algorithm>
#include <iostream>

#include "BoxIo.h"

namespace edidcli {

// Programs one unit after another from a single base image, giving each its own serial and
// recording it in the ledger. CmdProduce settles every option and reads the image first, then
// installs the stop requests, opens the ledger and builds the production run over both. Each pass
// of its loop waits for Enter or a label if the mode calls for it, lets the run program one unit,
// prints the result and decides whether to go on. A received signal is checked at each stage and
// decides the exit code over other outcomes.
const CommandDeclaration& ProduceDeclaration() {
  static const CommandDeclaration decl = {
      .name = "produce",
      .operands = "IMAGE",
      .summary = "program unit after unit, each with its own serial, into the ledger",
      .options =
          {
              {.name = "--serial-from",
               .value = "N",
               .help = "the first serial when the ledger has given none",
               .number = true,
               .min = 0,
               .max = 9999999999},
              {.name = "--serial-text", .value = "FMT", .help = "the serial text ({serial}, {serial:0Nd})"},
              {.name = "--scan", .help = "serial and text from each scanned label"},
              {.name = "--made",
               .value = "auto|WW/YYYY",
               .help = "week and year of manufacture (default auto)"},
              {.name = "--target",
               .value = "box|monitor",
               .help = "box (read back) or monitor",
               .alias = "--to",
               .choices = {"box", "monitor"}},
              {.name = "--units",
               .value = "K",
               .help = "stop after K units",
               .number = true,
               .min = 1,
               .max = 9999999999},
              {.name = "--yes", .help = "no prompt between units (with --units)"},
              {.name = "--ledger", .value = "PATH|postgresql://...", .help = "the ledger file or server"},
              {.name = "--station",
               .value = "NAME",
               .help = "this station's name (default the host name and six digits of this machine's own)"},
          },
      .sets = kBoxOptions,
      .more =
          "Each unit: the next serial the ledger has not given for the product (--serial-from N when it\n"
          "has given none) or the serial of its scanned label, reserved in the ledger; the serial, serial\n"
          "text ({serial}, {serial:0Nd}), week and year edited; sent, read back (--target box) and "
          "recorded.\n"
          "The ledger: vexmora/ledger.sqlite3 in the user's data folder ($XDG_DATA_HOME, %LOCALAPPDATA%)\n"
          "unless --ledger names a file or a server.\n"
          "A password in a --ledger connection string is better given in PGPASSWORD, ~/.pgpass or a\n"
          "service file; a unit the ledger did not record is kept in $XDG_STATE_HOME/vexmora/unrecorded\n"
          "for the next run to record.\n"
          "Exit: 0 every unit ok, 1 any failed, refused or not recorded, 2 bad usage, 3 port error,\n"
          "130/143/129 interrupted (SIGINT, SIGTERM, SIGHUP).\n",
  };
  return decl;
}

}  // namespace edidcli

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>

#include "FileIo.h"
#include "LedgerIo.h"
#include "Production.h"
#include "Terminal.h"
#include "afxmain.h"
#include "afxplaces.h"
#include "afxstop.h"
#include "comports.h"
#include "io/Import.h"
#include "portadvice.h"
#include "report/Json.h"

namespace edidcli {

namespace {

using namespace production;

// Whatever is neither SIGINT nor SIGTERM reads as "hung up", even no signal at all, so callers
// first check that one was received.
const char* SignalName() {
  const int sig = CStopRequests::Received();
  return sig == SIGINT ? "interrupted" : sig == SIGTERM ? "terminated" : "hung up";
}

// The transfer under way on the one progress line.
class CCliObserver : public CProductionObserver {
 public:
  CCliObserver(std::ostream& err, bool quiet) : m_line(err, quiet) {}
  // A total of zero or less means there is nothing to measure, and it takes the line away instead
  // of drawing it.
  void Progress(const char* stage, int done, int total) override {
    if (total <= 0)
      m_line.Clear();
    else
      m_line.Show(stage, done, total);
  }
  // Reports the same signal state that CmdProduce checks between units, so a stop during a
  // transfer and one at a prompt have one source.
  bool StopRequested() override { return CStopRequests::Received() != 0; }
  void Clear() { m_line.Clear(); }

 private:
  CProgressLine m_line;
};

// The two numbers are optional because being absent differs from any value: a first serial of 0 is
// valid, and no unit count means no limit.
struct ProduceOptions {
  std::string image, ledger, station, made = "auto", to = "box";
  std::optional<long long> serialFrom, units;
  std::string serialText;
  bool scan = false, yes = false;
};

// Reads operand 0 without a check, so the caller must have made sure there is one. It fills the
// options and refuses combinations that contradict each other; the caller adds the synopsis.
bool ParseProduce(const Parsed& p, ProduceOptions& o, std::ostream& err) {
  o.image = p.operands[0];
  o.ledger = p.Value("--ledger");
  o.station = p.Value("--station");
  // The member's initial value serves as the fallback, so without --made this stays "auto", and
  // the target below stays "box".
  o.made = p.Value("--made", o.made);
  o.to = p.Value("--target", o.to);
  o.serialText = p.Value("--serial-text");
  if (p.Has("--serial-from")) o.serialFrom = p.Number("--serial-from", 0);
  if (p.Has("--units")) o.units = p.Number("--units", 1);
  o.scan = p.Has("--scan");
  o.yes = p.Has("--yes");
  if (o.scan && (!o.serialText.empty() || o.serialFrom)) {
    err << "--scan takes the serial and its text from each label: no --serial-from or --serial-text with "
           "it\n";
    return false;
  }
  // An image from standard input would use up the stream that the labels or the Enter keys come
  // from. Only --yes without --scan leaves that stream free.
  if (o.image == "-" && (o.scan || !o.yes)) {
    err << "produce: standard input reads the labels or the answers; the IMAGE must be a file\n";
    return false;
  }
  return true;
}

// One line of the run's record on out.
void PrintUnit(const UnitResult& unit, bool verified, std::ostream& out) {
  // Tested before the kind, because a unit can be programmed well and still lack its record. Such
  // a line must not look like an ordinary ok, and it tells where the record was kept, if it was.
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
      // Without a reservation no serial was taken, so there is none to name. With one, the unit is
      // reported as failed under its serial, as in the default case.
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
  // Someone following the output through a pipe sees each unit as it ends, not when a buffer
  // fills.
  out << std::flush;
}

}  // namespace

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  // The operand count is left open here so that the check below can give its own message for none
  // or several images.
  if (const auto code = BeginCommand(ProduceDeclaration(), args, p, out, err, 0, -1)) return *code;
  if (p.operands.size() != 1) {
    err << "produce: one IMAGE to program\n" << Synopsis(ProduceDeclaration());
    return kExitUsage;
  }
  std::ostream& notes = Notes(p.quiet, err);
  const BoxOptions box = BoxFrom(p);
  ProduceOptions o;
  if (!ParseProduce(p, o, err)) {
    err << Synopsis(ProduceDeclaration());
    return kExitUsage;
  }
  ProductionJob job;
  std::string error;
  // A malformed format is caught here, before the ledger is opened or a serial reserved.
  if (!o.serialText.empty() && !CheckSerialFormat(o.serialText, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (!ParseMade(o.made, job.made, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  const bool bTerminal = AfxIsTerminal(0);
  // Pressing Enter paces the work, giving time to connect the next unit. Without a terminal there
  // is nobody to do so, and piped lines would run the units through unpaced.
  if (!o.yes && !o.scan && !bTerminal) {
    err << "produce: waits for Enter between units on a terminal; give --yes --units K to run without\n";
    return kExitUsage;
  }
  // Without prompts there is no q to type, so only a unit count gives the loop a planned end. With
  // --scan the end of the labels does that.
  if (o.yes && !o.scan && !o.units) {
    err << "produce: --yes needs --units K, since no prompt ends the run\n";
    return kExitUsage;
  }
  ImportResult image;
  if (!ReadImage(o.image, kImageBlocks, image, err, notes)) return kExitUsage;
  job.image = image.image;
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

  // The stop requests first: Ctrl-C ends a wait for another station's lock too.
  CStopRequests stops;
  LedgerOptions options;
  options.stopWaiting = [] { return CStopRequests::Received() != 0; };
  std::unique_ptr<CLedger> ledger = OpenLedgerFor(o.ledger, true, options, err);
  // Checked before the null test so that a wait cut short by a signal is reported as such, not as
  // a usage error. The exit code is 128 plus the signal: SIGINT, 2, gives 130 and SIGTERM, 15,
  // gives 143.
  if (CStopRequests::Received()) {
    err << "vexmora-cli produce: " << SignalName() << " while waiting for the ledger\n";
    return 128 + CStopRequests::Received();
  }
  if (!ledger) return kExitUsage;
  CCliObserver observer(err, p.quiet);
  // The run is handed the ledger, the job and the observer. All three are declared earlier and so
  // are destroyed after it; keep that order.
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
  // Units an earlier run could not record are dealt with before a new one starts. What comes of it
  // goes to err even when quiet.
  run.RecordLeftovers(late);
  for (const std::string& note : late) err << note << "\n";
  int done = 0, ok = 0, failed = 0, refused = 0, code = kExitOk;
  // Counts units carried through, good or failed, not only good ones: with --units 3, an ok, a
  // failed and an ok unit end the run. Refusals and ledger errors do not add to it.
  while (!o.units || done < *o.units) {
    std::optional<ScannedLabel> label;
    if (o.scan || !o.yes) {
      // Takes the last transfer's progress line away so that the prompt does not land on top of
      // it.
      observer.Clear();
      if (o.scan && bTerminal) {
        err << "Scan the next unit's label (q to stop): " << std::flush;
      } else if (!o.scan) {
        std::optional<long long> next;
        // Asked for only to show it in the prompt. Program is not given this number, and without a
        // label it settles the serial itself.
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
      // Comes before the line is looked at, because a signal may also end the read, and that is
      // not the same as the end of input.
      if (CStopRequests::Received()) break;
      if (!got || line == "q" || line == "Q") {
        // After end of input on a terminal the cursor still stands behind the prompt; after a
        // typed q the Enter has already moved it on.
        if (bTerminal && !got) err << "\n";
        break;
      }
      if (o.scan) {
        ScannedLabel scanned;
        // A label that cannot be read costs only itself: it is counted, recorded without a serial
        // and followed by the wait for the next one.
        if (!ParseLabel(line, scanned, error)) {
          out << "refused: " << error << "; nothing was sent\n" << std::flush;
          ++refused;
          std::string ignored;
          run.RecordRefused(scanned.text, std::nullopt, error, ignored);
          continue;
        }
        label = scanned;
      }
    }
    const UnitResult unit = run.Program(label);
    PrintUnit(unit, job.target == Target::Box, out);
    // An interrupted unit counts only if its serial was already reserved; before that nothing was
    // begun. A ledger error counts as failed but not as done.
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
    if (unit.kind == UnitResult::Interrupted || CStopRequests::Received()) break;
    // A port that failed for this unit would fail for the next one too, so the run ends with its
    // own exit code.
    if (unit.kind == UnitResult::PortError) {
      code = kExitPort;
      break;
    }
    // A refusal without a label (the text grew too long, say) would come
    // again for every next unit; a ledger that cannot be written ends the run.
    if (!unit.recorded) code = kExitDifferent;
    // With --scan a refusal concerns one label and the next may be fine, so only a ledger problem
    // ends the run there.
    if (unit.kind == UnitResult::LedgerError || !unit.recorded ||
        (unit.kind == UnitResult::Refused && !o.scan))
      break;
  }
  // Puts back the device the COM number had before the run. The loop is left with break, never
  // return, so that this line is reached; keep it so when adding an exit.
  if (!box.device.empty()) SetComPortDevice(box.port, previous);
  notes << done << " unit(s): " << ok << " ok, " << failed << " failed" << (refused ? ", " : "")
        << (refused ? std::to_string(refused) + " refused" : "") << "\n";
  // Wins over a code set in the loop, so a caller can tell a stopped run from one that failed.
  if (CStopRequests::Received()) {
    err << "vexmora-cli produce: " << SignalName() << "; the port is closed\n";
    return 128 + CStopRequests::Received();
  }
  if (code != kExitOk) return code;
  // Reached when no step set a code of its own; a single failed or refused unit is then enough to
  // make the run unsuccessful.
  return failed || refused ? kExitDifferent : kExitOk;
}

}  // namespace edidcli
