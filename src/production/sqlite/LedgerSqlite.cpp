// The ledger in an SQLite file: one machine, any number of processes.
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "Ledger.h"

namespace production {

namespace {

// Run carries out the statements. While another process holds the lock, SQLite calls OnBusy, which
// either waits or sets a flag and gives up; the statement then fails and Fail turns the flag into
// the message.
class CSqliteLedger : public CLedger {
 public:
  ~CSqliteLedger() override {
    if (m_db) sqlite3_close(m_db);
  }

  bool Open(const std::string& path, const LedgerOptions& options, std::string& error) {
    m_where = path;
    m_options = options;
    // A read-only open does not create a missing file: it fails instead.
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // SQLite usually sets m_db even when opening fails, so the message can be read from it and the
    // destructor closes it.
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
      error = path + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open the ledger");
      return false;
    }
    // Another process holding the write lock finishes its reservation in
    // milliseconds; wait for it, but not for ever and not past a stop.
    sqlite3_busy_handler(m_db, &CSqliteLedger::OnBusy, this);
    return Prepare("INTEGER PRIMARY KEY AUTOINCREMENT", error);
  }

  bool Run(const std::string& sql, const std::vector<std::string>& params, std::vector<Row>* rows,
           std::string& error) override {
    // Flags left from an earlier statement would make Fail give the wrong reason for this one.
    m_interrupted = m_timedOut = false;
    // The statements number their parameters as PostgreSQL does ($1);
    // SQLite's spelling is ?1.
    std::string text = sql;
    // Just the '$' before a digit changes, so "$12" becomes "?12". The scan does not know SQL
    // quoting: a literal holding '$' and a digit would be changed too.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '$' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) text[i] = '?';
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return Fail(error);
    // SQLite counts parameters from 1, so params[0] is $1. Each is bound as text.
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
    int status;
    while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (!rows) continue;
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // A NULL column comes back as an empty string, so callers cannot tell the two apart.
        const auto* value = sqlite3_column_text(stmt, c);
        row.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
      }
      rows->push_back(std::move(row));
    }
    // Finalizing comes before Fail on every path out of the loop, so a failed step does not leak
    // the statement.
    sqlite3_finalize(stmt);
    return status == SQLITE_DONE || Fail(error);
  }

  // IMMEDIATE takes the write lock at the start, so waiting happens here and not at a later write,
  // after rows have been read.
  bool Begin(std::string& error) override { return Run("BEGIN IMMEDIATE", {}, nullptr, error); }
  // SQLite has one write lock for the whole file, and Begin already holds it, so there is no
  // product row to lock.
  bool LockProduct(const std::string&, std::string&) override { return true; }
  bool HasTable(const std::string& name, bool& has, std::string& error) override {
    std::vector<Row> rows;
    if (!Run("SELECT name FROM sqlite_master WHERE type = 'table' AND name = $1", {name}, &rows, error))
      return false;
    has = !rows.empty();
    return true;
  }

 private:
  static int OnBusy(void* self, int count) {
    auto* ledger = static_cast<CSqliteLedger*>(self);
    const auto now = std::chrono::steady_clock::now();
    // SQLite passes 0 on the first call for a lock, which starts the clock for this wait.
    if (count == 0) ledger->m_busySince = now;
    if (ledger->m_options.stopWaiting && ledger->m_options.stopWaiting()) {
      ledger->m_interrupted = true;
      return 0;
    }
    if (now - ledger->m_busySince > std::chrono::seconds(kLockWaitSeconds)) {
      ledger->m_timedOut = true;
      return 0;
    }
    // The first 20 waits are 2 ms each, about 40 ms in all, for short locks; later ones are 50 ms,
    // which also bounds how late a stop is noticed. Returning 1 makes SQLite try again, 0 makes
    // the statement fail as busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 20 ? 2 : 50));
    return 1;
  }

  // Returns false in each case, so Run can hand its result straight on. A stop is told apart from
  // a timeout, and SQLite's own message is used when neither flag is set.
  bool Fail(std::string& error) {
    if (m_interrupted) return Stopped(error);
    error = m_where + ": " +
            (m_timedOut ? "another program has held the ledger's lock for more than " +
                              std::to_string(kLockWaitSeconds) + " s"
                        : std::string(sqlite3_errmsg(m_db)));
    return false;
  }

  sqlite3* m_db = nullptr;
  std::chrono::steady_clock::time_point m_busySince;
  bool m_timedOut = false;
};

}  // namespace

std::unique_ptr<CLedger> OpenSqliteLedger(const std::string& path, const LedgerOptions& options,
                                          std::string& error) {
  auto ledger = std::make_unique<CSqliteLedger>();
  if (!ledger->Open(path, options, error)) return nullptr;
  return ledger;
}

}  // namespace production
