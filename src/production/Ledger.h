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

// The schema this program creates and reads.
constexpr int kLedgerSchemaVersion = 1;

struct LedgerUnit {
  long long serial = 0;
  std::string serialText;  // the serial-text descriptor as sent; empty when left as the image had it
  std::string product;     // "DEL:A0A4"
  std::string station;
  std::string port;
  std::string time;    // UTC, ISO 8601
  std::string result;  // "ok", "failed", or "reserved" while a unit is in flight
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
  Refused,  // the serial or label is taken, or no serial can be given: the reason says which
  Failed    // the ledger could not be read or written
};

class CLedger {
 public:
  virtual ~CLedger() = default;

  ReserveResult Reserve(const ReserveRequest& request, Reservation& reservation, std::string& reason);
  // The reserved unit's end: "ok" or "failed" with its reason, and the hash
  // of the image sent.
  bool Finish(long long id, bool ok, const std::string& reason, const std::string& sha256,
              std::string& error);
  // The serial Reserve would give next for the product, without taking it;
  // nullopt when the product has none yet and there is no serialFrom.
  bool PeekNextSerial(const std::string& product, std::optional<long long> serialFrom,
                      std::optional<long long>& next, std::string& error);
  // Every unit, oldest first; of one product when product is not empty.
  bool Units(const std::string& product, std::vector<LedgerUnit>& units, std::string& error);
  // Where the ledger is, fit to show: a file's path, a server's address
  // without its password.
  const std::string& Where() const { return m_where; }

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

 protected:
  // Creates the schema on first use or checks its version.
  bool Prepare(const char* idColumn, std::string& error);
  void Rollback();
  std::string m_where;
};

// Opens the ledger a --ledger value names: "postgresql://..." or
// "postgres://..." (or a libpq "key=value" string with host= or dbname=) is a
// server, anything else a file path. nullptr with the reason in error.
std::unique_ptr<CLedger> OpenLedger(const std::string& location, std::string& error);
// vexmora/ledger.sqlite3 in the user's data folder: $XDG_DATA_HOME
// ($HOME/.local/share without it) on Linux, the local application-data
// folder on Windows. Empty when there is none.
std::string DefaultLedgerPath();
// A connection string with any password taken out: ":secret@" goes from a
// URI, "password=..." from key=value pairs and URI parameters.
std::string RedactConnection(const std::string& location);
bool IsServerLocation(const std::string& location);
// Now, UTC, as 2026-12-16T19:50:04Z.
std::string UtcNow();

std::unique_ptr<CLedger> OpenSqliteLedger(const std::string& path, std::string& error);
std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, std::string& error);

}  // namespace production
