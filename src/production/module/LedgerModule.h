// What a ledger module and the program that loads it agree on: two symbols,
// looked up by name. A module opens its one kind of ledger; it is only ever
// loaded by the program of the same version, which it says.
#pragma once

#include <string>

namespace production {
class CLedger;
}

// The module's only exported symbols; everything else in it is hidden.
#define VEXMORA_LEDGER_EXPORT __attribute__((visibility("default")))

extern "C" {
// The version of Vexmora the module was built with (VEXMORA_VERSION).
VEXMORA_LEDGER_EXPORT extern const char vexmora_ledger_version[];
// Opens the ledger at location; nullptr with the reason in error.
VEXMORA_LEDGER_EXPORT production::CLedger* vexmora_ledger_open(const std::string& location,
                                                               std::string& error);
}

namespace production {
constexpr const char* kLedgerVersionSymbol = "vexmora_ledger_version";
constexpr const char* kLedgerOpenSymbol = "vexmora_ledger_open";
using LedgerOpenFunction = CLedger* (*)(const std::string&, std::string&);
}  // namespace production
