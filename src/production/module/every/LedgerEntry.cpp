// The entry of a ledger module. VEXMORA_LEDGER_OPENER names the opener of the
// back end this module carries, VEXMORA_LEDGER_OTHER the other one's.
#include <memory>

#include "Ledger.h"
#include "LedgerModule.h"
#include "version.h"

extern "C" {
const char vexmora_ledger_version[] = VEXMORA_VERSION;

production::CLedger* vexmora_ledger_open(const std::string& location,
                                         const production::LedgerOptions& options, std::string& error) {
  return production::VEXMORA_LEDGER_OPENER(location, options, error).release();
}
}

namespace production {

// The ledger's common code names both openers; the program chooses the
// module by the location, so the other one is never reached from here.
std::unique_ptr<CLedger> VEXMORA_LEDGER_OTHER(const std::string&, const LedgerOptions&, std::string& error) {
  error = "this ledger module carries one kind of ledger only";
  return nullptr;
}

}  // namespace production
