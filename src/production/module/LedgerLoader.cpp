// The openers of the two kinds of ledger and the reading of a connection
// string, each loading its back end's module at first use: a program that
// opens no ledger and is given no server loads no database client.
// A module is looked for in $VEXMORA_MODULE_DIR alone when that is set, else
// beside the program (the build tree), then in the private folder installed
// programs have theirs in. Modules stay loaded: the ledgers they open run
// their code.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ledger.h"
#include "LedgerModule.h"
#include "version.h"

namespace production {

namespace {

struct Backend {
  const char* module;
  const char* kind;
  const char* client;   // what the module links
  const char* package;  // the Debian package that has it
};

const Backend kSqlite{"vexmora-ledger-sqlite.so", "SQLite", "the SQLite library", "libsqlite3-0"};
const Backend kPostgres{"vexmora-ledger-postgres.so", "PostgreSQL", "the PostgreSQL client library",
                        "libpq5"};

std::vector<std::string> ModuleFolders() {
  // Not for a program running with more rights than its caller.
  if (const char* dir = ::secure_getenv("VEXMORA_MODULE_DIR"); dir && *dir) return {dir};
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string folder(self, static_cast<std::size_t>(n));
  folder.erase(folder.rfind('/'));
  return {folder, folder + "/" VEXMORA_MODULE_RELDIR};
}

// The back end's module, checked to be of this version (dlopen hands back
// the one loaded after the first time); nullptr with what to install or
// reinstall in error.
void* Load(const Backend& backend, std::string& error) {
  const std::vector<std::string> folders = ModuleFolders();
  std::string path;
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/" + backend.module;
    if (::access(candidate.c_str(), F_OK) == 0) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    std::string where;
    for (const std::string& folder : folders) where += (where.empty() ? "" : " or ") + folder;
    error = std::string("the ") + backend.kind + " ledger's module " + backend.module + " is not in " +
            (where.empty() ? "the program's folder" : where) + "; reinstall Vexmora";
    return nullptr;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = std::string("the ") + backend.kind + " ledger needs " + backend.client + " (Debian package " +
            backend.package + "): " + ::dlerror();
    return nullptr;
  }
  const auto* version = static_cast<const char*>(::dlsym(handle, kLedgerVersionSymbol));
  if (!version || std::strcmp(version, VEXMORA_VERSION) != 0) {
    error = path + " is not a ledger module of Vexmora " VEXMORA_VERSION "; reinstall Vexmora";
    return nullptr;
  }
  return handle;
}

// One of the module's entries; nullptr with the reason in error.
template <class Function>
Function Entry(const Backend& backend, const char* symbol, std::string& error) {
  void* handle = Load(backend, error);
  if (!handle) return nullptr;
  const auto entry = reinterpret_cast<Function>(::dlsym(handle, symbol));
  if (!entry)
    error = std::string(backend.module) + " lacks " + symbol + "; reinstall Vexmora " VEXMORA_VERSION;
  return entry;
}

std::unique_ptr<CLedger> OpenWith(const Backend& backend, const std::string& location,
                                  const LedgerOptions& options, std::string& error) {
  const auto open = Entry<LedgerOpenFunction>(backend, kLedgerOpenSymbol, error);
  return open ? std::unique_ptr<CLedger>(open(location, options, error)) : nullptr;
}

}  // namespace

std::unique_ptr<CLedger> OpenSqliteLedger(const std::string& path, const LedgerOptions& options,
                                          std::string& error) {
  return OpenWith(kSqlite, path, options, error);
}

std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, const LedgerOptions& options,
                                            std::string& error) {
  return OpenWith(kPostgres, conninfo, options, error);
}

// A connection string is read by libpq, in the PostgreSQL module; a file
// path needs neither.
bool RedactConnection(const std::string& location, std::string& shown, std::string& error) {
  if (!IsServerLocation(location)) {
    shown = location;
    return true;
  }
  const auto redact = Entry<LedgerRedactFunction>(kPostgres, kLedgerRedactSymbol, error);
  return redact && redact(location, shown, error);
}

bool ConnectionHasPassword(const std::string& location) {
  if (!IsServerLocation(location)) return false;
  std::string error;
  const auto has = Entry<LedgerHasPasswordFunction>(kPostgres, kLedgerHasPasswordSymbol, error);
  // What cannot be read may hold one.
  return !has || has(location);
}

}  // namespace production
