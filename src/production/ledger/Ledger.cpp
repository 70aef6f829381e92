#include "Ledger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

// The Windows build links the ledger into the programs, on the platform layer.
#include "afxplaces.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#endif

namespace production {

namespace {

// The schema of version 1, then what each later version adds. A serial is
// given once per product: at most one row of it is reserved or ok; failed
// rows stay as they were and the serial may be programmed again.
const char* const kSchema1[] = {
    "CREATE TABLE ledger_products (product TEXT PRIMARY KEY)",
    "CREATE TABLE ledger_units (id %ID%, product TEXT NOT NULL, serial BIGINT NOT NULL, "
    "serial_text TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL, time TEXT NOT NULL, "
    "result TEXT NOT NULL CHECK (result IN ('reserved', 'ok', 'failed')), reason TEXT NOT NULL, "
    "sha256 TEXT NOT NULL)",
    "CREATE UNIQUE INDEX ledger_units_given ON ledger_units (product, serial) WHERE result <> 'failed'",
    "CREATE INDEX ledger_units_text ON ledger_units (product, serial_text)",
};
// Version 2: a reservation names its run (0 for rows of version 1), and a
// run the process that holds it, so only a run known to be gone is cleaned;
// labels refused before anything was sent are kept apart from the units,
// since they take no serial.
const char* const kSchema2[] = {
    "ALTER TABLE ledger_units ADD COLUMN run BIGINT NOT NULL DEFAULT 0",
    "CREATE TABLE ledger_runs (run BIGINT PRIMARY KEY, system TEXT NOT NULL, pid BIGINT NOT NULL, "
    "started TEXT NOT NULL, station TEXT NOT NULL, time TEXT NOT NULL)",
    "CREATE TABLE ledger_refused (id %ID%, product TEXT NOT NULL, label TEXT NOT NULL, serial BIGINT, "
    "station TEXT NOT NULL, port TEXT NOT NULL, time TEXT NOT NULL, reason TEXT NOT NULL)",
};

const char* const kUnfinished = "not finished: the program ended before it recorded a result";

// Bytes of the valid UTF-8 sequence at text[i], 0 when there is none.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

// Text as the server takes it: an invalid byte becomes U+FFFD.
std::string Utf8Clean(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    out += n ? text.substr(i, n) : "\xEF\xBF\xBD";
    i += n ? n : 1;
  }
  return out;
}

[[maybe_unused]] std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// This process as another run may look for it: the running system (the
// boot and the process-id namespace, empty where unknown), the process id
// and its start time, which tells a reused process id apart.
struct ProcessIdentity {
  std::string system;
  long long pid = 0;
  std::string started;
};

[[maybe_unused]] std::string StartTime(long long pid) {
#ifndef _WIN32
  const std::string stat = ReadLine("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  // Field 22 is the start time; the ')' ends field 2.
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22 && fields >> field; ++n)
    if (n == 22) return field;
#else
  (void)pid;
#endif
  return {};
}

ProcessIdentity ThisProcess() {
  ProcessIdentity me;
#ifndef _WIN32
  me.pid = ::getpid();
  me.started = StartTime(me.pid);
  const std::string boot = ReadLine("/proc/sys/kernel/random/boot_id");
  std::error_code ec;
  const std::string ns = std::filesystem::read_symlink("/proc/self/ns/pid", ec).string();
  if (!boot.empty() && !ec && !me.started.empty()) me.system = boot + " " + ns;
#endif
  return me;
}

long long NewRunKey() {
  // Random, and above the 32-bit numbers the schema's own advisory lock uses.
  std::random_device device;
  const unsigned long long bits = (static_cast<unsigned long long>(device()) << 32) ^ device();
  return static_cast<long long>((bits & ((1ULL << 62) - 1)) | (1ULL << 62));
}

}  // namespace

CLedger::CLedger() : m_run(NewRunKey()) {}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    if (!n) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out + "\"";
}

void CLedger::Rollback() {
  std::string ignored;
  Run("ROLLBACK", {}, nullptr, ignored);
}

bool CLedger::Stopped(std::string& error) {
  m_interrupted = true;
  error = m_where + ": interrupted while waiting for the ledger";
  return false;
}

bool CLedger::Prepare(const char* idColumn, std::string& error) {
  std::vector<Row> rows;
  bool has = false;
  if (m_options.readOnly) {
    // Nothing is created: a database without a ledger lists no units.
    if (!HasTable("ledger_schema", has, error)) return false;
    if (!has) {
      m_empty = true;
      return true;
    }
    if (!Run("SELECT version FROM ledger_schema", {}, &rows, error)) return false;
    if (rows.empty() || rows[0][0].empty() || std::atoi(rows[0][0].c_str()) < 1 ||
        std::atoi(rows[0][0].c_str()) > kLedgerSchemaVersion) {
      error = m_where + ": the ledger has schema version " + (rows.empty() ? "?" : rows[0][0]) +
              "; this program knows versions 1 to " + std::to_string(kLedgerSchemaVersion);
      return false;
    }
    m_version = std::atoi(rows[0][0].c_str());
    return true;
  }
  if (!BeginSchema(error)) return false;
  auto run = [&](const char* statement) {
    std::string sql = statement;
    if (const auto at = sql.find("%ID%"); at != std::string::npos) sql.replace(at, 4, idColumn);
    return Run(sql, {}, nullptr, error);
  };
  bool ok = HasTable("ledger_schema", has, error);
  int version = 0;
  if (ok && !has) {
    ok = Run("CREATE TABLE ledger_schema (version INTEGER NOT NULL)", {}, nullptr, error);
    for (const char* statement : kSchema1) ok = ok && run(statement);
    ok = ok && Run("INSERT INTO ledger_schema (version) VALUES (1)", {}, nullptr, error);
    version = 1;
  } else if (ok) {
    ok = Run("SELECT version FROM ledger_schema", {}, &rows, error) && !rows.empty();
    if (ok) version = std::atoi(rows[0][0].c_str());
  }
  if (ok && version == 1) {
    for (const char* statement : kSchema2) ok = ok && run(statement);
    ok = ok && Run("UPDATE ledger_schema SET version = 2", {}, nullptr, error);
    version = 2;
  }
  if (ok && version != kLedgerSchemaVersion) {
    error = "the ledger has schema version " + (rows.empty() ? std::string("?") : rows[0][0]) +
            "; this program knows version " + std::to_string(kLedgerSchemaVersion);
    ok = false;
  }
  if (ok && Run("COMMIT", {}, nullptr, error)) {
    m_version = version;
    return true;
  }
  Rollback();
  return false;
}

CLedger::RunState CLedger::StateOf(long long run, const std::string& system, long long pid,
                                   const std::string& started) {
  (void)run;
  const ProcessIdentity me = ThisProcess();
  if (me.system.empty() || system != me.system) return RunState::Unknown;
#ifndef _WIN32
  // A process id in use again by another program has another start time.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return RunState::Gone;
  return StartTime(pid) == started ? RunState::Alive : RunState::Gone;
#else
  (void)pid;
  (void)started;
  return RunState::Unknown;
#endif
}

bool CLedger::PeekNextSerial(const std::string& product, std::optional<long long> serialFrom,
                             std::optional<long long>& next, std::string& error) {
  std::vector<Row> rows;
  if (!m_empty && !Run("SELECT MAX(serial) FROM ledger_units WHERE product = $1", {product}, &rows, error))
    return false;
  if (!rows.empty() && !rows[0][0].empty())
    next = std::stoll(rows[0][0]) + 1;
  else
    next = serialFrom;
  return true;
}

bool CLedger::NoteRun(const std::string& station, std::string& error) {
  if (m_runRecorded) return true;
  const ProcessIdentity me = ThisProcess();
  return Run(
      "INSERT INTO ledger_runs (run, system, pid, started, station, time) VALUES ($1, $2, $3, $4, $5, "
      "$6)",
      {std::to_string(m_run), me.system, std::to_string(me.pid), me.started, station, UtcNow()}, nullptr,
      error);
}

bool CLedger::CleanGoneRuns(const std::string& product, std::string& error) {
  std::vector<Row> rows;
  if (!Run("SELECT u.id, u.run, r.system, r.pid, r.started FROM ledger_units u JOIN ledger_runs r ON r.run = "
           "u.run WHERE u.product = $1 AND u.result = 'reserved' AND u.run <> $2",
           {product, std::to_string(m_run)}, &rows, error))
    return false;
  for (const Row& r : rows) {
    if (StateOf(std::stoll(r[1]), r[2], std::stoll(r[3]), r[4]) != RunState::Gone) continue;
    if (!Run("UPDATE ledger_units SET result = 'failed', reason = $2 WHERE id = $1 AND result = 'reserved'",
             {r[0], kUnfinished}, nullptr, error))
      return false;
  }
  return true;
}

ReserveResult CLedger::Reserve(const ReserveRequest& request, Reservation& reservation, std::string& reason) {
  // The server takes text only; a label's bytes are checked before this.
  if (!IsUtf8(request.station)) {
    reason = "station \"" + Utf8Clean(request.station) + "\" is not UTF-8 text";
    return ReserveResult::Refused;
  }
  const std::string port = Utf8Clean(request.port);
  auto failed = [&] {
    const bool interrupted = m_interrupted;
    Rollback();
    return interrupted ? ReserveResult::Interrupted : ReserveResult::Failed;
  };
  if (!Begin(reason)) return m_interrupted ? ReserveResult::Interrupted : ReserveResult::Failed;
  auto refused = [&](std::string why) {
    Rollback();
    reason = std::move(why);
    return ReserveResult::Refused;
  };
  if (!LockProduct(request.product, reason) || !NoteRun(request.station, reason) ||
      !CleanGoneRuns(request.product, reason))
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
  if (!IsUtf8(text)) return refused("serial text \"" + Utf8Clean(text) + "\" is not UTF-8 text");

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
                   " (since " + r[4] +
                   "); a reservation whose run is gone is cleared by vexmora-cli ledger "
                   "--release " +
                   r[0] + " --product " + request.product);
  }
  rows.clear();
  if (!Run("INSERT INTO ledger_units (product, serial, serial_text, station, port, time, result, reason, "
           "sha256, run) VALUES ($1, $2, $3, $4, $5, $6, 'reserved', '', '', $7) RETURNING id",
           {request.product, std::to_string(serial), text, request.station, port, UtcNow(),
            std::to_string(m_run)},
           &rows, reason) ||
      rows.empty())
    return failed();
  if (!Run("COMMIT", {}, nullptr, reason)) return failed();
  m_runRecorded = true;
  reservation.id = std::stoll(rows[0][0]);
  reservation.serial = serial;
  reservation.serialText = text;
  return ReserveResult::Reserved;
}

bool CLedger::Finish(long long id, bool ok, const std::string& reason, const std::string& sha256,
                     std::string& error) {
  return Run("UPDATE ledger_units SET result = $2, reason = $3, sha256 = $4, time = $5 WHERE id = $1",
             {std::to_string(id), ok ? "ok" : "failed", Utf8Clean(reason), sha256, UtcNow()}, nullptr, error);
}

bool CLedger::RecordLate(long long id, long long run, bool ok, const std::string& reason,
                         const std::string& sha256, const std::string& time, std::string& error) {
  error.clear();
  std::vector<Row> rows;
  if (m_empty || m_version < 2 ||
      !Run("SELECT result, reason FROM ledger_units WHERE id = $1 AND run = $2",
           {std::to_string(id), std::to_string(run)}, &rows, error) ||
      rows.empty())
    return false;
  // A row someone released or finished otherwise stays as they left it;
  // one cleaned as not finished is what this record corrects.
  if (rows[0][0] != "reserved" && rows[0][1] != kUnfinished) return true;
  return Run("UPDATE ledger_units SET result = $2, reason = $3, sha256 = $4, time = $5 WHERE id = $1",
             {std::to_string(id), ok ? "ok" : "failed", Utf8Clean(reason), sha256, time}, nullptr, error);
}

bool CLedger::RecordRefused(const std::string& product, const std::string& label,
                            std::optional<long long> serial, const std::string& station,
                            const std::string& port, const std::string& reason, std::string& error) {
  return Run(
      "INSERT INTO ledger_refused (product, label, serial, station, port, time, reason) VALUES ($1, $2, "
      "CAST(NULLIF($3, '') AS BIGINT), $4, $5, $6, $7)",
      {product, Utf8Clean(label), serial ? std::to_string(*serial) : "", Utf8Clean(station), Utf8Clean(port),
       UtcNow(), Utf8Clean(reason)},
      nullptr, error);
}

bool CLedger::Release(const std::string& product, long long serial, const std::string& why,
                      std::string& error) {
  if (!Begin(error)) return false;
  auto failed = [&] {
    Rollback();
    return false;
  };
  std::vector<Row> rows;
  if (!LockProduct(product, error) ||
      !Run("SELECT u.id, u.run, r.system, r.pid, r.started FROM ledger_units u LEFT JOIN ledger_runs r ON "
           "r.run = u.run WHERE u.product = $1 AND u.serial = $2 AND u.result = 'reserved'",
           {product, std::to_string(serial)}, &rows, error))
    return failed();
  if (rows.empty()) {
    error = "serial " + std::to_string(serial) + " of " + product + " is not reserved";
    return failed();
  }
  for (const Row& r : rows) {
    const long long run = std::stoll(r[1]);
    if (run != 0 && !r[3].empty() &&
        (run == m_run || StateOf(run, r[2], std::stoll(r[3]), r[4]) == RunState::Alive)) {
      error = "serial " + std::to_string(serial) + " of " + product +
              " is being programmed by a run that is still going (process " + r[3] + ")";
      return failed();
    }
    if (!Run("UPDATE ledger_units SET result = 'failed', reason = $2, time = $3 WHERE id = $1",
             {r[0], "released: " + Utf8Clean(why), UtcNow()}, nullptr, error))
      return failed();
  }
  return Run("COMMIT", {}, nullptr, error) || failed();
}

bool CLedger::Units(const std::string& product, std::vector<LedgerUnit>& units, std::string& error) {
  units.clear();
  if (m_empty) return true;
  std::vector<Row> rows, refused;
  const std::string columns =
      "SELECT serial, serial_text, product, station, port, time, result, reason, sha256 FROM ledger_units ";
  const std::string where = product.empty() ? "" : "WHERE product = $1 ";
  const std::vector<std::string> params = product.empty() ? std::vector<std::string>{} : std::vector{product};
  if (!Run(columns + where + "ORDER BY id", params, &rows, error)) return false;
  if (m_version >= 2 && !Run("SELECT COALESCE(serial, -1), label, product, station, port, time, 'refused', "
                             "reason, '' FROM ledger_refused " +
                                 where + "ORDER BY id",
                             params, &refused, error))
    return false;
  // Refused labels among the units by time; a unit first at the same second.
  auto unit = [](const Row& r) {
    return LedgerUnit{std::stoll(r[0]), r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
  };
  std::size_t j = 0;
  for (const Row& r : rows) {
    while (j < refused.size() && refused[j][5] < r[5]) units.push_back(unit(refused[j++]));
    units.push_back(unit(r));
  }
  while (j < refused.size()) units.push_back(unit(refused[j++]));
  return true;
}

bool IsServerLocation(const std::string& location) {
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) return true;
  // libpq reads anything else that starts with a keyword and '=' as
  // key=value pairs; a path starts with '/', '.', '~' or a name without '='.
  std::size_t i = 0;
  while (i < location.size() && std::isspace(static_cast<unsigned char>(location[i]))) ++i;
  const std::size_t word = i;
  while (i < location.size() && (std::isalnum(static_cast<unsigned char>(location[i])) || location[i] == '_'))
    ++i;
  if (i == word) return false;
  while (i < location.size() && std::isspace(static_cast<unsigned char>(location[i]))) ++i;
  return i < location.size() && location[i] == '=';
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

std::unique_ptr<CLedger> OpenLedger(const std::string& location, const LedgerOptions& options,
                                    std::string& error) {
  if (IsServerLocation(location)) return OpenPostgresLedger(location, options, error);
#ifndef _WIN32
  // A device or a folder is no ledger: SQLite would put its journal beside
  // it (/dev/null-journal).
  struct stat info {};
  if (::stat(location.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = location + ": not a regular file; a ledger is a file or a server";
    return nullptr;
  }
#endif
  return OpenSqliteLedger(location, options, error);
}

std::unique_ptr<CLedger> OpenLedger(const std::string& location, std::string& error) {
  return OpenLedger(location, LedgerOptions{}, error);
}

}  // namespace production
