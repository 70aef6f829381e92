#include "Ledger.h"

#include <ctime>

#ifdef _WIN32
// The Windows build links the ledger into the programs, on the platform layer.
#include "afxplaces.h"
#else
#include <cstdlib>
#endif

namespace production {

namespace {

// The schema, the same on both databases but for the id column. A serial
// is given once per product: at most one row of it is reserved or ok; failed
// rows stay as they were and the serial may be programmed again.
const char* const kSchema[] = {
    "CREATE TABLE ledger_products (product TEXT PRIMARY KEY)",
    "CREATE TABLE ledger_units (id %ID%, product TEXT NOT NULL, serial BIGINT NOT NULL, "
    "serial_text TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL, time TEXT NOT NULL, "
    "result TEXT NOT NULL CHECK (result IN ('reserved', 'ok', 'failed')), reason TEXT NOT NULL, "
    "sha256 TEXT NOT NULL)",
    "CREATE UNIQUE INDEX ledger_units_given ON ledger_units (product, serial) WHERE result <> 'failed'",
    "CREATE INDEX ledger_units_text ON ledger_units (product, serial_text)",
};

const char* const kUnfinished = "not finished: the program ended before it recorded a result";

}  // namespace

void CLedger::Rollback() {
  std::string ignored;
  Run("ROLLBACK", {}, nullptr, ignored);
}

bool CLedger::Prepare(const char* idColumn, std::string& error) {
  if (!BeginSchema(error)) return false;
  std::vector<Row> rows;
  bool ok = Run("CREATE TABLE IF NOT EXISTS ledger_schema (version INTEGER NOT NULL)", {}, nullptr, error) &&
            Run("SELECT version FROM ledger_schema", {}, &rows, error);
  if (ok && rows.empty()) {
    for (const char* statement : kSchema) {
      std::string sql = statement;
      if (const auto at = sql.find("%ID%"); at != std::string::npos) sql.replace(at, 4, idColumn);
      if (!(ok = Run(sql, {}, nullptr, error))) break;
    }
    ok = ok && Run("INSERT INTO ledger_schema (version) VALUES ($1)", {std::to_string(kLedgerSchemaVersion)},
                   nullptr, error);
  } else if (ok && rows[0][0] != std::to_string(kLedgerSchemaVersion)) {
    error = "the ledger has schema version " + rows[0][0] + "; this program knows version " +
            std::to_string(kLedgerSchemaVersion);
    ok = false;
  }
  if (ok) return Run("COMMIT", {}, nullptr, error);
  Rollback();
  return false;
}

bool CLedger::PeekNextSerial(const std::string& product, std::optional<long long> serialFrom,
                             std::optional<long long>& next, std::string& error) {
  std::vector<Row> rows;
  if (!Run("SELECT MAX(serial) FROM ledger_units WHERE product = $1", {product}, &rows, error)) return false;
  if (!rows.empty() && !rows[0][0].empty())
    next = std::stoll(rows[0][0]) + 1;
  else
    next = serialFrom;
  return true;
}

ReserveResult CLedger::Reserve(const ReserveRequest& request, Reservation& reservation, std::string& reason) {
  if (!Begin(reason)) return ReserveResult::Failed;
  auto failed = [&] {
    Rollback();
    return ReserveResult::Failed;
  };
  auto refused = [&](std::string why) {
    Rollback();
    reason = std::move(why);
    return ReserveResult::Refused;
  };
  if (!LockProduct(request.product, reason)) return failed();
  // A unit this station left in flight on this port was cut off: the port
  // is opened exclusively, so nothing else can be programming on it.
  if (!Run("UPDATE ledger_units SET result = 'failed', reason = $3 WHERE station = $1 AND port = $2 AND "
           "result = 'reserved'",
           {request.station, request.port, kUnfinished}, nullptr, reason))
    return failed();

  long long serial = 0;
  if (request.serial) {
    serial = *request.serial;
  } else {
    std::optional<long long> next;
    if (!PeekNextSerial(request.product, request.serialFrom, next, reason)) return failed();
    if (!next)
      return refused("the ledger holds no serial for " + request.product + " yet: give --serial-from N");
    serial = *next;
  }
  if (serial < 0 || serial > 0xFFFFFFFFLL)
    return refused("serial " + std::to_string(serial) + " does not fit the EDID's four bytes");
  std::string text;
  if (request.textFor && !request.textFor(serial, text, reason)) return refused(reason);

  std::vector<Row> rows;
  if (!Run("SELECT serial, serial_text, station, port, time, result FROM ledger_units WHERE product = $1 AND "
           "result <> 'failed' AND (serial = $2 OR (serial_text <> '' AND serial_text = $3)) ORDER BY id "
           "LIMIT 1",
           {request.product, std::to_string(serial), text}, &rows, reason))
    return failed();
  if (!rows.empty()) {
    const Row& r = rows[0];
    const std::string what = r[0] == std::to_string(serial) ? "serial " + r[0] : "label \"" + r[1] + "\"";
    if (r[5] == "ok")
      return refused(what + " of " + request.product + " was programmed on " + r[4] + " at station " + r[2] +
                     ", " + r[3]);
    return refused(what + " of " + request.product + " is being programmed at station " + r[2] + ", " + r[3] +
                   " (since " + r[4] + ")");
  }
  rows.clear();
  if (!Run("INSERT INTO ledger_units (product, serial, serial_text, station, port, time, result, reason, "
           "sha256) "
           "VALUES ($1, $2, $3, $4, $5, $6, 'reserved', '', '') RETURNING id",
           {request.product, std::to_string(serial), text, request.station, request.port, UtcNow()}, &rows,
           reason) ||
      rows.empty())
    return failed();
  if (!Run("COMMIT", {}, nullptr, reason)) return failed();
  reservation.id = std::stoll(rows[0][0]);
  reservation.serial = serial;
  reservation.serialText = text;
  return ReserveResult::Reserved;
}

bool CLedger::Finish(long long id, bool ok, const std::string& reason, const std::string& sha256,
                     std::string& error) {
  return Run("UPDATE ledger_units SET result = $2, reason = $3, sha256 = $4, time = $5 WHERE id = $1",
             {std::to_string(id), ok ? "ok" : "failed", reason, sha256, UtcNow()}, nullptr, error);
}

bool CLedger::Units(const std::string& product, std::vector<LedgerUnit>& units, std::string& error) {
  std::vector<Row> rows;
  const std::string columns =
      "SELECT serial, serial_text, product, station, port, time, result, reason, sha256 FROM ledger_units ";
  const bool ok = product.empty() ? Run(columns + "ORDER BY id", {}, &rows, error)
                                  : Run(columns + "WHERE product = $1 ORDER BY id", {product}, &rows, error);
  if (!ok) return false;
  units.clear();
  for (const Row& r : rows)
    units.push_back({std::stoll(r[0]), r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
  return true;
}

bool IsServerLocation(const std::string& location) {
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) return true;
  // A libpq "key=value" string; a file name with '=' in it and a space
  // after would be a strange one.
  return location.find('=') != std::string::npos &&
         (location.rfind("host=", 0) == 0 || location.rfind("dbname=", 0) == 0 ||
          location.find(" host=") != std::string::npos || location.find(" dbname=") != std::string::npos);
}

std::string RedactConnection(const std::string& location) {
  if (!IsServerLocation(location)) return location;
  std::string text = location;
  // postgresql://user:secret@host/db: the password sits between the first
  // ':' of the user part and its last '@'.
  if (const auto scheme = text.find("://"); scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto end = text.find_first_of("/?", start);
    const auto at = text.rfind('@', end == std::string::npos ? text.size() : end);
    if (at != std::string::npos && at >= start) {
      const auto colon = text.find(':', start);
      if (colon != std::string::npos && colon < at) text.erase(colon, at - colon);
    }
  }
  // password=... as a key=value pair or a URI parameter, up to the next
  // space or '&' (a quoted value to its closing quote).
  for (std::size_t at = 0; (at = text.find("password=", at)) != std::string::npos;) {
    const bool boundary = at == 0 || text[at - 1] == ' ' || text[at - 1] == '?' || text[at - 1] == '&';
    if (!boundary) {
      at += 9;
      continue;
    }
    std::size_t end = at + 9;
    if (end < text.size() && text[end] == '\'') {
      for (++end; end < text.size() && text[end] != '\''; ++end)
        if (text[end] == '\\') ++end;
      if (end < text.size()) ++end;
    } else {
      end = text.find_first_of(" &", end);
      if (end == std::string::npos) end = text.size();
    }
    // The separator before it goes too.
    std::size_t from = at;
    if (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '&'))
      --from;
    else if (end < text.size() && text[end] == '&')
      ++end;
    text.erase(from, end - from);
    at = from;
  }
  return text;
}

std::string DefaultLedgerPath() {
#ifdef _WIN32
  const std::string base = AfxUserDataFolder();
  if (base.empty()) return {};
  return base + "\\vexmora\\ledger.sqlite3";
#else
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    return {};
  return base + "/vexmora/ledger.sqlite3";
#endif
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::unique_ptr<CLedger> OpenLedger(const std::string& location, std::string& error) {
  if (IsServerLocation(location)) return OpenPostgresLedger(location, error);
  return OpenSqliteLedger(location, error);
}

}  // namespace production
