// vexmora-cli ledger: every unit produce programmed.
#include "CliCommands.h"

namespace edidcli {

// Lists the ledger's units as text, JSON or CSV, or marks one stuck reservation as failed.
// CmdLedger checks how the options combine before it opens the ledger, read-only unless it is to
// release, and loads the units into one vector that both paths use. A listing prints that vector
// and ends. A release looks the serial up in it, asks unless --yes was given, and only then
// writes. Listings and confirmations go to out; questions, notes and errors go to err, so piped
// output holds data alone.
const CommandDeclaration& LedgerDeclaration() {
  static const CommandDeclaration decl = {
      .name = "ledger",
      .operands = "",
      .summary = "every unit programmed",
      .options = {{.name = "--json", .help = "as one JSON document"},
                  {.name = "--csv", .help = "as CSV with a title line"},
                  {.name = "--ledger", .value = "PATH|postgresql://...", .help = "the ledger file or server"},
                  {.name = "--product", .value = "ABC:1234", .help = "only this product"},
                  {.name = "--release",
                   .value = "SERIAL",
                   .help = "clear the product's reservation of SERIAL, whose run is gone",
                   .number = true,
                   .min = 0,
                   .max = 4294967295},
                  {.name = "--yes", .help = "release without asking"}},
      .more =
          "Every unit produce programmed, oldest first: serial, serialText, product, station, port, time\n"
          "(UTC), result (ok or failed; reserved while one is in flight; refused for a label nothing was\n"
          "sent for), reason and the sha256 of the image sent. The ledger is only read.\n"
          "--release SERIAL --product ABC:1234 records a reservation whose run is gone (killed, its PC\n"
          "switched off) as failed, so its serial or label may be programmed again; it asks first.\n",
  };
  return decl;
}

}  // namespace edidcli

#include <algorithm>
#include <iostream>

#include "LedgerIo.h"
#include "Production.h"
#include "afxmain.h"

namespace edidcli {

using namespace production;

namespace {

// Clears the reservation of one serial after asking: its run is gone, so
// nothing else will ever finish it.
int Release(CLedger& ledger, const std::vector<LedgerUnit>& units, const std::string& product,
            long long serial, bool yes, std::ostream& out, std::ostream& err) {
  // The match is on serial and state alone, so units must be the listing fetched for this same
  // product. A serial whose entries are all ok or failed is not found here and is left as it is.
  const auto held = std::find_if(units.begin(), units.end(), [&](const LedgerUnit& u) {
    return u.serial == serial && u.result == "reserved";
  });
  if (held == units.end()) {
    err << "ledger: serial " << serial << " of " << product << " is not reserved\n";
    return kExitDifferent;
  }
  if (!yes) {
    // The answer is read from standard input, so without a terminal there the command stops rather
    // than take a piped line for consent.
    if (!AfxIsTerminal(0)) {
      err << "ledger --release asks on a terminal; give --yes to release without asking\n";
      return kExitUsage;
    }
    err << "Serial " << serial << " of " << product << " was reserved at station " << held->station << ", "
        << held->port << " at " << held->time << ".\nRelease it (recorded as failed)? [y/N] " << std::flush;
    std::string answer;
    // Only y, Y or yes go ahead. End of input, an empty line or another spelling such as "Yes"
    // counts as no, matching the capital N in the prompt.
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
      err << "nothing was released\n";
      return kExitDifferent;
    }
  }
  std::string error;
  // The text passed here names this station, which need not be the one that made the reservation
  // and was shown in the question.
  if (!ledger.Release(product, serial, "by vexmora-cli ledger --release at station " + DefaultStationName(),
                      error)) {
    err << "ledger: " << error << "\n";
    return kExitDifferent;
  }
  out << "serial " << serial << " of " << product << ": released\n";
  return kExitOk;
}

}  // namespace

int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(LedgerDeclaration(), args, p, out, err, 0, 0)) return *code;
  const bool json = p.Has("--json"), csv = p.Has("--csv"), release = p.Has("--release"), yes = p.Has("--yes");
  std::string location = p.Value("--ledger"), product = p.Value("--product");
  if (json && csv) {
    err << "--json and --csv are two forms of one listing: give one\n" << Synopsis(LedgerDeclaration());
    return kExitUsage;
  }
  if (release && (json || csv)) {
    err << "--release lists nothing: no --json or --csv with it\n" << Synopsis(LedgerDeclaration());
    return kExitUsage;
  }
  // --yes alone would have no question to answer, so it is refused rather than ignored.
  if (yes && !release) {
    err << "--yes answers --release's question: give it with --release\n" << Synopsis(LedgerDeclaration());
    return kExitUsage;
  }
  if (!product.empty() && !ParseProductKey(product, product)) {
    err << "--product " << product << ": the maker's three letters and the product code in hex, ABC:1234\n";
    return kExitUsage;
  }
  // A listing may leave the product empty, but a serial alone does not say which product's
  // reservation is meant.
  if (release && product.empty()) {
    err << "--release: name the product too (--product ABC:1234)\n";
    return kExitUsage;
  }
  // A listing only reads; a release writes but makes no ledger.
  LedgerOptions options;
  options.readOnly = !release;
  std::unique_ptr<CLedger> ledger = OpenLedgerFor(location, false, options, err);
  if (!ledger) return kExitUsage;
  std::vector<LedgerUnit> units;
  std::string error;
  // Both paths need the units: the listing prints them, and Release takes the station, port and
  // time for its question from them.
  if (!ledger->Units(product, units, error)) {
    err << "ledger: " << error << "\n";
    return kExitUsage;
  }
  if (release) return Release(*ledger, units, product, p.Number("--release", 0), yes, out, err);
  // The count and the ledger's place follow the text form only, and on err, so JSON and CSV
  // readers get just the document.
  out << (json ? UnitsJson(units) : csv ? UnitsCsv(units) : UnitsText(units));
  if (!json && !csv) Notes(p.quiet, err) << units.size() << " unit(s) in " << ledger->Where() << "\n";
  return kExitOk;
}

}  // namespace edidcli
