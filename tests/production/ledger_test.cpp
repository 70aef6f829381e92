// The ledger on both databases: no serial given twice under two processes
// (SQLite) or two connections (a PostgreSQL server started here), refusals
// that name when and where, failed units that may be redone.
#include "Ledger.h"

#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "Sha256.h"
#include "test_data.h"
#include "test_exec.h"
#include "test_files.h"
#include "test_shell.h"

namespace fs = std::filesystem;
using namespace production;
using Row = CLedger::Row;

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

// vexmora-cli run as its own process, its output in `log`, standard input
// the read end of `input` (or /dev/null).
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int input = -1) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ExecCli(args);
  }
  return child;
}

// The exit code; 1000 and the signal for a process a signal ended; -1 when
// it has not ended within `seconds` (it is then killed).
int WaitExit(pid_t child, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A produce run that has to wait for a lock `holder` keeps: Ctrl-C ends the
// wait and the program with 130, at once, and nothing was recorded.
void ExpectCtrlCEndsTheWait(CLedger& holder, const std::string& where, const fs::path& dir) {
  const std::string log = (dir / "produce.log").string();
  const pid_t child =
      Spawn({"produce", "-q", SamplePath("asus-vp247.bin").string(), "--device", "/nonexistent/ttyVX",
             "--ledger", where, "--serial-from", "1", "--units", "1", "--yes", "--station", "line-1"},
            log);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto sent = std::chrono::steady_clock::now();
  ::kill(child, SIGINT);
  EXPECT_EQ(130, WaitExit(child, 5)) << ReadAll(log);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  EXPECT_NE(std::string::npos, ReadAll(log).find("interrupted")) << ReadAll(log);
  std::string error;
  holder.Run("ROLLBACK", {}, nullptr, error);
  std::vector<LedgerUnit> units;
  ASSERT_TRUE(holder.Units("AUS:24CA", units, error)) << error;
  EXPECT_TRUE(units.empty());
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
  // While it is in flight at b, nobody else takes it, and the refusal says
  // how a reservation whose run is gone is cleared.
  ASSERT_EQ(ReserveResult::Refused, reserve(501, "X", "c", r, reason));
  EXPECT_NE(std::string::npos, reason.find("is being programmed at station b")) << reason;
  EXPECT_NE(std::string::npos, reason.find("ledger --release 501 --product ABC:1234")) << reason;
  // This run's own reservation is never taken for a cut-off one, and no
  // one releases it while the run lives.
  Reservation next;
  ASSERT_EQ(ReserveResult::Reserved, reserve(std::nullopt, "LBL502", "b", next, reason)) << reason;
  EXPECT_EQ(502, next.serial);
  EXPECT_FALSE(ledger.Release("ABC:1234", 501, "test", reason));
  EXPECT_NE(std::string::npos, reason.find("still going")) << reason;
  ASSERT_TRUE(ledger.Finish(r.id, true, "", "cc", reason)) << reason;

  std::vector<LedgerUnit> units;
  ASSERT_TRUE(ledger.Units("ABC:1234", units, reason)) << reason;
  ASSERT_EQ(4u, units.size());
  EXPECT_EQ("ok", units[0].result);
  EXPECT_EQ("aa", units[0].sha256);
  EXPECT_EQ("failed", units[1].result);
  EXPECT_EQ("verify: 3 byte(s) differ", units[1].reason);
  EXPECT_EQ("ok", units[2].result);
  EXPECT_EQ("reserved", units[3].result);
  EXPECT_EQ(20u, units[0].time.size());
  EXPECT_EQ('Z', units[0].time.back());
  ASSERT_TRUE(ledger.Finish(next.id, true, "", "dd", reason)) << reason;
}

// A process that reserves a serial and ends without recording it, as one
// killed outright does. Returns the serial it took.
long long ReserveAndVanish(const std::string& where, const std::string& text) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::string error;
    std::unique_ptr<CLedger> ledger = OpenLedger(where, error);
    ReserveRequest request;
    request.product = "ABC:1234";
    // The port's text as the window gives it: another than the next run's.
    request.station = "line-1";
    request.port = "/dev/ttyUSB0";
    request.textFor = [text](long long, std::string& out, std::string&) {
      out = text;
      return true;
    };
    Reservation r;
    const bool ok = ledger && ledger->Reserve(request, r, error) == ReserveResult::Reserved;
    if (!ok) std::fprintf(stderr, "child: %s\n", error.c_str());
    ::_exit(ok ? static_cast<int>(r.serial % 100) : 255);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255);
  return WIFEXITED(status) ? 500 + WEXITSTATUS(status) : -1;
}

// Two stations cloned from one image: one station name, one device path,
// two runs at once. Neither takes the other's unit for a cut-off one; a
// run that is gone has its reservation cleaned, or released by name.
void ExpectRunsKeepTheirReservations(CLedger& ledger, const std::string& where) {
  std::string error;
  std::unique_ptr<CLedger> other = OpenLedger(where, error);
  ASSERT_TRUE(other) << error;
  auto reserve = [](CLedger& l, std::optional<long long> serial, const std::string& text, Reservation& r,
                    std::string& reason) {
    ReserveRequest request;
    request.product = "ABC:1234";
    request.serial = serial;
    request.station = "line-1";
    request.port = "COM 1 (/dev/ttyUSB0)";
    request.textFor = [text](long long, std::string& out, std::string&) {
      out = text;
      return true;
    };
    return l.Reserve(request, r, reason);
  };
  Reservation a, b;
  ASSERT_EQ(ReserveResult::Reserved, reserve(ledger, std::nullopt, "A-LABEL", a, error)) << error;
  ASSERT_EQ(ReserveResult::Reserved, reserve(*other, std::nullopt, "B-LABEL", b, error)) << error;
  EXPECT_EQ(a.serial + 1, b.serial);
  EXPECT_EQ(ReserveResult::Refused, reserve(*other, a.serial, "A-LABEL", b, error));
  EXPECT_NE(std::string::npos, error.find("is being programmed at station line-1")) << error;
  EXPECT_TRUE(ledger.Finish(a.id, true, "", "a", error)) << error;

  // Gone: cleaned by the next reservation of the product...
  const long long cut = ReserveAndVanish(where, "CUT-1");
  ASSERT_EQ(ReserveResult::Reserved, reserve(ledger, std::nullopt, "", a, error)) << error;
  // ...or, named, released at once.
  const long long named = ReserveAndVanish(where, "CUT-2");
  EXPECT_FALSE(ledger.Release("ABC:1234", a.serial + 100, "test", error));
  EXPECT_NE(std::string::npos, error.find("is not reserved")) << error;
  EXPECT_TRUE(ledger.Release("ABC:1234", named, "by the test", error)) << error;
  ASSERT_EQ(ReserveResult::Reserved, reserve(ledger, named, "CUT-2", b, error)) << error;

  std::vector<LedgerUnit> units;
  ASSERT_TRUE(ledger.Units("ABC:1234", units, error)) << error;
  std::map<std::string, LedgerUnit> byText;
  for (const LedgerUnit& u : units) byText[u.serialText + "/" + u.result] = u;
  EXPECT_EQ(1u, byText.count("A-LABEL/ok"));
  EXPECT_EQ(1u, byText.count("B-LABEL/reserved"));
  ASSERT_EQ(1u, byText.count("CUT-1/failed"));
  EXPECT_EQ(cut, byText["CUT-1/failed"].serial);
  EXPECT_NE(std::string::npos, byText["CUT-1/failed"].reason.find("not finished"));
  ASSERT_EQ(1u, byText.count("CUT-2/failed"));
  EXPECT_EQ("released: by the test", byText["CUT-2/failed"].reason);
  EXPECT_EQ(1u, byText.count("CUT-2/reserved"));
}

// A ledger of schema version 1 (as the ledger turned back to it) is listed
// as it is and brought up to date by the first writer; its reservation,
// which names no run, is left for a release.
void ExpectVersion1IsBroughtUp(std::unique_ptr<CLedger>& ledger, const std::string& where) {
  std::string error;
  for (const char* sql :
       {"DROP TABLE ledger_runs", "DROP TABLE ledger_refused", "ALTER TABLE ledger_units DROP COLUMN run",
        "UPDATE ledger_schema SET version = 1",
        "INSERT INTO ledger_units (product, serial, serial_text, station, port, time, result, reason, "
        "sha256) "
        "VALUES ('OLD:0001', 9, '', 'line-1', 'COM 1', '2026-01-01T00:00:00Z', 'reserved', '', '')"})
    ASSERT_TRUE(ledger->Run(sql, {}, nullptr, error)) << sql << ": " << error;
  ledger.reset();
  LedgerOptions readOnly;
  readOnly.readOnly = true;
  std::unique_ptr<CLedger> reader = OpenLedger(where, readOnly, error);
  ASSERT_TRUE(reader) << error;
  std::vector<LedgerUnit> units;
  ASSERT_TRUE(reader->Units("OLD:0001", units, error)) << error;
  ASSERT_EQ(1u, units.size());
  reader.reset();

  ledger = OpenLedger(where, error);
  ASSERT_TRUE(ledger) << error;
  std::vector<Row> rows;
  ASSERT_TRUE(ledger->Run("SELECT version FROM ledger_schema", {}, &rows, error)) << error;
  EXPECT_EQ("2", rows.at(0).at(0));
  ReserveRequest request;
  request.product = "OLD:0001";
  request.station = "line-1";
  request.port = "COM 1";
  Reservation r;
  ASSERT_EQ(ReserveResult::Reserved, ledger->Reserve(request, r, error)) << error;
  EXPECT_EQ(10, r.serial);
  ASSERT_TRUE(ledger->Units("OLD:0001", units, error)) << error;
  ASSERT_EQ(2u, units.size());
  EXPECT_EQ("reserved", units[0].result);
  EXPECT_TRUE(ledger->Release("OLD:0001", 9, "old", error)) << error;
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
  ExpectRunsKeepTheirReservations(*ledger, file);
  ExpectVersion1IsBroughtUp(ledger, file);
  ASSERT_TRUE(ledger);

  // A ledger of a later schema is neither written nor read by this program.
  std::string error;
  ASSERT_TRUE(ledger->Run("UPDATE ledger_schema SET version = 3", {}, nullptr, error)) << error;
  ledger.reset();
  EXPECT_FALSE(OpenLedger(file, error));
  EXPECT_NE(std::string::npos, error.find("schema version 3")) << error;
  LedgerOptions readOnly;
  readOnly.readOnly = true;
  EXPECT_FALSE(OpenLedger(file, readOnly, error));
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
  ExpectRunsKeepTheirReservations(*ledger, server.Conninfo());

  // A run on another PC: its session's lock on its key says whether it lives.
  std::string error;
  std::unique_ptr<CLedger> elsewhere = OpenLedger(server.Conninfo(), error);
  ASSERT_TRUE(elsewhere) << error;
  const std::string key = std::to_string(elsewhere->RunKey());
  ASSERT_TRUE(
      ledger->Run("INSERT INTO ledger_runs (run, system, pid, started, station, time) VALUES ($1, "
                  "'another PC', 1, '1', 'line-9', '')",
                  {key}, nullptr, error))
      << error;
  ASSERT_TRUE(
      ledger->Run("INSERT INTO ledger_units (product, serial, serial_text, station, port, time, result, "
                  "reason, sha256, run) VALUES ('ABC:1234', 900, 'FAR', 'line-9', 'COM 1', '', "
                  "'reserved', '', '', $1)",
                  {key}, nullptr, error))
      << error;
  auto farResult = [&] {
    ReserveRequest request;
    request.product = "ABC:1234";
    request.station = "line-1";
    request.port = "COM 1";
    Reservation r;
    EXPECT_EQ(ReserveResult::Reserved, ledger->Reserve(request, r, error)) << error;
    std::vector<LedgerUnit> units;
    EXPECT_TRUE(ledger->Units("ABC:1234", units, error)) << error;
    for (const LedgerUnit& u : units)
      if (u.serialText == "FAR") return u.result;
    return std::string("none");
  };
  EXPECT_EQ("reserved", farResult());
  elsewhere.reset();
  EXPECT_EQ("failed", farResult());

  ExpectVersion1IsBroughtUp(ledger, server.Conninfo());
}

TEST(Ledger, LocationsAreReadAsLibpqReadsThem) {
  // Any key=value string is a server (libpq's keywords need no host= or
  // dbname=: a service file or the environment gives the rest); a path is
  // a file whatever it holds.
  for (const char* server : {"postgresql://db/prod", "postgres://db", "service=factory",
                             "port=5432 user=line", "  dbname = prod", "ledger=1.sqlite3"})
    EXPECT_TRUE(IsServerLocation(server)) << server;
  for (const char* file : {"ledger.sqlite3", "/var/lib/vexmora/a=b.sqlite3", "./x=1", "~/l.db", "", "=x"})
    EXPECT_FALSE(IsServerLocation(file)) << file;

  const struct {
    const char* location;
    const char* shown;  // nullptr: refused, with a reason of our own
  } kCases[] = {
      {"postgresql://line:XY@db.example:5432/production",
       "user=line dbname=production host=db.example port=5432"},
      {"postgres://line:XY%40ZZY@db/prod?sslmode=require", "user=line dbname=prod host=db sslmode=require"},
      {"postgresql://db/prod?password=XYZZY&sslmode=require", "dbname=prod host=db sslmode=require"},
      {"host=db password='XY \\'ZZY' dbname=prod", "dbname=prod host=db"},
      {"host=db sslpassword=XYZZY dbname=prod", "dbname=prod host=db"},
      // The forms a text search gets wrong: a '?' or a '/' in the URI's
      // password, a bad %-escape (libpq's error quotes it), spaces around
      // '=', a tab between pairs, a %-encoded key.
      {"postgresql://line:XY?ZZY@db/prod", "user=line dbname=prod host=db"},
      {"postgresql://line:XY/ZZY@db/prod", nullptr},
      {"postgresql://line:XY%zzZZY@db/prod", nullptr},
      {"host=db password = XYZZY dbname=prod", "dbname=prod host=db"},
      {"host=db\tpassword=XYZZY\tdbname=prod", "dbname=prod host=db"},
      {"postgresql://db/prod?pass%77ord=XYZZY", "dbname=prod host=db"},
      {"postgresql://line:XY@ZZY@db/prod", nullptr},
      {"host=db dbname='my ledger'", "dbname='my ledger' host=db"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.location);
    std::string shown, error;
    EXPECT_EQ(c.shown != nullptr, RedactConnection(c.location, shown, error)) << error;
    if (c.shown) {
      EXPECT_EQ(c.shown, shown);
    } else {
      EXPECT_NE(std::string::npos, error.find("cannot be read")) << error;
    }
    for (const std::string& said : {shown, error, RedactConnection(c.location)})
      for (const char* part : {"XY", "ZZY"}) EXPECT_EQ(std::string::npos, said.find(part)) << said;
    EXPECT_EQ(std::string(c.shown ? c.shown : "").find("'my") == std::string::npos,
              ConnectionHasPassword(c.location));
  }
  // Nor in the reason a server that cannot be reached gives.
  std::string error;
  EXPECT_FALSE(OpenLedger("postgresql://line:XYZZY@/nodb?host=/nonexistent&connect_timeout=2", error));
  EXPECT_EQ(std::string::npos, error.find("XYZZY")) << error;
  EXPECT_NE(std::string::npos, error.find("user=line connect_timeout=2 dbname=nodb host=/nonexistent: "))
      << error;
  EXPECT_FALSE(OpenLedger("postgresql://line:XY%zzZZY@/nodb?host=/nonexistent", error));
  EXPECT_EQ(
      "the connection string cannot be read: a '%' not followed by two hexadecimal digits (a '%' in a "
      "password is written %25)",
      error);
  // A device is no ledger file, and nothing is left beside it.
  EXPECT_FALSE(OpenLedger("/dev/null", error));
  EXPECT_NE(std::string::npos, error.find("not a regular file")) << error;
  EXPECT_FALSE(fs::exists("/dev/null-journal"));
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

TEST(Ledger, SqliteLockWaitsAreBoundedAndCtrlCEndsThem) {
  const fs::path dir = TempDir("ledger-wait");
  const std::string file = (dir / "ledger.sqlite3").string();
  std::unique_ptr<CLedger> holder = Open(file);
  ASSERT_TRUE(holder);
  std::string error;
  ASSERT_TRUE(holder->Begin(error)) << error;
  ExpectCtrlCEndsTheWait(*holder, file, dir);

  // Unasked, the wait ends on its own with a reason.
  ASSERT_TRUE(holder->Begin(error)) << error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(OpenLedger(file, error));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(kLockWaitSeconds));
  EXPECT_LT(waited, std::chrono::seconds(kLockWaitSeconds + 3));
  EXPECT_NE(std::string::npos, error.find("another program has held the ledger's lock for more than"))
      << error;
  fs::remove_all(dir);
}

TEST(Ledger, AListingOpensReadOnlyAndCreatesNothing) {
  const fs::path dir = TempDir("ledger-list");
  LedgerOptions readOnly;
  readOnly.readOnly = true;
  std::string error;
  // No file: nothing made.
  EXPECT_FALSE(OpenLedger((dir / "new.sqlite3").string(), readOnly, error));
  // An empty file lists no units and stays empty, with no journal beside it.
  const fs::path empty = dir / "empty.sqlite3";
  WriteAll(empty, "");
  std::unique_ptr<CLedger> ledger = OpenLedger(empty.string(), readOnly, error);
  ASSERT_TRUE(ledger) << error;
  std::vector<LedgerUnit> units;
  EXPECT_TRUE(ledger->Units("", units, error)) << error;
  EXPECT_TRUE(units.empty());
  std::optional<long long> next;
  EXPECT_TRUE(ledger->PeekNextSerial("AUS:24CA", 7, next, error)) << error;
  EXPECT_EQ(7, next);
  ledger.reset();
  EXPECT_EQ(0u, fs::file_size(empty));
  EXPECT_EQ(std::vector<fs::path>({dir / "empty.sqlite3"}),
            std::vector<fs::path>(fs::directory_iterator(dir), fs::directory_iterator()));
  fs::remove_all(dir);
}

TEST(Ledger, PostgresWaitsEndOnCtrlCAndAReadOnlyRoleLists) {
  PostgresServer server;
  bool skip = false;
  const std::string why = server.Start(skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ("", why);
  const fs::path dir = TempDir("ledger-pg-wait");
  std::unique_ptr<CLedger> holder = Open(server.Conninfo());
  ASSERT_TRUE(holder);
  std::string error;
  ASSERT_TRUE(TakeSerials(*holder, "line-1", 2, error)) << error;

  // Another station holds the product's lock.
  ASSERT_TRUE(holder->Begin(error) && holder->LockProduct("AUS:24CA", error)) << error;
  ExpectCtrlCEndsTheWait(*holder, server.Conninfo(), dir);

  // Unasked, the wait ends on its own with a reason.
  ASSERT_TRUE(holder->Begin(error) && holder->LockProduct("VXM:0001", error)) << error;
  std::unique_ptr<CLedger> waiter = Open(server.Conninfo());
  ASSERT_TRUE(waiter);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TakeSerials(*waiter, "line-2", 1, error));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(kLockWaitSeconds));
  EXPECT_LT(waited, std::chrono::seconds(kLockWaitSeconds + 3));
  EXPECT_NE(std::string::npos, error.find("another station has held the ledger's lock for more than"))
      << error;
  ASSERT_TRUE(holder->Run("ROLLBACK", {}, nullptr, error)) << error;

  // A role that may only read lists the ledger.
  ASSERT_TRUE(holder->Run("CREATE ROLE reader LOGIN", {}, nullptr, error)) << error;
  ASSERT_TRUE(holder->Run("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader", {}, nullptr, error))
      << error;
  LedgerOptions readOnly;
  readOnly.readOnly = true;
  std::unique_ptr<CLedger> reader = OpenLedger(server.Conninfo() + " user=reader", readOnly, error);
  ASSERT_TRUE(reader) << error;
  std::vector<LedgerUnit> units;
  EXPECT_TRUE(reader->Units("VXM:0001", units, error)) << error;
  EXPECT_EQ(2u, units.size());

  // A password given on the command line is gone from the process's
  // arguments while it runs, and a note says how to give it instead.
  int input[2];
  ASSERT_EQ(0, ::pipe2(input, O_CLOEXEC));  // the child keeps no write end of its own
  const std::string log = (dir / "scan.log").string();
  const pid_t child = Spawn({"produce", SamplePath("asus-vp247.bin").string(), "--scan", "--device",
                             "/nonexistent/ttyVX", "--ledger", server.Conninfo() + " password=XYZZY"},
                            log, input[0]);
  ::close(input[0]);
  for (int i = 0; i < 500 && ReadAll(log).find("Scan the next") == std::string::npos &&
                  ReadAll(log).find("producing") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string arguments = ReadAll("/proc/" + std::to_string(child) + "/cmdline");
  ::close(input[1]);
  EXPECT_EQ(0, WaitExit(child, 10)) << ReadAll(log);
  EXPECT_NE(std::string::npos, arguments.find("user=postgres")) << arguments;
  EXPECT_EQ(std::string::npos, arguments.find("XYZZY")) << arguments;
  EXPECT_NE(std::string::npos, ReadAll(log).find("PGPASSWORD, in ~/.pgpass or through a service file"))
      << ReadAll(log);
  EXPECT_EQ(std::string::npos, ReadAll(log).find("XYZZY")) << ReadAll(log);
  fs::remove_all(dir);
}
