// The openers of the two kinds of ledger, each loading its back end's module
// at first use: a program that opens no ledger loads no database client.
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

std::unique_ptr<CLedger> OpenWith(const Backend& backend, const std::string& location, std::string& error) {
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
  const auto open = reinterpret_cast<LedgerOpenFunction>(::dlsym(handle, kLedgerOpenSymbol));
  if (!version || !open || std::strcmp(version, VEXMORA_VERSION) != 0) {
    error = path + " is not a ledger module of Vexmora " VEXMORA_VERSION "; reinstall Vexmora";
    return nullptr;
  }
  return std::unique_ptr<CLedger>(open(location, error));
}

}  // namespace

std::unique_ptr<CLedger> OpenSqliteLedger(const std::string& path, std::string& error) {
  return OpenWith(kSqlite, path, error);
}

std::unique_ptr<CLedger> OpenPostgresLedger(const std::string& conninfo, std::string& error) {
  return OpenWith(kPostgres, conninfo, error);
}

}  // namespace production
