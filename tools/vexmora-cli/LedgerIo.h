// The ledger as the production commands open it.
#pragma once

#include <ostream>

namespace edidcli {

// A password in a --ledger value is overwritten in the process's own
// arguments, where other users could read it, and a note says how to give
// it instead. Called once the arguments are copied.
void HideLedgerPasswords(int argc, char** argv, std::ostream& err);

}  // namespace edidcli

#ifdef VEXMORA_PRODUCTION

#include <memory>
#include <string>

#include "Ledger.h"

namespace edidcli {

// The ledger a --ledger value names, or the default file (its folder made
// when bCreate). A listing opens it read-only and creates nothing. nullptr
// with the reason on err.
std::unique_ptr<production::CLedger> OpenLedgerFor(const std::string& location, bool bCreate,
                                                   const production::LedgerOptions& options,
                                                   std::ostream& err);

}  // namespace edidcli

#endif
