// The ledger as the production commands open it.
#pragma once

#ifdef VEXMORA_PRODUCTION

#include <memory>
#include <ostream>
#include <string>

#include "Ledger.h"

namespace edidcli {

// The ledger a --ledger value names, or the default file (its folder made
// when bCreate). nullptr with the reason on err.
std::unique_ptr<production::CLedger> OpenLedgerFor(const std::string& location, bool bCreate,
                                                   std::ostream& err);

}  // namespace edidcli

#endif
