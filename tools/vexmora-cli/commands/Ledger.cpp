// vexmora-cli ledger: every unit produce programmed.
#include "CliCommands.h"

namespace edidcli {

const CommandSpec& LedgerSpec() {
  static const CommandSpec spec = {
      .name = "ledger",
      .operands = "",
      .summary = "every unit programmed",
      .options = {{.name = "--json", .help = "as one JSON document"},
                  {.name = "--csv", .help = "as CSV with a title line"},
                  {.name = "--ledger", .value = "PATH|postgresql://...", .help = "the ledger file or server"},
                  {.name = "--product", .value = "ABC:1234", .help = "only this product"}},
      .more =
          "Every unit produce programmed, oldest first: serial, serialText, product, station, port, time\n"
          "(UTC), result (ok or failed; reserved while one is in flight), reason and the sha256 of the\n"
          "image sent.\n",
  };
  return spec;
}

}  // namespace edidcli

#ifndef VEXMORA_PRODUCTION

namespace edidcli {

int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(LedgerSpec(), args, p, out, err, 0, -1)) return *code;
  err << "production (produce, ledger) needs the Linux build: this one has no ledger database\n";
  return kExitUsage;
}

}  // namespace edidcli

#else

#include "LedgerIo.h"
#include "Production.h"
#include "report/Json.h"

namespace edidcli {

using namespace production;

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

int CmdLedger(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(LedgerSpec(), args, p, out, err, 0, 0)) return *code;
  const bool json = p.Has("--json"), csv = p.Has("--csv");
  std::string location = p.Value("--ledger"), product = p.Value("--product");
  if (json && csv) {
    err << "--json and --csv are two forms of one listing: give one\n" << Synopsis(LedgerSpec());
    return kExitUsage;
  }
  if (!product.empty() && !ParseProductKey(product, product)) {
    err << "--product " << product << ": the maker's three letters and the product code in hex, ABC:1234\n";
    return kExitUsage;
  }
  std::unique_ptr<CLedger> ledger = OpenLedgerFor(location, false, err);
  if (!ledger) return kExitUsage;
  std::vector<LedgerUnit> units;
  std::string error;
  if (!ledger->Units(product, units, error)) {
    err << "ledger: " << error << "\n";
    return kExitUsage;
  }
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
  Notes(p.quiet, err) << units.size() << " unit(s) in " << ledger->Where() << "\n";
  return kExitOk;
}

}  // namespace edidcli

#endif
