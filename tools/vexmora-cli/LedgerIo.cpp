/*
 * Opens the ledger for the production commands and blanks passwords out of the command line.
 * OpenLedgerFor settles on the given location or the default one, and looks for a file only when
 * the location is no server. HideLedgerPasswords rewrites argv in place. Without
 * VEXMORA_PRODUCTION just an empty HideLedgerPasswords is left, so its callers need no test of
 * their own.
 */
#include "LedgerIo.h"

#ifndef VEXMORA_PRODUCTION

namespace edidcli {

void HideLedgerPasswords(int, char**, std::ostream&) {}

}  // namespace edidcli

#else

#include <cstring>
#include <filesystem>

namespace edidcli {

using namespace production;

std::unique_ptr<CLedger> OpenLedgerFor(const std::string& location, bool bCreate,
                                       const LedgerOptions& options, std::ostream& err) {
  std::string where = location.empty() ? DefaultLedgerPath() : location;
  if (where.empty()) {
    err << "no ledger: the system names no folder for the user's data; give --ledger PATH\n";
    return nullptr;
  }
  if (!IsServerLocation(where)) {
    std::error_code ec;
    if (!bCreate && !std::filesystem::exists(where, ec)) {
      err << where << ": no ledger here yet\n";
      return nullptr;
    }
    if (location.empty() && bCreate)
      std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ec);
  }
  std::string error;
  std::unique_ptr<CLedger> ledger = OpenLedger(where, options, error);
  if (!ledger) err << "ledger: " << error << "\n";
  return ledger;
}

void HideLedgerPasswords(int argc, char** argv, std::ostream& err) {
  bool hidden = false;
  for (int i = 1; i < argc; ++i) {
    char* value = nullptr;
    if (std::strcmp(argv[i], "--ledger") == 0 && i + 1 < argc)
      value = argv[++i];
    else if (std::strncmp(argv[i], "--ledger=", 9) == 0)
      value = argv[i] + 9;
    if (!value || !ConnectionHasPassword(value)) continue;
    // The string in place, as long as it was: what ps and /proc show.
    std::string shown, error;
    // When redaction fails nothing of the value is kept: shown is emptied, and the resize below
    // turns it into blanks.
    if (!RedactConnection(value, shown, error)) shown.clear();
    const std::size_t size = std::strlen(value);
    // Cut or padded to exactly the old length, so the copy stays within the argument and its
    // closing null stays put.
    shown.resize(size, ' ');
    std::memcpy(value, shown.data(), size);
    hidden = true;
  }
  if (hidden)
    err << "vexmora-cli: other users can read a password given on the command line; give it in PGPASSWORD, "
           "in ~/.pgpass or through a service file (service=NAME) instead\n";
}

}  // namespace edidcli

#endif
