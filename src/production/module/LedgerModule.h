// What a ledger module and the program that loads it agree on: symbols
// looked up by name. A module opens its one kind of ledger; it is only ever
// loaded by the program of the same version, which it says, so the types
// its entries take are the program's own.
#pragma once

#include <string>

namespace production {
class CLedger;
struct LedgerOptions;
}  // namespace production

// The module's only exported symbols; everything else in it is hidden.
#define VEXMORA_LEDGER_EXPORT __attribute__((visibility("default")))

extern "C" {
// The version of Vexmora the module was built with (VEXMORA_VERSION).
VEXMORA_LEDGER_EXPORT extern const char vexmora_ledger_version[];
// Opens the ledger at location; nullptr with the reason in error.
VEXMORA_LEDGER_EXPORT production::CLedger* vexmora_ledger_open(const std::string& location,
                                                               const production::LedgerOptions& options,
                                                               std::string& error);
// The PostgreSQL module's alone: a connection string as libpq reads it,
// RedactConnection and ConnectionHasPassword.
VEXMORA_LEDGER_EXPORT bool vexmora_ledger_redact(const std::string& location, std::string& shown,
                                                 std::string& error);
VEXMORA_LEDGER_EXPORT bool vexmora_ledger_has_password(const std::string& location);
}

namespace production {
constexpr const char* kLedgerVersionSymbol = "vexmora_ledger_version";
constexpr const char* kLedgerOpenSymbol = "vexmora_ledger_open";
constexpr const char* kLedgerRedactSymbol = "vexmora_ledger_redact";
constexpr const char* kLedgerHasPasswordSymbol = "vexmora_ledger_has_password";
using LedgerOpenFunction = CLedger* (*)(const std::string&, const LedgerOptions&, std::string&);
using LedgerRedactFunction = bool (*)(const std::string&, std::string&, std::string&);
using LedgerHasPasswordFunction = bool (*)(const std::string&);
}  // namespace production
