// vexmora-cli's device subcommands against the simulated box: exit codes and
// output on success and on each failure, verified writes and backups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "BoxIo.h"
#include "CliCommands.h"
#include "DeviceCommands.h"
#include "device_fixture.h"
#include "io/Import.h"
#include "test_cli.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_store.h"

namespace fs = std::filesystem;
using namespace edidcli;
using Bytes = VexmoraSim::Bytes;
using DC = CDeviceCommands;

namespace {

class DeviceCli : public DeviceTest {
 protected:
  std::string P(const std::string& name) const { return (dir / name).string(); }
  // A sample as an .edd file.
  std::string Edd(const std::string& sample) {
    const std::string path = P(sample + ".edd");
    EXPECT_TRUE(VexmoraSim::WriteEdd(path, Sample(sample)));
    return path;
  }
  // What the box received once it has stopped receiving: the bytes a test
  // expects may reach a box kept from running for a while, and anything
  // beyond them comes soon after.
  Bytes Settled(const VexmoraSim& box, std::size_t expected = 0) {
    box.WaitReceived(expected, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return box.Received();
  }

  TestFolder dir;
};

TEST_F(DeviceCli, ReadPrintsTheImageOrSavesItAndReportsEachFailure) {
  // One block: the read pads it to two, as the window saves it in an .edd;
  // raw and hex output hold the block the box announced.
  const Bytes edid = Sample("dell-u2412m.bin");
  sim.SetImage(edid);
  Bytes padded = edid;
  padded.resize(256, 0xFF);

  CliResult r = RunCli(CmdRead, {});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // Only the data on stdout, so `read > f` gives a file the tool reads.
  EXPECT_EQ(r.out, FormatHexText(edid::Image(edid)));
  EXPECT_EQ(r.err, std::string(DC::kReadFinished) + "\n");

  r = RunCli(CmdRead, {"-o", P("box.edd"), "--baud", "57600", "--port", "1"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("wrote " + P("box.edd") + " (2 block(s))"));
  CEdidData saved;
  ASSERT_TRUE(saved.LoadFile(P("box.edd").c_str()));
  EXPECT_EQ(StoreBytes(saved, 256), padded);
  SimLineSettings line;
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_EQ(line.outputBaud, 57600u);

  r = RunCli(CmdRead, {"-o", P("raw.bin")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("wrote " + P("raw.bin") + " (1 block(s))"));
  const std::string raw = ReadAll(P("raw.bin"));
  EXPECT_EQ(Bytes(raw.begin(), raw.end()), edid);

  sim.SetSilentAfter(10);
  r = RunCli(CmdRead, {"-o", P("cut.edd")});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_EQ(r.err, NotReady(DC::kReadNotReady) + "\n");
  EXPECT_FALSE(fs::exists(P("cut.edd")));

  Unplug(1);
  r = RunCli(CmdRead, {});
  EXPECT_EQ(r.code, kExitPort);
  EXPECT_EQ(r.err, std::string("COM 1 (/nonexistent/vexmora-com1): ") + std::strerror(ENOENT) +
                       " \u2014 is the adapter plugged in? vexmora-cli ports lists the ports\n");

  for (const Args& bad :
       {Args{"extra"}, Args{"--port", "10"}, Args{"--port", "0"}, Args{"--baud", "x"}, Args{"--port"},
        Args{"-o"}, Args{"--verify"}, Args{"--device"}, Args{"--device", P("x"), "--port", "2"}}) {
    r = RunCli(CmdRead, bad);
    EXPECT_EQ(r.code, kExitUsage) << bad[0];
    EXPECT_FALSE(r.err.empty());
  }
}

// A host that stops its command at a bar position, as an interrupt does.
class CStoppingHost : public CDeviceHost {
 public:
  explicit CStoppingHost(int nStopAt) : m_nStopAt(nStopAt) {}
  CString GetPortText() override { return "COM 1"; }
  int GetBaudValue() override { return 9600; }
  int ShowMessage(LPCTSTR, LPCTSTR, UINT) override { return IDOK; }
  void ShowProgress(BOOL) override {}
  void SetProgressRange(short, short) override {}
  void SetProgressPos(int nPos) override {
    if (nPos == m_nStopAt) throw std::runtime_error("interrupted");
  }
  BOOL ExchangeData(BOOL) override { return TRUE; }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int) override {}

 private:
  int m_nStopAt;
};

// Runs a read or a write of the box's own image and stops it after byte
// nStopAt, leaving the port as an interrupted program leaves it.
void Interrupt(bool bWrite, int nStopAt, const Bytes& image = {}) {
  CStoppingHost host(nStopAt);
  CSerialPort port;
  CEdidData data;
  CDeviceCommands commands(host, port, data);
  if (bWrite) {
    data.SetImage(*edid::Image::ForStore(image));
    data.m_bValid = 1;
  }
  EXPECT_THROW(bWrite ? commands.WriteEdid() : commands.ReadEdid(), std::runtime_error);
  EXPECT_FALSE(port.IsOpen());
}

// A read stopped part-way leaves the rest of the box's answer on the line;
// the next command must not take it for its own answer.
TEST_F(DeviceCli, AReadAfterAnInterruptedReadGetsTheWholeImage) {
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  sim.SetImage(edid);
  Interrupt(false, 40);

  const CliResult r = RunCli(CmdRead, {"-q"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, FormatHexText(edid::Image(edid)));
}

// A slow box pauses between its blocks for longer than the line is drained
// for: a read stopped after block 0 leaves block 1 still to come, which the
// next read would take for a count and an image of its own.
TEST_F(DeviceCli, ASlowBoxsTailIsNeverSavedAsABackupNorWrittenAsRead) {
  const Bytes before = Sample("dell-u2414h-badck.bin");
  const std::string input = Edd("asus-vp247.bin");
  sim.SetImage(before);
  sim.SetAnswerPause(600);
  const struct {
    const char* what;
    int (*command)(const Args&, std::ostream&, std::ostream&);
    Args args;
    std::string output;
  } kCases[] = {
      {"write --backup --verify", CmdWrite, Args{input, "--backup", P("backup.edd"), "--verify", "--force"},
       P("backup.edd")},
      {"read -o", CmdRead, Args{"-o", P("read.edd")}, P("read.edd")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Interrupt(false, 127);
    const CliResult r = RunCli(c.command, c.args);
    EXPECT_EQ(r.code, kExitDifferent) << r.err;
    EXPECT_TRUE(r.Says("no EDID image: block 0 lacks the header")) << r.err;
    EXPECT_FALSE(fs::exists(c.output));
    EXPECT_EQ(sim.StoredCount(), 0);
    EXPECT_EQ(sim.Image(), before);
  }
  // The refusal left the line quiet: the next read gets the whole image.
  const CliResult r = RunCli(CmdRead, {"-q"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, FormatHexText(edid::Image(before)));
}

// A write stopped part-way leaves the box waiting for the rest of the
// image, taking the next probe or request for part of it until it gives up.
TEST_F(DeviceCli, TheCommandAfterAnInterruptedWriteWaitsForTheBox) {
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  const std::string input = Edd("asus-vp247.bin");
  const Bytes asus = Sample("asus-vp247.bin");
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "read" : "write --verify");
    Interrupt(true, 60, edid);
    const CliResult r = read ? RunCli(CmdRead, {"-q"}) : RunCli(CmdWrite, {"-q", input, "--verify"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // The half-sent image was dropped; the box holds the last one it took whole.
    EXPECT_EQ(sim.Image(), asus);
    EXPECT_EQ(r.out, read ? FormatHexText(edid::Image(asus)) : "");
  }
}

// What a read's answer must be to be taken.
TEST(BoxAnswer, AnImageNeedsTheHeaderAndTheCountItsBaseBlockAnnounces) {
  Bytes one(128, 0);
  std::copy(std::begin(box::kHeader), std::end(box::kHeader), one.begin());
  Bytes two = one;
  two[126] = 1;
  two.resize(256, 0x02);
  Bytes padded = one;
  padded.resize(256, 0xFF);
  Bytes notPadding = padded;
  notPadding[200] = 0;
  Bytes shifted(two.begin() + 1, two.end());
  shifted.push_back(0);
  const struct {
    const char* what;
    Bytes answer;
    int count;
    const char* fault;  // empty: taken
  } kCases[] = {
      {"one block", one, 0, ""},
      {"two blocks", two, 1, ""},
      {"one block padded to two", padded, 1, ""},
      {"more blocks than announced, not padding", notPadding, 1,
       "announced 1 extension block(s), but its base block announces 0"},
      {"fewer blocks than announced", Bytes(two.begin(), two.begin() + 128), 0,
       "announced 0 extension block(s), but its base block announces 1"},
      {"shifted by a byte", shifted, 1, "block 0 lacks the header"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string fault(DC::AnswerFault(c.answer, c.count));
    if (*c.fault == '\0')
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

// A one-block box: what is saved from it is written back, checked and
// compared as the one block it is; the padding is never sent.
TEST_F(DeviceCli, AOneBlockImageSavedFromTheBoxGoesBackAsOneBlock) {
  const Bytes edid = Sample("dell-u2412m.bin");
  ASSERT_EQ(edid.size(), 128u);
  sim.SetImage(edid);
  const std::string other = Edd("dell-u2414h-badck.bin");
  ASSERT_EQ(RunCli(CmdRead, {"-q", "-o", P("read.edd")}).code, kExitOk);
  CliResult r = RunCli(CmdWrite, {"-q", other, "--backup", P("backup.edd"), "--force"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  for (const std::string& saved : {P("read.edd"), P("backup.edd")}) {
    SCOPED_TRACE(saved);
    EXPECT_EQ(ReadAll(saved).size(), 594u) << "saved as the window saves a read: padded to two blocks";
    EXPECT_EQ(RunCli(CmdCheck, {"-q", saved}).out,
              RunCli(CmdCheck, {"-q", SamplePath("dell-u2412m.bin").string()}).out);
    sim.ClearReceived();
    r = RunCli(CmdWrite, {"-q", "--verify", saved});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(sim.Image(), edid);
    // Probe, then the command with extension count 0 and one block.
    ASSERT_TRUE(sim.WaitReceived(3 + 128 + 1, 10000));
    const Bytes wire = sim.Received();
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 3), (Bytes{0x53, 0x57, 0x00}));
    r = RunCli(CmdDiff, {"-q", saved, "box"});
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
    EXPECT_TRUE(r.Says("the images are equal (128 bytes)")) << r.out;
  }
}

TEST_F(DeviceCli, WriteSendsTheFileAndReportsEachFailure) {
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  // Raw binary and .edd alike.
  for (const std::string& input :
       {Edd("dell-u2414h-badck.bin"), SamplePath("dell-u2414h-badck.bin").string()}) {
    SCOPED_TRACE(input);
    sim.SetImage(Bytes(256, 0));
    const int stored = sim.StoredCount();
    const CliResult r = RunCli(CmdWrite, {input, "--force"});  // block 1's checksum is wrong
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(DC::kWriteFinished) + "\n");
    ASSERT_TRUE(sim.WaitStored(stored + 1, 15000));
    EXPECT_EQ(sim.Image(), edid);
  }

  struct Case {
    const char* name;
    std::string file;
    std::function<void()> arrange;
    int code;
    const char* says;
    Bytes wire;
  };
  std::ofstream(P("empty.edd"), std::ios::binary) << std::string(16, '\0') << "\r\n";
  std::ofstream(P("short.edd"), std::ios::binary)
      << std::string(1, '\2') << std::string(15, '\0') << "\r\n00ff";
  const std::string good = Edd("dell-u2414h-badck.bin");
  const Case cases[] = {
      {"image without blocks", P("empty.edd"), [] {}, kExitDifferent, DC::kNoData, {}},
      {"data ends early", P("short.edd"), [] {}, kExitDifferent, DC::kNoData, {}},
      {"no such file", P("missing.edd"), [] {}, kExitUsage, "cannot open", {}},
      {"not ready", good, [this] { sim.SetReadyByte(0x00); }, kExitDifferent, DC::kNotReady, {0x53, 0x53}},
      {"port busy", good, [this] { ASSERT_TRUE(sim.SetBusy(true)); }, kExitPort, std::strerror(EBUSY), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.ClearReceived();
    c.arrange();
    const CliResult r = RunCli(CmdWrite, {c.file, "--force"});
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.Says(c.says)) << r.out << r.err;
    EXPECT_EQ(Settled(sim, c.wire.size()), c.wire);
  }
}

// The box flips one byte of what it receives: the read-back catches it and
// names the byte.
TEST_F(DeviceCli, VerifyReadsBackAndListsEveryDifferingByte) {
  const std::string input = Edd("dell-u2414h-badck.bin");
  CliResult r = RunCli(CmdWrite, {input, "--verify", "--force"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("verified: the box holds the image written (256 bytes)"));

  sim.SetCorruptWrite(0x82);
  for (const bool monitor : {false, true}) {
    SCOPED_TRACE(monitor ? "monitor" : "write");
    r = monitor ? RunCli(CmdMonitor, {input, "--yes", "--verify", "--force"})
                : RunCli(CmdWrite, {input, "--verify", "--force"});
    EXPECT_EQ(r.code, kExitDifferent);
    EXPECT_TRUE(r.Says("verify: the box's image differs from the image written")) << r.err;
    EXPECT_TRUE(r.Says("0x082  block 1  byte   2  1f -> e0")) << r.err;
    EXPECT_TRUE(r.Says("1 byte(s) differ")) << r.err;
  }

  // A one-block image comes back padded: that is no difference.
  sim.SetCorruptWrite(-1);
  r = RunCli(CmdWrite, {SamplePath("dell-u2412m.bin").string(), "--verify"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
}

// What goes into the box and comes back out: an image no monitor would take
// is not sent without --force, and a one-block image reads back, compares
// and checks as the one block written.
TEST_F(DeviceCli, TheBoxTakesAndGivesBackTheImageAsWritten) {
  const std::string badSum = SamplePath("dell-u2414h-badck.bin").string();
  const std::string one = SamplePath("dell-u2412m.bin").string();
  const Bytes oneBlock = Sample("dell-u2412m.bin");
  struct Case {
    const char* what;
    int (*command)(const Args&, std::ostream&, std::ostream&);
    Args args;
    int code;
    std::string says;
    bool sends;  // the box received a write or monitor request
  };
  const Case cases[] = {
      {"write, a wrong checksum",
       CmdWrite,
       {badSum, "--verify"},
       kExitDifferent,
       badSum + ": block 1 has checksum 0x37, should be 0x69; nothing was sent",
       false},
      {"monitor, a wrong checksum",
       CmdMonitor,
       {badSum, "--yes"},
       kExitDifferent,
       "block 1 has checksum 0x37, should be 0x69",
       false},
      {"write --force", CmdWrite, {badSum, "--force"}, kExitOk, DC::kWriteFinished, true},
      {"one block, verified",
       CmdWrite,
       {one, "--verify"},
       kExitOk,
       "verified: the box holds the image written (128 bytes)",
       true},
      {"read -o raw",
       CmdRead,
       {"-o", P("back.bin")},
       kExitOk,
       "wrote " + P("back.bin") + " (1 block(s))",
       false},
      {"read -o hex", CmdRead, {"-o", P("back.hex")}, kExitOk, "(1 block(s))", false},
      {"read -o .edd keeps the padding", CmdRead, {"-o", P("back.edd")}, kExitOk, "(2 block(s))", false},
      {"diff against the file", CmdDiff, {one, "box"}, kExitOk, "the images are equal (128 bytes)", false},
      {"check", CmdCheck, {"box"}, kExitOk, "block 0: checksum", false},
      {"show", CmdShow, {"box"}, kExitOk, "box on COM 1: 1 block(s)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.ClearReceived();
    const CliResult r = RunCli(c.command, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(r.Says(c.says)) << r.out << r.err;
    const Bytes received = Settled(sim, c.sends ? 2 : 0);
    // A probe, then the request.
    const bool sent = received.size() > 1 && (received[1] == DC::kCmdWrite || received[1] == DC::kCmdMonitor);
    EXPECT_EQ(sent, c.sends);
  }
  EXPECT_EQ(ReadAll(P("back.bin")), ReadAll(one));
  ImportResult hex;
  std::string error;
  ASSERT_TRUE(ReadEdidFile(P("back.hex"), kMaxReadBlocks, hex, error)) << error;
  EXPECT_EQ(hex.image.bytes(), oneBlock);
  CEdidData edd;
  ASSERT_TRUE(edd.LoadFile(P("back.edd").c_str()));
  EXPECT_EQ(edd.m_byBlockCount, 2);
}

TEST_F(DeviceCli, BackupSavesTheBoxImageFirstAndNothingIsWrittenWhenThatFails) {
  const Bytes before = Sample("apple-cinemahd-30-dvi.bin");
  sim.SetImage(before);
  const std::string input = Edd("dell-u2414h-badck.bin");
  CliResult r = RunCli(CmdWrite, {input, "--backup", P("old.bin"), "--force"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::string saved = ReadAll(P("old.bin"));
  EXPECT_EQ(Bytes(saved.begin(), saved.end()), before);
  ASSERT_TRUE(sim.WaitStored(1, 15000));
  EXPECT_EQ(sim.Image(), Sample("dell-u2414h-badck.bin"));

  // The read of the backup falls silent: no probe, no write request follows.
  sim.ClearReceived();
  sim.SetSilentAfter(50);
  r = RunCli(CmdWrite, {input, "--backup", P("old2.bin"), "--force"});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_TRUE(r.Says("nothing was written")) << r.err;
  EXPECT_FALSE(fs::exists(P("old2.bin")));
  EXPECT_EQ(Settled(sim, 1), Bytes{0x52});
  EXPECT_EQ(sim.StoredCount(), 1);
}

TEST_F(DeviceCli, MonitorNeedsYesWithoutATerminal) {
  const std::string input = Edd("dell-u2414h-badck.bin");
  if (!isatty(STDIN_FILENO)) {
    const CliResult r = RunCli(CmdMonitor, {input, "--force"});
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_TRUE(r.Says("--yes")) << r.err;
    EXPECT_TRUE(Settled(sim).empty());
  }
  const CliResult r = RunCli(CmdMonitor, {input, "--yes", "--force"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(DC::kMonitorFinished) + "\n");
  ASSERT_TRUE(sim.WaitStored(1, 15000));
  EXPECT_EQ(sim.MonitorImage(), Sample("dell-u2414h-badck.bin"));
  EXPECT_EQ(sim.Received()[1], 0x4D);
}

// The scan names each port it could not open, with the reason, on stderr;
// stdout keeps only what it found.
TEST_F(DeviceCli, ScanPrintsThePortItFound) {
  Unplug(1);
  VexmoraSim box, busy;
  StartAt(box, 3);
  StartAt(busy, 4);
  std::string error;
  ASSERT_TRUE(busy.SetBusy(true, &error)) << error;
  WriteAll(P("plain-file"), "not a port");
  setenv("VEXMORA_COM2", P("plain-file").c_str(), 1);
  CliResult r = RunCli(CmdScan, {});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "COM 3\n");
  EXPECT_NE(r.err.find(DC::kScanFound), std::string::npos) << r.err;
  EXPECT_TRUE(r.Says("scan: COM 1 (/nonexistent/vexmora-com1): " + std::string(std::strerror(ENOENT))))
      << r.err;
  EXPECT_TRUE(r.Says("scan: COM 2 (" + P("plain-file") + "): " + std::strerror(ENOTTY) +
                     " \u2014 not a serial port\n"))
      << r.err;
  EXPECT_EQ(r.err.find("COM 4"), std::string::npos) << "the scan stops at the box";

  box.SetReadyByte(0x00);
  r = RunCli(CmdScan, {});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_TRUE(r.Says("scan: COM 4 (" + busy.TerminalPath() + "): " + std::strerror(EBUSY))) << r.err;
  EXPECT_TRUE(r.err.ends_with(std::string(DC::kNotReady) + "\n")) << r.err;
  EXPECT_EQ(RunCli(CmdScan, {"--port", "3"}).code, kExitUsage);
}

TEST_F(DeviceCli, ShowCheckAndDiffTakeTheBoxAsAnOperand) {
  sim.SetImage(Sample("dell-u2414h-badck.bin"));
  CliResult r = RunCli(CmdShow, {"box"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("box on COM 1: 2 block(s)"));
  EXPECT_TRUE(r.Says("Monitor name:  DELL U2414H")) << r.out;
  EXPECT_EQ(r.out.find(DC::kReadFinished), std::string::npos) << "the summary stays alone on stdout";

  // The image's wrong checksum in block 1 is found in the box as in the file.
  r = RunCli(CmdCheck, {"box", "--json"});
  EXPECT_EQ(r.code, kExitDifferent) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\"source\": \"box on COM 1\"")) << r.out;
  EXPECT_EQ(r.err, std::string(DC::kReadFinished) + "\n");
  r = RunCli(CmdCheck, {"-q", "box"});
  EXPECT_EQ(r.code, kExitDifferent) << r.err;
  EXPECT_EQ(r.out, RunCli(CmdCheck, {SamplePath("dell-u2414h-badck.bin").string()}).out);
  EXPECT_EQ(r.err, "");

  const std::string sample = SamplePath("dell-u2414h-badck.bin").string();
  r = RunCli(CmdDiff, {sample, "box"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("the images are equal (256 bytes)"));

  r = RunCli(CmdDiff, {"box", SamplePath("apple-cinemahd-30-dvi.bin").string()});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_TRUE(r.Says("byte(s) differ"));

  sim.SetNeverAnswer(true);
  r = RunCli(CmdShow, {"box"});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_TRUE(r.Says(DC::kReadNotReady));
  sim.ClearReceived();
  EXPECT_EQ(RunCli(CmdDiff, {P("missing.bin"), "box"}).code, kExitUsage);
  EXPECT_TRUE(Settled(sim).empty()) << "a bad file is found before the box is asked";
}

// COM 1 pinned to the box's terminal (through a link, as a by-id name is),
// with no variable: every device command reaches the box through the pin,
// and --device reaches it by name.
TEST_F(DeviceCli, APinnedNumberLeadsToTheBox) {
  ScopedConfig config(P("config"));
  ASSERT_TRUE(sim.MakeLink(P("vexmora-box")));
  unsetenv("VEXMORA_COM1");
  CliResult r = RunCli(CmdPorts, {"--assign", "1", P("vexmora-box")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(ReadAll(P("config") + "/vexmora/ports.conf").find("COM1=" + P("vexmora-box") + "\n"),
            std::string::npos);

  const Bytes edid = Sample("dell-u2414h-badck.bin");
  sim.SetImage(edid);
  r = RunCli(CmdRead, {});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, FormatHexText(edid::Image(edid)));
  r = RunCli(CmdWrite, {SamplePath("apple-cinemahd-30-dvi.bin").string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(sim.Image(), Sample("apple-cinemahd-30-dvi.bin"));
  r = RunCli(CmdScan, {});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "COM 1\n");

  // The pin is gone: COM 1 is no longer the box, --device still reaches it.
  ASSERT_EQ(RunCli(CmdPorts, {"--unassign", "1"}).code, kExitOk);
  Unplug(1);
  EXPECT_EQ(RunCli(CmdRead, {}).code, kExitPort);
  r = RunCli(CmdShow, {"box", "--device", P("vexmora-box")});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(r.Says("box on " + P("vexmora-box") + ": 2 block(s)")) << r.out;
  EXPECT_EQ(RunCli(CmdRead, {}).code, kExitPort) << "--device lasts one command";
}

// A busy port names the process that holds it; with --device the message
// names the device alone.
TEST_F(DeviceCli, PortErrorsNameThePortTheDeviceAndTheFix) {
  std::string error;
  ASSERT_TRUE(sim.SetBusy(true, &error)) << error;
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  CliResult r = RunCli(CmdRead, {});
  EXPECT_EQ(r.code, kExitPort);
  EXPECT_EQ(r.err, "COM 1 (" + sim.TerminalPath() + "): " + std::strerror(EBUSY) + " \u2014 in use by " +
                       self + " (pid " + std::to_string(getpid()) + ")\n");
  r = RunCli(CmdRead, {"--device", P("missing-tty")});
  EXPECT_EQ(r.code, kExitPort);
  EXPECT_TRUE(r.err.starts_with(P("missing-tty") + ": " + std::strerror(ENOENT))) << r.err;
  // A number no device has (none pinned, none found that far).
  ScopedConfig config(P("config"));
  unsetenv("VEXMORA_COM9");
  r = RunCli(CmdRead, {"--port", "9"});
  EXPECT_EQ(r.code, kExitPort);
  EXPECT_EQ(r.err,
            std::string("COM 9: ") + std::strerror(ENOENT) +
                " \u2014 no port is COM 9; vexmora-cli ports lists the ports and can pin one to COM 9\n");
}

}  // namespace
