// The production ledger: every unit programmed, with the serial it was
// given. One schema on SQLite (a file on one machine) or PostgreSQL (a
// server that stations share). A serial is reserved in a transaction before
// anything is sent, so two processes or stations never take the same one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace production {

// The schema this program creates and writes; it reads version 1 too and
// brings it up to this one before writing.
constexpr int kLedgerSchemaVersion = 2;
// How long a reservation waits for another's lock before it gives up.
constexpr int kLockWaitSeconds = 15;

struct LedgerUnit {
  long long serial = 0;
  std::string serialText;  // the serial-text descriptor as sent; empty when left as the image had it
  std::string product;     // "DEL:A0A4"
  std::string station;
  std::string port;
  std::string time;    // UTC, ISO 8601
  std::string result;  // "ok", "failed", "reserved" while a unit is in flight, "refused" for a label
                       // nothing was sent for (serial -1 when it had none)
  std::string reason;
  std::string sha256;  // of the image sent
};

struct ReserveRequest {
  std::string product;
  // A scanned label's number; without one the next serial the ledger has
  // not given for the product (serialFrom when it has given none).
  std::optional<long long> serial;
  std::optional<long long> serialFrom;
  // The serial text for a serial, or an error for one it cannot make;
  // empty text when the descriptor is left alone.
  std::function<bool(long long serial, std::string& text, std::string& error)> textFor;
  std::string station;
  std::string port;
};

struct Reservation {
  long long id = 0;
  long long serial = 0;
  std::string serialText;
};

enum class ReserveResult {
  Reserved,
  Refused,     // the serial or label is taken, or no serial can be given: the reason says which
  Failed,      // the ledger could not be read or written
  Interrupted  // asked to stop while waiting for a lock
};

struct LedgerOptions {
  // A listing: the ledger is opened read-only and nothing is created.
  bool readOnly = false;
  // Asked about every 50 ms while a lock or the server is waited for: true
  // gives up (Ctrl-C, the window's Stop).
  std::function<bool()> stopWaiting;
};

class CLedger {
 public:
  virtual ~CLedger() = default;

  ReserveResult Reserve(const ReserveRequest& request, Reservation& reservation, std::string& reason);
  // The reserved unit's end: "ok" or "failed" with its reason, and the hash
  // of the image sent.
  bool Finish(long long id, bool ok, const std::string& reason, const std::string& sha256,
              std::string& error);
  // A label refused before anything was sent, kept so the ledger shows it.
  bool RecordRefused(const std::string& product, const std::string& label, std::optional<long long> serial,
                     const std::string& station, const std::string& port, const std::string& reason,
                     std::string& error);
  // A reservation another run left behind: it becomes failed, "released"
  // with the reason given. Refused while the run that made it still lives.
  bool Release(const std::string& product, long long serial, const std::string& why, std::string& error);
  // A unit whose record this ledger did not take when it was programmed:
  // recorded now by the row's id and run. False with an empty error when no
  // row of this ledger has that id and run (the record is another ledger's).
  bool RecordLate(long long id, long long run, bool ok, const std::string& reason, const std::string& sha256,
                  const std::string& time, std::string& error);
  // The serial Reserve would give next for the product, without taking it;
  // nullopt when the product has none yet and there is no serialFrom. Reads
  // only: a read-only ledger answers it too.
  bool PeekNextSerial(const std::string& product, std::optional<long long> serialFrom,
                      std::optional<long long>& next, std::string& error);
  // Every unit and refused label, oldest first; of one product when product
  // is not empty.
  bool Units(const std::string& product, std::vector<LedgerUnit>& units, std::string& error);
  // Where the ledger is, fit to show: a file's path, a server's address
  // without its password.
  const std::string& Where() const { return m_where; }
  // This connection's run: the key its reservations carry.
  long long RunKey() const { return m_run; }
  // Whether the last failure was a wait given up at stopWaiting's asking.
  bool Interrupted() const { return m_interrupted; }

  // What each database does its own way.
  using Row = std::vector<std::string>;  // NULL reads as ""
  virtual bool Run(const std::string& sql, const std::vector<std::string>& params, std::vector<Row>* rows,
                   std::string& error) = 0;
  // The transaction a reservation runs in: SQLite takes the write lock at
  // once (BEGIN IMMEDIATE), so no two reservations interleave.
  virtual bool Begin(std::string& error) = 0;
  // The transaction that creates or checks the schema.
  virtual bool BeginSchema(std::string& error) { return Begin(error); }
  // PostgreSQL locks the product's row until the transaction ends.
  virtual bool LockProduct(const std::string& product, std::string& error) = 0;
  virtual bool HasTable(const std::string& name, bool& has, std::string& error) = 0;

 protected:
  CLedger();
  // Creates the schema on first use, brings an older one up to date, or
  // checks its version; read-only, it only checks.
  bool Prepare(const char* idColumn, std::string& error);
  // Whether the run that left a reservation still lives: on this system
  // its process says; a server may know more (its session).
  enum class RunState { Alive, Gone, Unknown };
  virtual RunState StateOf(long long run, const std::string& system, long long pid,
                           const std::string& started);
  // This connection's run, in ledger_runs before its first reservation.
  bool NoteRun(const std::string& station, std::string& error);
  // Reservations of the product whose runs are gone become failed.
  bool CleanGoneRuns(const std::string& product, std::string& error);
  // A lock wait the user ended: the error for it, and the flag set.
  bool Stopped(std::string& error);
  void Rollback();
  std::string m_where;
  LedgerOptions m_options;
  long long m_run = 0;
  bool m_runRecorded = false;
  bool m_interrupted = false;
  bool m_empty = false;  // read-only on a database without a ledger yet
  int m_version = 0;
};

// Opens the ledger a --ledger value names: a server when libpq would read
// it as a connection string (see IsServerLocation), else a file path.
// nullptr with the reason in error.
std::unique_ptr<CLedger> OpenLedger(const std::string& location, const LedgerOptions& options,
                                    std::string& error);
std::unique_ptr<CLedger> OpenLedger(const std::string& location, std::string& error);
// vexmora/ledger.sqlite3 in the user's data folder: $XDG_DATA_HOME
// ($HOME/.local/share without it) on Linux, the local application-data
// folder on Windows. Empty when there is none.
std::string DefaultLedgerPath();
// The station name when none is given: the host name and a short digest of
// what tells this machine from a clone of it (its machine id and the
// addresses of its network adapters), "line-pc-3f9a2c".
std::string DefaultStationName();
// RedactConnection and ConnectionHasPassword read a connection string with
// libpq: where the back ends are modules, in the PostgreSQL module, loaded
// for a server location only.
// A connection string as libpq reads it, with every secret (password,
// sslpassword) taken out: the key=value pairs that remain. False, with a
// reason of our own that quotes nothing of the string, when libpq cannot
// read it or would read a password into another field.
bool RedactConnection(const std::string& location, std::string& shown, std::string& error);
// The same for showing: the reason in place of the string when it cannot
// be read. A file path comes back as it is.
inline std::string RedactConnection(const std::string& location) {
  std::string shown, error;
  return RedactConnection(location, shown, error) ? shown : "(" + error + ")";
}
// Whether the string holds a secret libpq would read.
bool ConnectionHasPassword(const std::string& location);
// "postgresql://..." and "postgres://..." (libpq's URIs) and any
// "key=value" string are servers; anything else is a file.
bool IsServerLocation(const std::string& location);
// Now, UTC, as 2026-12-16T19:50:04Z.
std::string UtcNow();
// Whether text is valid UTF-8.
bool IsUtf8(const std::string& text);
// A JSON string of text: valid UTF-8 passes through, an invalid byte
// becomes U+FFFD.
std::string JsonText(const std::string& text);

// The units as `ledger` prints them: one JSON document, CSV with its
// header, or a line each.
std::string UnitsJson(const std::vector<LedgerUnit>& units);
std::string UnitsCsv(const std::vector<LedgerUnit>& units);
std::string UnitsText(const std::vector<LedgerUnit>& units);

std::unique_ptr<CLedger> OpenSqliteLedger(const std::string& path, const LedgerOptions& options,
                                          std::string& error);
std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, const LedgerOptions& options,
                                            std::string& error);

}  // namespace production
