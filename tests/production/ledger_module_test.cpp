// The ledger's database clients come with its modules, loaded when a ledger
// is opened: without the module, or without the client library the module
// needs, opening a ledger is refused naming what is missing, and the tool
// exits 2 having done nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "CliCommands.h"
#include "Ledger.h"
#include "test_cli.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using namespace production;

namespace {

struct Backend {
  const char* location;  // a ledger of the module's kind
  const char* module;
  const char* library;  // the client library's soname, as the module names it
  const char* package;
};

const Backend kBackends[] = {
    {"ledger.sqlite3", "vexmora-ledger-sqlite.so", "libsqlite3.so.0", "libsqlite3-0"},
    {"host=/nonexistent dbname=vexmora connect_timeout=2", "vexmora-ledger-postgres.so", "libpq.so.5",
     "libpq5"},
};

// Points the ledger's loader at one folder for as long as it lives.
class ScopedModuleDir {
 public:
  explicit ScopedModuleDir(const fs::path& dir) {
    if (const char* old = std::getenv("VEXMORA_MODULE_DIR")) m_old = old;
    ::setenv("VEXMORA_MODULE_DIR", dir.c_str(), 1);
  }
  ~ScopedModuleDir() {
    if (m_old)
      ::setenv("VEXMORA_MODULE_DIR", m_old->c_str(), 1);
    else
      ::unsetenv("VEXMORA_MODULE_DIR");
  }

 private:
  std::optional<std::string> m_old;
};

// A copy of the built module whose client library has another soname, one
// that no system has: what the loader meets where the package is missing.
void CopyWithoutItsLibrary(const Backend& backend, const fs::path& to) {
  std::ifstream in(fs::path(VEXMORA_BINARY_DIR) / backend.module, std::ios::binary);
  ASSERT_TRUE(in) << backend.module << " is not built";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = std::string(backend.library) + '\0';
  const auto at = bytes.find(name);
  ASSERT_NE(std::string::npos, at) << backend.module << " does not name " << backend.library;
  bytes[at + name.size() - 2] = '9';
  std::ofstream(to / backend.module, std::ios::binary) << bytes;
}

TEST(LedgerModule, AMissingModuleOrClientLibraryIsRefusedNamingWhatToInstall) {
#ifndef VEXMORA_LEDGER_MODULES
  GTEST_SKIP() << "this build links the back ends in (-DVEXMORA_LEDGER_MODULES=OFF)";
#endif
  for (const Backend& backend : kBackends) {
    SCOPED_TRACE(backend.module);
    TestFolder folder;
    const std::string location =
        IsServerLocation(backend.location) ? backend.location : (folder.path() / backend.location).string();
    const bool file = !IsServerLocation(location);
    if (file) std::ofstream{location};  // an empty file: a ledger yet to be made
    ScopedModuleDir dir(folder.path());
    std::string error;
    EXPECT_FALSE(OpenLedger(location, error));
    EXPECT_NE(std::string::npos, error.find(backend.module)) << error;
    EXPECT_NE(std::string::npos, error.find("reinstall Vexmora")) << error;

    CopyWithoutItsLibrary(backend, folder.path());
    error.clear();
    EXPECT_FALSE(OpenLedger(location, error));
    EXPECT_NE(std::string::npos, error.find(std::string("Debian package ") + backend.package)) << error;

    const CliResult r = RunCli(edidcli::CmdLedger, {"--ledger", location});
    EXPECT_EQ(edidcli::kExitUsage, r.code);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find(backend.package)) << r.err;
    // Nothing was written to the ledger that could not be opened.
    if (file) {
      EXPECT_EQ(0u, fs::file_size(location));
    }
  }
}

TEST(LedgerModule, OnlyAServerLocationIsReadThroughThePostgresModule) {
#ifndef VEXMORA_LEDGER_MODULES
  GTEST_SKIP() << "this build links the back ends in (-DVEXMORA_LEDGER_MODULES=OFF)";
#endif
  TestFolder folder;  // no module in it
  ScopedModuleDir dir(folder.path());
  std::string shown, error;
  EXPECT_TRUE(RedactConnection("ledger.sqlite3", shown, error)) << error;
  EXPECT_EQ("ledger.sqlite3", shown);
  EXPECT_FALSE(ConnectionHasPassword("ledger.sqlite3"));
  // Without libpq's reading nothing of a server's string is shown, and it
  // is taken to hold a password.
  const std::string server = "host=db password=XYZZY dbname=prod";
  EXPECT_FALSE(RedactConnection(server, shown, error));
  EXPECT_NE(std::string::npos, error.find("vexmora-ledger-postgres.so")) << error;
  EXPECT_EQ(std::string::npos, RedactConnection(server).find("XYZZY")) << RedactConnection(server);
  EXPECT_TRUE(ConnectionHasPassword(server));
}

}  // namespace
