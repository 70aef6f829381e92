// The PostgreSQL module's further entries: what a program shows of a
// connection string is libpq's own reading of it, which only this module
// may call.
#include "Ledger.h"
#include "LedgerModule.h"

extern "C" {
bool vexmora_ledger_redact(const std::string& location, std::string& shown, std::string& error) {
  return production::RedactConnection(location, shown, error);
}

bool vexmora_ledger_has_password(const std::string& location) {
  return production::ConnectionHasPassword(location);
}
}
