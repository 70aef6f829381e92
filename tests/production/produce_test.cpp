// vexmora-cli produce and ledger against the simulated box: units with
// their own serials, failures recorded as failed, labels and refusals.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <thread>

#include "CliCommands.h"
#include "Production.h"
#include "Sha256.h"
#include "VexmoraSim.h"
#include "base/Base.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace edidcli;
using namespace production;

namespace {

// Lines of text as standard input for as long as it lives.
class ScopedInput {
 public:
  // The stream must exist before its buffer is handed to std::cin, so m_in is declared ahead of
  // m_old: members are built in declaration order. The rdbuf call returns the buffer it replaces,
  // which m_old keeps for the way back.
  explicit ScopedInput(const std::string& text) : m_in(text), m_old(std::cin.rdbuf(m_in.rdbuf())) {}
  // The old buffer goes back before m_in is destroyed, otherwise std::cin would point into freed
  // memory. Reading to the end leaves eof and fail bits on std::cin, and clear() drops them so
  // that a later reader can start afresh.
  ~ScopedInput() {
    std::cin.rdbuf(m_old);
    std::cin.clear();
  }

 private:
  std::istringstream m_in;
  std::streambuf* m_old;
};

class Produce : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vexmora-produce-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(SamplePath("asus-vp247.bin"), Image());
    // Records a ledger did not take are kept here, and the default ledger
    // would be made here.
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::string error;
    // First in line on a busy machine, so closing the port loses none of its bytes.
    sim.SetUrgent(true);
    ASSERT_TRUE(sim.Start(&error)) << error;
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    sim.Stop();
    fs::remove_all(dir);
  }
  std::string Image() const { return (dir / "unit.bin").string(); }
  std::string Ledger() const { return (dir / "ledger.sqlite3").string(); }
  // produce with the box and the ledger of the test, then the options given.
  CliResult Run(Args args) {
    Args all = {"-q", Image(), "--device", sim.TerminalPath(), "--ledger", Ledger(), "--station", "line-1"};
    all.insert(all.end(), args.begin(), args.end());
    return RunCli(CmdProduce, all);
  }
  std::vector<std::string> CsvLines() {
    const CliResult r = RunCli(CmdLedger, {"--csv", "--ledger", Ledger()});
    EXPECT_EQ(kExitOk, r.code) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir;
  VexmoraSim sim;
};

TEST_F(Produce, UnitsGetTheNextSerialsVerifiedAndRecorded) {
  CliResult r = Run({"--serial-from", "1001", "--serial-text", "SN{serial:06d}", "--made", "50/2026",
                     "--units", "3", "--yes"});
  ASSERT_EQ(kExitOk, r.code) << r.out << r.err;
  for (const char* line :
       {"unit 1001 (SN001001): ok", "unit 1002 (SN001002): ok", "unit 1003 (SN001003): ok"})
    EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
  EXPECT_EQ(3, sim.StoredCount());

  // The box holds the last unit's image, and the ledger its hash.
  const VexmoraSim::Bytes held = sim.Image();
  const edid::BaseInfo base = edid::DecodeBase(edid::Parse(edid::Image(held)));
  EXPECT_EQ(1003u, base.serialNumber);
  EXPECT_EQ("SN001003", base.serialText);
  EXPECT_EQ(50, base.week);
  EXPECT_EQ(2026, base.year);
  std::vector<std::string> csv = CsvLines();
  ASSERT_EQ(4u, csv.size());
  EXPECT_EQ("serial,serialText,product,station,port,time,result,reason,sha256", csv[0]);
  EXPECT_EQ(0u, csv[3].rfind("1003,SN001003,AUS:24CA,line-1," + sim.TerminalPath() + ",20", 0)) << csv[3];
  EXPECT_NE(std::string::npos, csv[3].find("Z,ok,," + Sha256Hex(held))) << csv[3];

  // The next run goes on where the ledger is: --serial-from only starts a
  // product that has none.
  r = Run({"--serial-from", "1", "--units", "1", "--yes"});
  ASSERT_EQ(kExitOk, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("unit 1004: ok")) << r.out;
  // ledger --json: one line, every unit; --product keeps to one.
  r = RunCli(CmdLedger, {"--json", "--ledger", Ledger(), "--product", "aus:24ca"});
  ASSERT_EQ(kExitOk, r.code) << r.err;
  EXPECT_EQ(
      0u, r.out.rfind(
              "{\"units\": [{\"serial\": 1001, \"serialText\": \"SN001001\", \"product\": \"AUS:24CA\"", 0));
  EXPECT_EQ(r.out.size() - 1, r.out.find('\n'));
  EXPECT_NE(std::string::npos, r.out.find("\"serial\": 1004, \"serialText\": \"\"")) << r.out;
  r = RunCli(CmdLedger, {"--json", "--ledger", Ledger(), "--product", "DEL:A0A4"});
  EXPECT_EQ("{\"units\": []}\n", r.out);
}

TEST_F(Produce, AUnitThatFailsIsRecordedAsFailedAndTheRunGoesOn) {
  const struct {
    const char* what;
    std::function<void(VexmoraSim&)> misbehave;
    const char* reason;
  } kCases[] = {
      {"a byte changed on the way", [](VexmoraSim& s) { s.SetCorruptWrite(20); },
       "verify: 1 byte(s) differ from the image sent, the first at byte 20"},
      {"the read-back falls silent mid-image", [](VexmoraSim& s) { s.SetSilentAfter(100); },
       "verify: Please check if the Vexmora and RS232 connetor are ready!"},
      {"the box is not ready", [](VexmoraSim& s) { s.SetReadyByte(0x30); },
       "Please check if the Vexmora and RS232 connetor are ready."},
  };
  long long serial = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    c.misbehave(sim);
    const CliResult r = Run({"--serial-from", "10", "--units", "1", "--yes"});
    EXPECT_EQ(kExitDifferent, r.code) << r.err;
    EXPECT_EQ("unit " + std::to_string(serial) + ": failed: " + c.reason + "\n", r.out);
    const std::vector<std::string> csv = CsvLines();
    ASSERT_FALSE(csv.empty());
    EXPECT_NE(std::string::npos, csv.back().find(",failed,")) << csv.back();
    EXPECT_NE(std::string::npos, csv.back().find(c.reason)) << csv.back();
    sim.SetCorruptWrite(-1);
    sim.SetSilentAfter(-1);
    sim.SetReadyByte(box::kReady);
    ++serial;
  }
  // A port that cannot be opened ends the run with 3; the unit is failed
  // with the system's reason.
  const CliResult r = Run({"--serial-from", "10", "--units", "2", "--yes", "--device", "/nonexistent/ttyVX"});
  EXPECT_EQ(kExitPort, r.code) << r.err;
  EXPECT_EQ(0u, r.out.rfind("unit 13: failed: No such file or directory; /nonexistent/ttyVX", 0)) << r.out;
  // The port's advice once, not again in parentheses.
  EXPECT_EQ(r.out.find("plugged in"), r.out.rfind("plugged in")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("unit 14")) << r.out;
  EXPECT_NE(std::string::npos, CsvLines().back().find("13,,AUS:24CA,line-1,/nonexistent/ttyVX,"))
      << CsvLines().back();
}

TEST_F(Produce, ScannedLabelsGiveSerialAndTextAndAreNeverProgrammedTwice) {
  // A label with a byte that is no text is refused before the ledger sees
  // it, and the queue goes on.
  ScopedInput labels("SN-0042-B\r\n NO DIGITS\r\n\xC3\x28-77\nsn-0042-b\nSN-0042-B\nq\nSN-0043\n");
  const CliResult r = Run({"--scan", "--made", "7/2025"});
  EXPECT_EQ(kExitDifferent, r.code) << r.err;
  const std::vector<std::string> csv = CsvLines();
  ASSERT_EQ(6u, csv.size()) << csv.back();
  const std::string when = csv[1].substr(csv[1].find("Z,ok") - 19, 20);
  const std::string taken = "refused: serial 42 of AUS:24CA was programmed on " + when +
                            " at station line-1, " + sim.TerminalPath() + "; nothing was sent\n";
  EXPECT_EQ("unit 42 (SN-0042-B): ok, sha256 " + Sha256Hex(sim.Image()) +
                "\n"
                "refused: label \"NO DIGITS\" has no digits for a serial number; nothing was sent\n"
                "refused: label \"\\xC3(-77\": only printable ASCII characters fit the serial text; nothing "
                "was sent\n" +
                taken + taken,
            r.out);
  // Every refused label is in the ledger, without a serial when it had none.
  EXPECT_EQ(0u, csv[2].rfind(",NO DIGITS,AUS:24CA,line-1,", 0)) << csv[2];
  EXPECT_NE(std::string::npos, csv[2].find(",refused,")) << csv[2];
  EXPECT_NE(std::string::npos, csv[3].find(",refused,\"label \"\"\\xC3(-77\"\"")) << csv[3];
  EXPECT_EQ(0u, csv[5].rfind("42,SN-0042-B,AUS:24CA,line-1,", 0)) << csv[5];
  EXPECT_NE(std::string::npos, csv[5].find(",refused,\"serial 42 of AUS:24CA was programmed")) << csv[5];
  // One image went to the box; q ended the run before SN-0043.
  EXPECT_EQ(1, sim.StoredCount());
  const edid::BaseInfo base = edid::DecodeBase(edid::Parse(edid::Image(sim.Image())));
  EXPECT_EQ(42u, base.serialNumber);
  EXPECT_EQ("SN-0042-B", base.serialText);
  EXPECT_EQ(7, base.week);
  EXPECT_EQ(2025, base.year);
}

TEST_F(Produce, WhatCannotBeDoneIsRefusedBeforeAnythingIsSent) {
  const struct {
    Args args;
    const char* says;
  } kCases[] = {
      {{"--serial-from", "1", "--serial-text", "MONITOR-{serial:06d}", "--units", "1", "--yes"},
       "serial text \"MONITOR-000001\" has 14 characters; the descriptor holds 13; nothing was sent"},
      {{"--units", "1", "--yes"}, "the ledger holds no serial for AUS:24CA yet: give --serial-from N"},
      {{"--serial-from", "1", "--serial-text", "{serial:x}", "--units", "1", "--yes"},
       "{serial:x} is no field"},
      {{"--scan", "--serial-from", "5"}, "--scan takes the serial and its text from each label"},
      {{"--serial-from", "1", "--to", "tape", "--units", "1", "--yes"}, "--to tape: box or monitor"},
      {{"--serial-from", "1", "--made", "54/2026", "--units", "1", "--yes"},
       "--made 54/2026: auto, or WW/YYYY"},
      {{"--serial-from", "1", "--yes"}, "--yes needs --units K"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    const CliResult r = Run(c.args);
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
  }
  // Checked after the loop, so it covers all the cases together: not one byte reached the box, and
  // the ledger shows its header alone.
  EXPECT_TRUE(sim.Received().empty());
  EXPECT_EQ(1u, CsvLines().size());
}

TEST_F(Produce, AnInterruptMidTransferRecordsTheUnitAsFailed) {
  // Ctrl-C, and the terminal closing (SIGHUP), which stops the run the same way.
  const struct {
    int signal;
    int code;
    const char* says;
  } kCases[] = {{SIGINT, 130, "interrupted; the port is closed"},
                {SIGHUP, 129, "hung up; the port is closed"}};
  long long serial = 500;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    const std::size_t before = sim.Received().size();
    std::thread interrupter([&] {
      if (sim.WaitReceived(before + 60, 20000)) ::kill(::getpid(), c.signal);
    });
    const CliResult r = Run({"--serial-from", "500", "--units", "2", "--yes"});
    interrupter.join();
    EXPECT_EQ(c.code, r.code) << r.out << r.err;
    EXPECT_EQ("unit " + std::to_string(serial) + ": failed: interrupted while sending\n", r.out);
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    const std::vector<std::string> csv = CsvLines();
    ASSERT_FALSE(csv.empty());
    EXPECT_NE(std::string::npos, csv.back().find(",failed,interrupted while sending,")) << csv.back();
    ++serial;
  }
  // The box was left with part of an image; nothing more was sent.
  EXPECT_EQ(0, sim.StoredCount());
}

TEST_F(Produce, AUnitTheLedgerDidNotTakeIsSaidSoAndRecordedByTheNextRun) {
  ASSERT_EQ(kExitOk, Run({"--serial-from", "1003", "--units", "1", "--yes"}).code);
  // The disk fills while the unit is sent: the ledger takes no more writes.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldXfsz = std::signal(SIGXFSZ, SIG_IGN);
  const std::size_t before = sim.Received().size();
  std::thread filler([&] {
    if (!sim.WaitReceived(before + 60, 20000)) return;
    rlimit small = old;
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
  });
  CliResult r = Run({"--units", "2", "--yes"});
  filler.join();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldXfsz);
  EXPECT_EQ(kExitDifferent, r.code) << r.err;
  EXPECT_EQ(
      0u,
      r.out.rfind(
          "unit 1004 is programmed and verified; the ledger did not take its record: " + Ledger() + ": ", 0))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("(kept in " + (dir / "state").string())) << r.out;
  // The run ends there: the next unit would not be recorded either.
  EXPECT_EQ(std::string::npos, r.out.find("1005")) << r.out;
  EXPECT_EQ(1, sim.StoredCount() - 1);

  // The next run records it as it was, then goes on.
  r = Run({"--units", "1", "--yes"});
  EXPECT_EQ(kExitOk, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("unit 1004 of AUS:24CA (20")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("is recorded now as programmed and verified")) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("unit 1005: ok")) << r.out;
  const std::vector<std::string> csv = CsvLines();
  ASSERT_EQ(4u, csv.size());
  EXPECT_EQ(0u, csv[2].rfind("1004,,AUS:24CA,line-1,", 0)) << csv[2];
  EXPECT_NE(std::string::npos,
            csv[2].find(",ok,recorded by a later run: the ledger did not take it when the unit "
                        "was programmed,"))
      << csv[2];
  EXPECT_TRUE(fs::is_empty(dir / "state" / "vexmora" / "unrecorded"));
}

TEST_F(Produce, TheListingWritesNothingAndKeepsText) {
  // A ledger that is not there yet is not made by a listing.
  CliResult r = RunCli(CmdLedger, {"--ledger", (dir / "new.sqlite3").string()});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_NE(std::string::npos, r.err.find("no ledger here yet")) << r.err;
  r = RunCli(CmdLedger, {});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_FALSE(fs::exists(dir / "new.sqlite3"));
  EXPECT_FALSE(fs::exists(dir / "data"));

  // UTF-8 in, UTF-8 out: the station's name and the program's own dash.
  r = Run({"--serial-from", "1", "--units", "1", "--yes", "--station", "Linie-S\u00fcd", "--device",
           "/nonexistent/ttyVX"});
  EXPECT_EQ(kExitPort, r.code) << r.err;
  r = RunCli(CmdLedger, {"--json", "--ledger", Ledger()});
  ASSERT_EQ(kExitOk, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\"station\": \"Linie-S\u00fcd\"")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("/nonexistent/ttyVX \u2014 is the adapter plugged in?")) << r.out;
  // A station name that is no text is refused before anything is sent.
  r = Run({"--serial-from", "1", "--units", "1", "--yes", "--station", "Linie-S\xfc"});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_NE(std::string::npos, r.err.find("--station: the name is not UTF-8 text")) << r.err;
}

TEST_F(Produce, AReservationWhoseRunIsGoneIsReleasedByName) {
  // A run killed outright on another PC: its reservation of serial 77 stays.
  const pid_t child = ::fork();
  if (child == 0) {
    std::string error;
    std::unique_ptr<CLedger> ledger = OpenLedger(Ledger(), error);
    ReserveRequest request;
    request.product = "AUS:24CA";
    request.serial = 77;
    request.station = "line-2";
    request.port = "COM 1 (/dev/ttyUSB0)";
    Reservation reservation;
    ::_exit(ledger && ledger->Reserve(request, reservation, error) == ReserveResult::Reserved ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Not without asking, and not what is not reserved.
  CliResult r = RunCli(CmdLedger, {"--ledger", Ledger(), "--release", "77", "--product", "aus:24ca"});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_NE(std::string::npos, r.err.find("give --yes")) << r.err;
  r = RunCli(CmdLedger, {"--ledger", Ledger(), "--release", "78", "--product", "AUS:24CA", "--yes"});
  EXPECT_EQ(kExitDifferent, r.code);
  EXPECT_NE(std::string::npos, r.err.find("serial 78 of AUS:24CA is not reserved")) << r.err;
  r = RunCli(CmdLedger, {"--ledger", Ledger(), "--release", "77", "--product", "AUS:24CA", "--yes"});
  EXPECT_EQ(kExitOk, r.code) << r.err;
  EXPECT_EQ("serial 77 of AUS:24CA: released\n", r.out);
  EXPECT_NE(std::string::npos,
            CsvLines()[1].find(",failed,released: by vexmora-cli ledger --release at station "))
      << CsvLines()[1];

  // Its label can be programmed now.
  ScopedInput labels("LBL-77\n");
  r = Run({"--scan"});
  EXPECT_EQ(kExitOk, r.code) << r.out << r.err;
  EXPECT_EQ(0u, r.out.rfind("unit 77 (LBL-77): ok", 0)) << r.out;
}

TEST(ProductionText, LabelsFormatsAndDates) {
  const struct {
    const char* line;
    long long serial;  // -1: refused
    const char* text;
  } kLabels[] = {
      {"ABC1004", 1004, "ABC1004"},
      {"SN-0042-B\r", 42, "SN-0042-B"},
      {"  X99Y7  ", 7, "X99Y7"},
      {"000", 0, "000"},
      {"4294967295", 4294967295LL, "4294967295"},
      {"4294967296", -1, ""},
      {"A12345678901234", -1, ""},  // 15 characters: more than the descriptor holds
      {"NO-DIGITS", -1, ""},
      {"S\xC3\xBC"
       "d-5",
       -1, ""},  // only ASCII fits the descriptor
      {"A\tB7", -1, ""},
      {"   ", -1, ""},
  };
  for (const auto& c : kLabels) {
    SCOPED_TRACE(c.line);
    ScannedLabel label;
    std::string error;
    EXPECT_EQ(c.serial >= 0, ParseLabel(c.line, label, error)) << error;
    if (c.serial < 0) continue;
    EXPECT_EQ(c.serial, label.serial);
    EXPECT_EQ(c.text, label.text);
  }

  const struct {
    const char* format;
    long long serial;
    const char* text;  // nullptr: refused
  } kFormats[] = {
      {"{serial}", 1004, "1004"},
      {"SN{serial:08d}", 42, "SN00000042"},
      {"A{serial}B{serial:03d}", 7, "A7B007"},
      {"X{serial:010d}", 5, "X0000000005"},
      {"LONG-{serial:09d}", 1, nullptr},
      {"{serial", 1, nullptr},
      {"serial}", 1, nullptr},
      {"{sn}", 1, nullptr},
      {"SN{serial:06d", 1, nullptr},
  };
  for (const auto& c : kFormats) {
    SCOPED_TRACE(c.format);
    std::string text, error;
    EXPECT_EQ(c.text != nullptr, FormatSerialText(c.format, c.serial, text, error)) << error;
    // A refusal names what is wrong, never an empty field.
    EXPECT_EQ(std::string::npos, error.find("{}")) << error;
    if (c.text) {
      EXPECT_EQ(c.text, text);
    }
  }

  MadeDate made;
  std::string error;
  EXPECT_TRUE(ParseMade("07/2026", made, error));
  EXPECT_EQ(7, made.week);
  EXPECT_EQ(2026, made.year);
  for (const char* bad : {"0/2026", "54/2026", "7/1989", "7-2026", "7/2026x", "today"})
    EXPECT_FALSE(ParseMade(bad, made, error)) << bad;
  ASSERT_TRUE(ParseMade("auto", made, error));
  EXPECT_GE(made.week, 1);
  EXPECT_LE(made.week, 53);
  EXPECT_GE(made.year, 2024);
}

// The week of manufacture is worked out without strftime's %V and %G (the
// Windows C library has neither); here they are the reference, for every day
// of forty years, each turn of the year among them.
TEST(ProductionText, IsoWeekAgreesWithStrftime) {
  std::tm start{};
  start.tm_year = 1998 - 1900;
  start.tm_mday = 1;
  start.tm_hour = 12;
  const std::time_t first = timegm(&start);
  for (int d = 0; d < 366 * 40; ++d) {
    const std::time_t t = first + d * 86400LL;
    std::tm day{};
    gmtime_r(&t, &day);
    char week[8], year[8];
    std::strftime(week, sizeof week, "%V", &day);
    std::strftime(year, sizeof year, "%G", &day);
    const MadeDate made = IsoWeek(day);
    ASSERT_EQ(std::atoi(week), made.week) << std::asctime(&day);
    ASSERT_EQ(std::atoi(year), made.year) << std::asctime(&day);
  }
}

}  // namespace
