#include "LedgerIo.h"

#ifdef VEXMORA_PRODUCTION

#include <filesystem>

namespace edidcli {

using namespace production;

std::unique_ptr<CLedger> OpenLedgerFor(const std::string& location, bool bCreate, std::ostream& err) {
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
    if (location.empty()) std::filesystem::create_directories(std::filesystem::path(where).parent_path(), ec);
  }
  std::string error;
  std::unique_ptr<CLedger> ledger = OpenLedger(where, error);
  if (!ledger) err << "ledger: " << error << "\n";
  return ledger;
}

}  // namespace edidcli

#endif
