// The ledger on both databases: no serial given twice under two processes
// (SQLite) or two connections (a PostgreSQL server started here), refusals
// that name when and where, failed units that may be redone.
#include "Ledger.h"

#include <glob.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "Sha256.h"
#include "test_shell.h"

namespace fs = std::filesystem;
using namespace production;

namespace {

fs::path TempDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("vexmora-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::unique_ptr<CLedger> Open(const std::string& where) {
  std::string error;
  std::unique_ptr<CLedger> ledger = OpenLedger(where, error);
  EXPECT_TRUE(ledger) << error;
  return ledger;
}

// Takes `count` serials of one product the way a run does, each finished ok.
// Returns false at the first that could not be taken.
bool TakeSerials(CLedger& ledger, const std::string& station, int count, std::string& error) {
  for (int i = 0; i < count; ++i) {
    ReserveRequest request;
    request.product = "VXM:0001";
    request.serialFrom = 1;
    request.station = station;
    request.port = "COM 1";
    Reservation r;
    if (ledger.Reserve(request, r, error) != ReserveResult::Reserved) return false;
    if (!ledger.Finish(r.id, true, "", "", error)) return false;
  }
  return true;
}

// Every serial of the product given exactly once.
void ExpectDistinct(CLedger& ledger, std::size_t count) {
  std::vector<LedgerUnit> units;
  std::string error;
  ASSERT_TRUE(ledger.Units("VXM:0001", units, error)) << error;
  std::set<long long> serials;
  for (const LedgerUnit& u : units) {
    EXPECT_EQ("ok", u.result);
    serials.insert(u.serial);
  }
  EXPECT_EQ(count, units.size());
  EXPECT_EQ(count, serials.size());
  EXPECT_EQ(1, *serials.begin());
  EXPECT_EQ(static_cast<long long>(count), *serials.rbegin());
}

// The rules of taking a serial, the same on both databases.
void ExpectRules(CLedger& ledger) {
  auto reserve = [&](std::optional<long long> serial, const std::string& text, const std::string& station,
                     Reservation& r, std::string& reason) {
    ReserveRequest request;
    request.product = "ABC:1234";
    request.serial = serial;
    request.serialFrom = 500;
    request.station = station;
    request.port = "COM 2 (/dev/ttyUSB0)";
    request.textFor = [text](long long, std::string& out, std::string&) {
      out = text;
      return true;
    };
    return ledger.Reserve(request, r, reason);
  };
  Reservation r;
  std::string reason;
  ASSERT_EQ(ReserveResult::Reserved, reserve(std::nullopt, "LBL500", "a", r, reason)) << reason;
  EXPECT_EQ(500, r.serial);
  ASSERT_TRUE(ledger.Finish(r.id, true, "", "aa", reason)) << reason;

  // Taken as ok: the serial and the label alike, naming when and where.
  ASSERT_EQ(ReserveResult::Refused, reserve(500, "OTHER", "b", r, reason));
  EXPECT_NE(std::string::npos, reason.find("serial 500 of ABC:1234 was programmed on 20")) << reason;
  EXPECT_NE(std::string::npos, reason.find("at station a, COM 2 (/dev/ttyUSB0)")) << reason;
  ASSERT_EQ(ReserveResult::Refused, reserve(777, "LBL500", "b", r, reason));
  EXPECT_NE(std::string::npos, reason.find("label \"LBL500\"")) << reason;

  // A failed unit may be programmed again; its row stays as failed.
  ASSERT_EQ(ReserveResult::Reserved, reserve(std::nullopt, "LBL501", "a", r, reason)) << reason;
  EXPECT_EQ(501, r.serial);
  ASSERT_TRUE(ledger.Finish(r.id, false, "verify: 3 byte(s) differ", "bb", reason));
  ASSERT_EQ(ReserveResult::Reserved, reserve(501, "LBL501", "b", r, reason)) << reason;
  // While it is in flight at b, nobody else takes it.
  ASSERT_EQ(ReserveResult::Refused, reserve(501, "X", "c", r, reason));
  EXPECT_NE(std::string::npos, reason.find("is being programmed at station b")) << reason;
  // A unit left in flight by a program that ended is failed when its own
  // station and port reserve again.
  Reservation next;
  ASSERT_EQ(ReserveResult::Reserved, reserve(std::nullopt, "LBL502", "b", next, reason)) << reason;
  EXPECT_EQ(502, next.serial);

  std::vector<LedgerUnit> units;
  ASSERT_TRUE(ledger.Units("ABC:1234", units, reason)) << reason;
  ASSERT_EQ(4u, units.size());
  EXPECT_EQ("ok", units[0].result);
  EXPECT_EQ("aa", units[0].sha256);
  EXPECT_EQ("failed", units[1].result);
  EXPECT_EQ("verify: 3 byte(s) differ", units[1].reason);
  EXPECT_EQ("failed", units[2].result);
  EXPECT_NE(std::string::npos, units[2].reason.find("not finished")) << units[2].reason;
  EXPECT_EQ("reserved", units[3].result);
  EXPECT_EQ(20u, units[0].time.size());
  EXPECT_EQ('Z', units[0].time.back());
}

}  // namespace

TEST(Ledger, SqliteTwoProcessesNeverTakeTheSameSerial) {
  const fs::path dir = TempDir("ledger-sqlite");
  const std::string file = (dir / "ledger.sqlite3").string();
  // Both start on a file that does not exist yet: the schema is made once.
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      std::string error;
      std::unique_ptr<CLedger> ledger = OpenLedger(file, error);
      const bool ok = ledger && TakeSerials(*ledger, "station-" + std::to_string(i), 40, error);
      if (!ok) std::fprintf(stderr, "child %d: %s\n", i, error.c_str());
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::unique_ptr<CLedger> ledger = Open(file);
  ASSERT_TRUE(ledger);
  ExpectDistinct(*ledger, 80);
  ExpectRules(*ledger);

  // A ledger of a later schema is not written by this program.
  std::string error;
  ASSERT_TRUE(ledger->Run("UPDATE ledger_schema SET version = 2", {}, nullptr, error)) << error;
  ledger.reset();
  EXPECT_FALSE(OpenLedger(file, error));
  EXPECT_NE(std::string::npos, error.find("schema version 2")) << error;
  fs::remove_all(dir);
}

namespace {

// A PostgreSQL server of the test's own: initdb into a temporary folder (as
// the postgres user when run as root, since the server refuses root), a Unix
// socket only, stopped at once at the end.
class PostgresServer {
 public:
  ~PostgresServer() {
    if (m_started) RunShell(As(Bin("pg_ctl") + " -D " + ShellQuote(m_data) + " -m immediate stop"));
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  // Empty when the server runs; else why not, and whether it is a skip.
  std::string Start(bool& skip) {
    skip = false;
    glob_t found{};
    if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
      m_bin = fs::path(found.gl_pathv[found.gl_pathc - 1]).parent_path().string();
    ::globfree(&found);
    if (m_bin.empty() && RunShell("command -v initdb && command -v pg_ctl").code == 0) m_bin = ".";
    if (m_bin.empty()) {
      skip = true;
      return "the PostgreSQL server binaries (initdb, pg_ctl; Debian's postgresql) are not installed";
    }
    m_dir = TempDir("ledger-pg").string();
    m_data = m_dir + "/data";
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) return "running as root and there is no postgres user to run the server as";
      m_user = "postgres";
      fs::permissions(m_dir, fs::perms::all);
      if (::chown(m_dir.c_str(), user->pw_uid, user->pw_gid) != 0)
        return "cannot give " + m_dir + " to postgres";
    }
    ShellResult r =
        RunShell(As(Bin("initdb") + " -D " + ShellQuote(m_data) + " -U postgres -A trust --no-sync"));
    if (r.code != 0) return "initdb: " + r.err;
    // A log file: without one the server keeps the caller's output open.
    r = RunShell(As(Bin("pg_ctl") + " -D " + ShellQuote(m_data) + " -l " + ShellQuote(m_dir + "/log") +
                    " -w -o " + ShellQuote("-k " + m_dir + " -c listen_addresses= -F") + " start"));
    if (r.code != 0) return "pg_ctl start: " + r.err + ReadAll(m_dir + "/log");
    m_started = true;
    r = RunShell(As(Bin("createdb") + " -h " + ShellQuote(m_dir) + " -U postgres ledger"));
    if (r.code != 0) return "createdb: " + r.err;
    return {};
  }

  std::string Conninfo() const { return "host=" + m_dir + " dbname=ledger user=postgres"; }

 private:
  std::string Bin(const std::string& name) const {
    return m_bin == "." ? name : ShellQuote(m_bin + "/" + name);
  }
  std::string As(const std::string& command) const {
    return m_user.empty() ? command : "runuser -u " + m_user + " -- " + command;
  }

  std::string m_bin, m_dir, m_data, m_user;
  bool m_started = false;
};

}  // namespace

TEST(Ledger, PostgresTwoConnectionsNeverTakeTheSameSerial) {
  PostgresServer server;
  bool skip = false;
  const std::string why = server.Start(skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ("", why);

  // Two stations on one server, the schema made by whichever comes first.
  std::string errors[2];
  bool ok[2] = {false, false};
  std::thread stations[2];
  for (int i = 0; i < 2; ++i)
    stations[i] = std::thread([&, i] {
      std::unique_ptr<CLedger> ledger = OpenLedger(server.Conninfo(), errors[i]);
      ok[i] = ledger && TakeSerials(*ledger, "station-" + std::to_string(i), 40, errors[i]);
    });
  for (std::thread& t : stations) t.join();
  EXPECT_TRUE(ok[0]) << errors[0];
  EXPECT_TRUE(ok[1]) << errors[1];
  std::unique_ptr<CLedger> ledger = Open(server.Conninfo());
  ASSERT_TRUE(ledger);
  ExpectDistinct(*ledger, 80);
  ExpectRules(*ledger);
}

TEST(Ledger, PasswordsAreNeverShown) {
  const struct {
    const char* location;
    const char* shown;
  } kCases[] = {
      {"postgresql://line:s3cret@db.example:5432/production", "postgresql://line@db.example:5432/production"},
      {"postgres://line:p%40ss@db/prod?sslmode=require", "postgres://line@db/prod?sslmode=require"},
      {"postgresql://db/prod?password=s3cret&sslmode=require", "postgresql://db/prod?sslmode=require"},
      {"postgresql://db/prod?sslmode=require&password=s3cret", "postgresql://db/prod?sslmode=require"},
      {"host=db dbname=prod password=s3cret user=line", "host=db dbname=prod user=line"},
      {"host=db password='it\\'s s3cret' dbname=prod", "host=db dbname=prod"},
      {"postgresql://line@db/prod", "postgresql://line@db/prod"},
      {"/var/lib/vexmora/ledger.sqlite3", "/var/lib/vexmora/ledger.sqlite3"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.shown, RedactConnection(c.location)) << c.location;
    EXPECT_EQ(std::string::npos, RedactConnection(c.location).find("s3cret"));
  }
  // Nor in the reason a server that cannot be reached gives.
  std::string error;
  EXPECT_FALSE(OpenLedger("postgresql://line:s3cret@/nodb?host=/nonexistent&connect_timeout=2", error));
  EXPECT_EQ(std::string::npos, error.find("s3cret")) << error;
  EXPECT_NE(std::string::npos, error.find("postgresql://line@/nodb")) << error;
}

TEST(Ledger, Sha256OfKnownInputs) {
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Sha256Hex({}));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha256Hex({'a', 'b', 'c'}));
  // Two blocks of padding: 56 bytes.
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
            Sha256Hex(std::vector<std::uint8_t>(text.begin(), text.end())));
  EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            Sha256Hex(std::vector<std::uint8_t>(1000000, 'a')));
}
