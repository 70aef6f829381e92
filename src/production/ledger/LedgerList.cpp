// The ledger's listing in the forms `vexmora-cli ledger` prints.
#include <sstream>

#include "Ledger.h"

namespace production {

namespace {

// Text without a comma, double quote, CR or LF goes out as it stands. Other text is put in quotes
// with each inner quote doubled, so a"b becomes "a""b" and a line break in a field does not end
// the row for a CSV reader.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A refused label without a serial has -1.
std::string Serial(const LedgerUnit& u, const char* none) {
  return u.serial < 0 ? none : std::to_string(u.serial);
}

}  // namespace

// An empty list still gives a whole document, {"units": []}, as the comma goes before each unit
// but the first.
std::string UnitsJson(const std::vector<LedgerUnit>& units) {
  std::ostringstream out;
  out << "{\"units\": [";
  for (std::size_t i = 0; i < units.size(); ++i) {
    const LedgerUnit& u = units[i];
    out << (i ? ", " : "") << "{\"serial\": " << Serial(u, "null")
        << ", \"serialText\": " << JsonText(u.serialText) << ", \"product\": " << JsonText(u.product)
        << ", \"station\": " << JsonText(u.station) << ", \"port\": " << JsonText(u.port)
        << ", \"time\": " << JsonText(u.time) << ", \"result\": " << JsonText(u.result)
        << ", \"reason\": " << JsonText(u.reason) << ", \"sha256\": " << JsonText(u.sha256) << "}";
  }
  out << "]}\n";
  return out.str();
}

std::string UnitsCsv(const std::vector<LedgerUnit>& units) {
  std::ostringstream out;
  // The names must keep the order of the fields written below. They are written even when there
  // are no units.
  out << "serial,serialText,product,station,port,time,result,reason,sha256\n";
  for (const LedgerUnit& u : units)
    out << Serial(u, "") << "," << CsvField(u.serialText) << "," << CsvField(u.product) << ","
        << CsvField(u.station) << "," << CsvField(u.port) << "," << CsvField(u.time) << ","
        << CsvField(u.result) << "," << CsvField(u.reason) << "," << CsvField(u.sha256) << "\n";
  return out.str();
}

// Nothing is escaped and an absent reason adds no column, so these lines are for reading, not for
// parsing.
std::string UnitsText(const std::vector<LedgerUnit>& units) {
  std::ostringstream out;
  for (const LedgerUnit& u : units) {
    out << u.time << "  " << u.product << "  " << Serial(u, "-") << "  "
        << (u.serialText.empty() ? "-" : u.serialText) << "  " << u.result << "  " << u.station << "  "
        << u.port;
    if (!u.reason.empty()) out << "  " << u.reason;
    out << "\n";
  }
  return out.str();
}

}  // namespace production
