// The ledger on a PostgreSQL server that stations share.
#include <libpq-fe.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>

#include "Ledger.h"

namespace production {

namespace {

// Up to `ms` for the server's socket to be readable (or writable); the
// waits are short so a stop is seen.
void WaitSocket(int socket, bool read, int ms) {
  if (socket < 0) return;
#ifdef _WIN32
  WSAPOLLFD fd{static_cast<SOCKET>(socket), static_cast<SHORT>(read ? POLLRDNORM : POLLWRNORM), 0};
  ::WSAPoll(&fd, 1, ms);
#else
  pollfd fd{socket, static_cast<short>(read ? POLLIN : POLLOUT), 0};
  ::poll(&fd, 1, ms);
#endif
}

// libpq's own parse errors quote the text around the fault, which may be
// the password: each is said in words of our own instead.
std::string ParseReason(const std::string& libpq) {
  const struct {
    const char* says;
    const char* reason;
  } kReasons[] = {
      {"percent-encoded",
       "a '%' not followed by two hexadecimal digits (a '%' in a password is written %25)"},
      {"missing \"=\"", "a word without '=' after it"},
      {"key/value separator", "a URI parameter that is not key=value"},
      {"invalid URI query parameter", "a URI parameter libpq does not know"},
      {"invalid connection option", "an option libpq does not know"},
      {"unterminated quoted string", "a quote that is not closed"},
      {"IPv6", "an IPv6 address not closed by ']'"},
      {"unexpected character", "a character out of place in the URI"},
  };
  for (const auto& r : kReasons)
    if (libpq.find(r.says) != std::string::npos) return r.reason;
  return "libpq cannot read it";
}

// In a URI the password ends at the first '@', and libpq takes the user
// part to end at the first '@' or '/': a password holding either spills
// into the host, port or database name, where it would be shown.
bool PasswordSpills(const std::string& location) {
  const auto scheme = location.find("://");
  if (scheme == std::string::npos) return false;
  const std::size_t from = scheme + 3, query = location.find('?', from);
  const std::string head = location.substr(from, query == std::string::npos ? query : query - from);
  const auto at = head.find('@');
  if (at == std::string::npos) return false;
  return head.find('@', at + 1) != std::string::npos || head.find('/') < at;
}

std::string Quoted(const std::string& value) {
  if (!value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos) return value;
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Runs f on libpq's reading of the string; false with our own reason.
template <class F>
bool Parse(const std::string& location, F&& f, std::string& error) {
  if (PasswordSpills(location)) {
    error =
        "the connection string cannot be read safely: an '@' or '/' in a password must be written %40 "
        "or %2F";
    return false;
  }
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(location.c_str(), &message);
  if (!options) {
    error = "the connection string cannot be read: " + ParseReason(message ? message : "");
    if (message) PQfreemem(message);
    return false;
  }
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val) f(*o);
  PQconninfoFree(options);
  return true;
}

bool IsSecret(const PQconninfoOption& o) { return o.dispchar && o.dispchar[0] == '*'; }

class CPostgresLedger : public CLedger {
 public:
  ~CPostgresLedger() override {
    if (m_conn) PQfinish(m_conn);
  }

  bool Open(const std::string& conninfo, const LedgerOptions& options, std::string& error) {
    m_options = options;
    if (!RedactConnection(conninfo, m_where, error)) return false;
    if (!Connect(conninfo, error)) return false;
    std::string ignored;
    Run("SET client_min_messages = warning", {}, nullptr, ignored);
    // A lock another station holds is waited for, but not for ever; a
    // listing writes nothing, whatever the role may do.
    if (!Run("SET lock_timeout = '" + std::to_string(kLockWaitSeconds) + "s'", {}, nullptr, error))
      return false;
    if (options.readOnly && !Run("SET default_transaction_read_only = on", {}, nullptr, error)) return false;
    // The run's key, held for as long as this session lives: a station
    // that finds it free knows the run is gone.
    if (!options.readOnly &&
        !Run("SELECT pg_advisory_lock($1::bigint)", {std::to_string(m_run)}, nullptr, error))
      return false;
    return Prepare("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", error);
  }

  bool Run(const std::string& sql, const std::vector<std::string>& params, std::vector<Row>* rows,
           std::string& error) override {
    m_interrupted = false;
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    if (!PQsendQueryParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0)) {
      error = m_where + ": " + Message();
      return false;
    }
    // The answer is waited for here rather than in libpq, which would not
    // stop for Ctrl-C: a stop cancels the statement on the server.
    bool cancelled = false, broken = false;
    const auto since = std::chrono::steady_clock::now();
    while (PQisBusy(m_conn)) {
      if (!cancelled && m_options.stopWaiting && m_options.stopWaiting()) {
        cancelled = true;
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
          char ignored[256];
          PQcancel(cancel, ignored, sizeof ignored);
          PQfreeCancel(cancel);
        }
      }
      // A server that does not take the cancel is left behind.
      if (cancelled && std::chrono::steady_clock::now() - since > std::chrono::seconds(kLockWaitSeconds + 5))
        break;
      WaitSocket(PQsocket(m_conn), true, 50);
      if (!PQconsumeInput(m_conn)) {
        broken = true;
        break;
      }
    }
    if (!broken && PQisBusy(m_conn)) {
      PQfinish(m_conn);
      m_conn = nullptr;
      return Stopped(error);
    }
    PGresult* result = nullptr;
    bool ok = true, lockTimeout = false;
    while (PGresult* next = PQgetResult(m_conn)) {
      const ExecStatusType status = PQresultStatus(next);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        ok = false;
        const char* state = PQresultErrorField(next, PG_DIAG_SQLSTATE);
        lockTimeout = state && std::string(state) == "55P03";
      }
      if (result) PQclear(result);
      result = next;
    }
    if (cancelled && !ok) {
      PQclear(result);
      return Stopped(error);
    }
    if (!ok) {
      error = m_where + ": " +
              (lockTimeout ? "another station has held the ledger's lock for more than " +
                                 std::to_string(kLockWaitSeconds) + " s"
                           : Message());
    } else if (rows && result) {
      for (int r = 0; r < PQntuples(result); ++r) {
        Row row;
        for (int c = 0; c < PQnfields(result); ++c) row.emplace_back(PQgetvalue(result, r, c));
        rows->push_back(std::move(row));
      }
    }
    PQclear(result);
    return ok;
  }

  // Creating the schema takes a lock of its own, so two stations starting
  // on an empty database do not both create it.
  bool Begin(std::string& error) override { return Run("BEGIN", {}, nullptr, error); }
  bool BeginSchema(std::string& error) override {
    return Begin(error) && Run("SELECT pg_advisory_xact_lock(5653349)", {}, nullptr, error);
  }

  bool LockProduct(const std::string& product, std::string& error) override {
    return Run("INSERT INTO ledger_products (product) VALUES ($1) ON CONFLICT DO NOTHING", {product}, nullptr,
               error) &&
           Run("SELECT product FROM ledger_products WHERE product = $1 FOR UPDATE", {product}, nullptr,
               error);
  }

  bool HasTable(const std::string& name, bool& has, std::string& error) override {
    std::vector<Row> rows;
    if (!Run("SELECT to_regclass($1) IS NOT NULL", {name}, &rows, error)) return false;
    has = !rows.empty() && rows[0][0] == "t";
    return true;
  }

 protected:
  RunState StateOf(long long run, const std::string& system, long long pid,
                   const std::string& started) override {
    const RunState local = CLedger::StateOf(run, system, pid, started);
    if (local != RunState::Unknown) return local;
    // Elsewhere: the run's session holds its key while it lives.
    std::vector<Row> rows;
    std::string error;
    if (!Run("SELECT pg_try_advisory_lock($1::bigint)", {std::to_string(run)}, &rows, error) || rows.empty())
      return RunState::Unknown;
    if (rows[0][0] != "t") return RunState::Alive;
    Run("SELECT pg_advisory_unlock($1::bigint)", {std::to_string(run)}, nullptr, error);
    return RunState::Gone;
  }

 private:
  bool Connect(const std::string& conninfo, std::string& error) {
    m_conn = PQconnectStart(conninfo.c_str());
    if (!m_conn) {
      error = m_where + ": out of memory";
      return false;
    }
    PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
    while (PQstatus(m_conn) != CONNECTION_BAD && poll != PGRES_POLLING_OK && poll != PGRES_POLLING_FAILED) {
      if (m_options.stopWaiting && m_options.stopWaiting()) return Stopped(error);
      WaitSocket(PQsocket(m_conn), poll == PGRES_POLLING_READING, 50);
      poll = PQconnectPoll(m_conn);
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
      error = m_where + ": " + Message();
      return false;
    }
    return true;
  }

  std::string Message() const {
    // libpq's lines (a hint indented by a tab) as one.
    const std::string message = m_conn ? PQerrorMessage(m_conn) : "the connection was given up";
    std::string text;
    for (const char c : message) {
      const bool space = c == '\n' || c == '\t' || c == ' ';
      if (!space)
        text += c;
      else if (!text.empty() && text.back() != ' ')
        text += ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  PGconn* m_conn = nullptr;
};

}  // namespace

bool RedactConnection(const std::string& location, std::string& shown, std::string& error) {
  if (!IsServerLocation(location)) {
    shown = location;
    return true;
  }
  std::string text;
  if (!Parse(
          location,
          [&](const PQconninfoOption& o) {
            if (IsSecret(o)) return;
            if (!text.empty()) text += ' ';
            text.append(o.keyword).append("=").append(Quoted(o.val));
          },
          error))
    return false;
  shown = text;
  return true;
}

bool ConnectionHasPassword(const std::string& location) {
  if (!IsServerLocation(location)) return false;
  bool has = false;
  std::string error;
  // What cannot be read may hold one.
  if (!Parse(
          location, [&](const PQconninfoOption& o) { has = has || (IsSecret(o) && *o.val); }, error))
    return true;
  return has;
}

std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, const LedgerOptions& options,
                                            std::string& error) {
  auto ledger = std::make_unique<CPostgresLedger>();
  if (!ledger->Open(conninfo, options, error)) return nullptr;
  return ledger;
}

}  // namespace production
