// The real tool on a machine whose /sys/class/drm umockdev describes: a
// laptop panel and a monitor with their real EDIDs, a connector with
// nothing plugged in and one whose display gives no EDID. The box is the
// simulator, reached through VEXMORA_COM1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "VexmoraSim.h"
#include "test_data.h"
#include "test_files.h"
#include "test_shell.h"

namespace fs = std::filesystem;

namespace {

bool HasUmockdev() { return std::system("command -v umockdev-run >/dev/null 2>&1") == 0; }

class Displays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasUmockdev()) GTEST_SKIP() << "umockdev-run is not installed";
    char templ[] = "/tmp/vexmora-displays-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  std::string P(const std::string& name) const { return (dir / name).string(); }

  // The tool in the test's folder, under umockdev (whose library must load
  // before the sanitizer's), or on the real machine with bMocked false.
  ShellResult Cli(const std::string& args, const std::string& env = "", bool bMocked = true,
                  const std::string& mock = std::string(VEXMORA_FIXTURES) +
                                            "/umockdev/two-monitors.umockdev") {
    return RunShell("cd " + ShellQuote(dir.string()) +
                    " && env ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + env + " " +
                    (bMocked ? "umockdev-run -d " + ShellQuote(mock) + " -- " : "") + ShellQuote(kCli) + " " +
                    args + " </dev/null");
  }

  const std::string kCli = std::string(VEXMORA_BINARY_DIR) + "/vexmora-cli";
  fs::path dir;
};

TEST_F(Displays, ListsEveryConnectorWithWhatItsDisplaySays) {
  ShellResult r = Cli("displays");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "DISPLAY   STATUS     MAKER  PRODUCT  MONITOR NAME  PREFERRED             BLOCKS\n"
            "DP-1      disconnected\n"
            "DP-2      connected  (no EDID)\n"
            "eDP-1     connected  CMN    1388     -             1920x1080 @ 60.01 Hz  1\n"
            "HDMI-A-1  connected  DEL    A0A4     DELL U2414H   1920x1080 @ 60.00 Hz  2\n");

  r = Cli("displays --json");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "[{\"connector\": \"DP-1\", \"card\": \"card0\", \"name\": \"DP-1\", \"status\": \"disconnected\", "
      "\"enabled\": false, \"manufacturer\": null, \"productCode\": null, \"monitorName\": null, "
      "\"preferred\": null, \"blocks\": null, \"problem\": null},\n"
      " {\"connector\": \"DP-2\", \"card\": \"card0\", \"name\": \"DP-2\", \"status\": \"connected\", "
      "\"enabled\": true, \"manufacturer\": null, \"productCode\": null, \"monitorName\": null, "
      "\"preferred\": null, \"blocks\": null, \"problem\": \"no EDID\"},\n"
      " {\"connector\": \"eDP-1\", \"card\": \"card0\", \"name\": \"eDP-1\", \"status\": \"connected\", "
      "\"enabled\": true, \"manufacturer\": \"CMN\", \"productCode\": 5000, \"monitorName\": \"\", "
      "\"preferred\": {\"hActive\": 1920, \"vActive\": 1080, \"interlaced\": false, \"pixelClockMHz\": "
      "152.840, \"refreshHz\": 60.008}, \"blocks\": 1, \"problem\": null},\n"
      " {\"connector\": \"HDMI-A-1\", \"card\": \"card0\", \"name\": \"HDMI-A-1\", \"status\": "
      "\"connected\", \"enabled\": true, \"manufacturer\": \"DEL\", \"productCode\": 41124, "
      "\"monitorName\": \"DELL U2414H\", \"preferred\": {\"hActive\": 1920, \"vActive\": 1080, "
      "\"interlaced\": false, \"pixelClockMHz\": 148.500, \"refreshHz\": 60.000}, \"blocks\": 2, "
      "\"problem\": null}]\n");

  r = Cli("displays --xml");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: vexmora-cli displays"), std::string::npos) << r.err;
}

// The display is read byte for byte, and every command that reads a file
// takes it.
TEST_F(Displays, ADisplayIsAnInputLikeAFileOfItsBytes) {
  const fs::path sample = SamplePath("dell-u2414h-badck.bin");
  fs::copy_file(sample, P("u2414h.bin"));

  const ShellResult shown = Cli("show display:HDMI-A-1");
  const ShellResult file = Cli("show u2414h.bin", "", false);
  ASSERT_EQ(shown.code, 0) << shown.err;
  ASSERT_EQ(file.code, 0) << file.err;
  const size_t headEnd = shown.out.find('\n');
  EXPECT_EQ(shown.out.substr(0, headEnd), "display:HDMI-A-1: raw binary, 2 block(s)");
  EXPECT_EQ(shown.out.substr(headEnd), file.out.substr(file.out.find('\n')));

  ShellResult r = Cli("convert display:HDMI-A-1 copy.bin");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(P("copy.bin")), ReadAll(sample));

  r = Cli("diff display:HDMI-A-1 u2414h.bin");
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  // The sample's extension checksum is wrong: check finds it, fix-checksums mends it.
  const ShellResult checkedFile = Cli("check u2414h.bin", "", false);
  r = Cli("check display:HDMI-A-1");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, checkedFile.out);
  r = Cli("fix-checksums display:HDMI-A-1 fixed.bin");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("block 1: checksum"), std::string::npos) << r.err;
  EXPECT_EQ(Cli("check fixed.bin", "", false).code, 0);

  r = Cli("edit display:HDMI-A-1 lab.bin --name \"LAB 7\"");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Cli("show lab.bin", "", false).out.find("Monitor name:  LAB 7\n"), std::string::npos);
}

TEST_F(Displays, WriteClonesADisplayIntoTheBoxAndVerifiesIt) {
  VexmoraSim sim;
  std::string error;
  // A write's close throws away what the box has not read yet: on a busy
  // machine the box must keep up.
  sim.SetUrgent(true);
  ASSERT_TRUE(sim.Start(&error)) << error;
  // umockdev takes over paths under /dev (and fails a terminal's ioctls
  // there); a link from elsewhere reaches the simulator's terminal itself.
  fs::create_symlink(sim.TerminalPath(), P("com1"));
  const std::string com1 = "VEXMORA_COM1=" + ShellQuote(P("com1"));
  // The display's EDID has a wrong checksum in block 1: cloned as it is.
  ShellResult r = Cli("write display:HDMI-A-1 --verify --force", com1);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("verified: the box holds the image written (256 bytes)"), std::string::npos) << r.err;
  const std::string sample = ReadAll(SamplePath("dell-u2414h-badck.bin"));
  const auto stored = sim.Image();
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 256), sample);

  r = Cli("monitor display:eDP-1 --yes --verify --force", com1);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("verified"), std::string::npos) << r.err;
  const auto monitor = sim.MonitorImage();
  ASSERT_GE(monitor.size(), 128u);
  EXPECT_EQ(std::string(monitor.begin(), monitor.begin() + 128),
            ReadAll(SamplePath("innolux-n133hce-en2.bin")));
}

TEST_F(Displays, WhatCannotBeReadIsRefusedNamingTheDisplayAndNothingIsWritten) {
  fs::copy_file(SamplePath("asus-vp247.bin"), P("vp247.bin"));
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"show display:",
       "display: 3 displays are connected; name one: display:DP-2, display:eDP-1, "
       "display:HDMI-A-1\n"},
      {"show display:DP-1", "display:DP-1: disconnected; only a connected display gives its EDID\n"},
      {"check display:DP-2", "display:DP-2: connected, but it gives no EDID\n"},
      {"write display:VGA-1",
       "display:VGA-1: no such display (connectors: DP-1 disconnected, DP-2 connected, "
       "eDP-1 connected, HDMI-A-1 connected)\n"},
      {"convert vp247.bin display:HDMI-A-1 --to bin",
       "display:HDMI-A-1: a display is only read, never written"},
      {"fix-checksums display:HDMI-A-1 display:HDMI-A-1", "display:HDMI-A-1: a display is only read"},
      {"edit vp247.bin display:eDP-1 --name X", "display:eDP-1: a display is only read"},
      {"read -o display:eDP-1", "display:eDP-1: a display is only read"},
      {"write vp247.bin --backup display:eDP-1", "display:eDP-1: a display is only read"},
  };
  for (const auto& c : cases) {
    const ShellResult r = Cli(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.err.find(c.error), 0u) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  // Nothing in the folder but what the test put there and the tool's stderr.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "vp247.bin" || name == "stderr") << name;
  }
}

// "display:" alone is the one connected display, and what is said about its
// EDID names it.
TEST_F(Displays, TheBareOperandIsNamedByTheDisplayItFound) {
  const std::string mock = P("one-monitor.umockdev");
  ASSERT_EQ(0, std::system(("sed '/card0-DP-2$/,/^$/s/status=connected/status=disconnected/; "
                            "/card0-eDP-1$/,/^$/s/status=connected/status=disconnected/' " +
                            ShellQuote(std::string(VEXMORA_FIXTURES) + "/umockdev/two-monitors.umockdev") +
                            " > " + ShellQuote(mock))
                               .c_str()));
  const ShellResult r = Cli("write display:", "", true, mock);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.err.find("display:HDMI-A-1: block 1 has checksum"), 0u) << r.err;
}

}  // namespace
