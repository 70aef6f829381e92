// The ledger on a PostgreSQL server that stations share.
#include <libpq-fe.h>

#include "Ledger.h"

namespace production {

namespace {

class CPostgresLedger : public CLedger {
 public:
  // A failed connect still leaves a connection object to free. Closing ends the session, and the
  // server rolls back a transaction left open.
  ~CPostgresLedger() override {
    if (m_conn) PQfinish(m_conn);
  }

  bool Open(const std::string& conninfo, std::string& error) {
    // Set before connecting, because the error texts here and in Run begin with it.
    m_where = RedactConnection(conninfo);
    m_conn = PQconnectdb(conninfo.c_str());
    // PQconnectdb returns null only when it cannot allocate; other failures come back as an object
    // whose status is bad and which holds the message.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
      error = m_where + ": " + (m_conn ? Message() : "out of memory");
      return false;
    }
    std::string ignored;
    Run("SET client_min_messages = warning", {}, nullptr, ignored);
    return Prepare("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", error);
  }

  bool Run(const std::string& sql, const std::vector<std::string>& params, std::vector<Row>* rows,
           std::string& error) override {
    // These pointers borrow from params, which outlives the call. An empty string goes as '', not
    // as NULL.
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    PGresult* result = PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    // A statement without a result set ends as COMMAND_OK, a SELECT as TUPLES_OK even with no
    // rows. A null result reads as a fatal error, so it needs no check.
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
      error = m_where + ": " + Message();
    } else if (rows) {
      for (int r = 0; r < PQntuples(result); ++r) {
        Row row;
        // PQgetvalue gives "" for NULL, and its pointer dies with PQclear, so the value is copied
        // here.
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
    // The lock lasts until the transaction ends, so it has to follow BEGIN. Stations exclude each
    // other only while they use the same number.
    return Begin(error) && Run("SELECT pg_advisory_xact_lock(5653349)", {}, nullptr, error);
  }

  bool LockProduct(const std::string& product, std::string& error) override {
    // FOR UPDATE locks nothing when the row is missing, so a new product gets its row first; a
    // known one passes through the conflict clause.
    return Run("INSERT INTO ledger_products (product) VALUES ($1) ON CONFLICT DO NOTHING", {product}, nullptr,
               error) &&
           Run("SELECT product FROM ledger_products WHERE product = $1 FOR UPDATE", {product}, nullptr,
               error);
  }

 private:
  std::string Message() const {
    std::string text = PQerrorMessage(m_conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  PGconn* m_conn = nullptr;
};

}  // namespace

std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, std::string& error) {
  auto ledger = std::make_unique<CPostgresLedger>();
  if (!ledger->Open(conninfo, error)) return nullptr;
  return ledger;
}

}  // namespace production
