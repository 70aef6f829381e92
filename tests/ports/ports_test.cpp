// Port discovery and numbering with the real tool: USB adapters described to
// udev by umockdev, pinned numbers in a configuration folder of the test's
// own, and a port the user may not open.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "VexmoraSim.h"
#include "portdiscovery.h"
#include "test_files.h"
#include "test_shell.h"

namespace fs = std::filesystem;

namespace {

class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vexmora-ports-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    // The unprivileged user of the access test must reach what is in here.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string P(const std::string& name) const { return (dir / name).string(); }

  // Runs a shell command with no COM variable but those in env; the tool may
  // run under umockdev, whose library must load before the sanitizer's.
  ShellResult Sh(const std::string& command, const std::string& env = "") {
    std::string unset;
    for (int n = 1; n <= 9; ++n) unset += " -u VEXMORA_COM" + std::to_string(n);
    return RunShell("env" + unset + " XDG_CONFIG_HOME=" + ShellQuote(P("config")) +
                    " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + env + " " + command);
  }
  ShellResult Cli(const std::string& args, const std::string& env = "") {
    return Sh(ShellQuote(kCli) + " " + args, env);
  }
  ShellResult Mocked(const std::string& fixture, const std::string& args, const std::string& env = "") {
    const std::string mock = std::string(VEXMORA_FIXTURES) + "/umockdev/" + fixture;
    return Sh("umockdev-run -d " + ShellQuote(mock) + " -- " + ShellQuote(kCli) + " " + args, env);
  }

  const std::string kCli = std::string(VEXMORA_BINARY_DIR) + "/vexmora-cli";
  fs::path dir;
};

// The line of `ports` for COM n.
std::string Line(const std::string& out, int n) {
  const std::string start = "COM " + std::to_string(n) + " ";
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.rfind(start, 0) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

bool HasUmockdev() { return std::system("command -v umockdev-run >/dev/null 2>&1") == 0; }

TEST_F(Ports, AMockedAdapterIsCom1WithWhatItSaysOfItself) {
  if (!HasUmockdev()) GTEST_SKIP() << "umockdev-run is not installed";
  ShellResult r = Mocked("ftdi-adapter.umockdev", "ports");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string com1 = Line(r.out, 1);
  EXPECT_NE(com1.find("/dev/ttyUSB0"), std::string::npos) << r.out;
  EXPECT_NE(com1.find("0403:6001"), std::string::npos) << r.out;
  EXPECT_NE(com1.find("discovered"), std::string::npos) << r.out;
  EXPECT_NE(com1.find("FT232R USB UART, FTDI, serial A10K3XYZ"), std::string::npos) << r.out;
  for (int n = 2; n <= 9; ++n) EXPECT_EQ(Line(r.out, n).find("/dev/"), std::string::npos) << r.out;
  EXPECT_TRUE(Line(r.out, 10).empty()) << r.out;

  // One line, camelCase keys, like the other commands' --json.
  r = Mocked("ftdi-adapter.umockdev", "ports --json");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  EXPECT_TRUE(r.out.starts_with("{\"pinnedFile\": \"" + P("config") + "/vexmora/ports.conf\", \"ports\": ["))
      << r.out;
  EXPECT_NE(r.out.find(
                "{\"port\": 1, \"name\": \"COM 1\", \"device\": \"/dev/ttyUSB0\", \"from\": \"discovered\", "
                "\"description\": \"FT232R USB UART\", \"manufacturer\": \"FTDI\", \"serial\": \"A10K3XYZ\", "
                "\"vendorId\": \"0403\", \"productId\": \"6001\", "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"port\": 9, \"name\": \"COM 9\", \"device\": null"), std::string::npos) << r.out;
  if (std::system("command -v jq >/dev/null 2>&1") == 0) {
    r = Mocked("ftdi-adapter.umockdev", "ports --json | jq -r '.ports[0].vendorId, .ports[8].state'");
    EXPECT_EQ(r.out, "0403\nmissing\n") << r.err;
  }
}

// A pinned number beats discovery: the pinned device leaves the automatic
// numbering and its number is skipped. The variable beats both.
TEST_F(Ports, PinnedNumbersBeatDiscoveryAndTheVariableBeatsBoth) {
  if (!HasUmockdev()) GTEST_SKIP() << "umockdev-run is not installed";
  const std::string gone = "/dev/serial/by-id/usb-Gone_Adapter-if00-port0";
  fs::create_directories(P("config/vexmora"));
  WriteAll(P("config/vexmora/ports.conf"), "# pinned\nCOM1=" + gone + "\n");
  ShellResult r = Mocked("ftdi-adapter.umockdev", "ports");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Line(r.out, 1).find(gone), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 1).find("missing"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 1).find("pinned"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 2).find("/dev/ttyUSB0"), std::string::npos) << r.out;

  r = Mocked("ftdi-adapter.umockdev", "ports", "VEXMORA_COM1=/dev/ttyUSB7");
  EXPECT_NE(Line(r.out, 1).find("/dev/ttyUSB7"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 1).find("variable"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 2).find("/dev/ttyUSB0"), std::string::npos) << "the pinned number stays skipped\n"
                                                                    << r.out;

  // The adapter itself pinned to COM 3: it is there alone, with its description.
  r = Mocked("ftdi-adapter.umockdev", "ports --unassign 1");
  ASSERT_EQ(r.code, 0) << r.err;
  r = Mocked("ftdi-adapter.umockdev", "ports --assign 3 /dev/ttyUSB0");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadAll(P("config/vexmora/ports.conf")).find("COM1="), std::string::npos);
  r = Mocked("ftdi-adapter.umockdev", "ports");
  EXPECT_EQ(Line(r.out, 1).find("/dev/"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 3).find("/dev/ttyUSB0"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 3).find("pinned"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 3).find("FT232R USB UART"), std::string::npos) << r.out;

  for (const char* bad : {"--assign 3 /nonexistent/tty", "--assign 0 /dev/null", "--assign 256 /dev/null",
                          "--unassign x", "--assign 3", "--list"}) {
    r = Cli(std::string("ports ") + bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_FALSE(r.err.empty()) << bad;
  }
}

// The pin file: what --assign does not own stays, a pin is one line to a
// terminal, two assignments at once both land, and a pin file that is no
// plain file neither hangs a command nor is written.
TEST_F(Ports, PinsKeepWhatIsThereAndRefuseWhatCannotBeOne) {
  VexmoraSim one, two;
  std::string error;
  ASSERT_TRUE(one.Start(&error)) << error;
  ASSERT_TRUE(two.Start(&error)) << error;
  const std::string tty1 = one.TerminalPath(), tty2 = two.TerminalPath();
  const std::string conf = P("config/vexmora/ports.conf");
  const std::string mine = "# mine\nCOM4 = /dev/null\nCOM1=" + tty2 + "\n";
  // Each case starts from `before` (nothing: no file) and may make the file
  // something else first.
  struct Case {
    const char* what;
    std::string before;
    std::string arrange;  // a shell command run first
    std::string command;  // run under a time limit
    int code;
    std::string says;                  // on stderr
    std::optional<std::string> after;  // the file's text afterwards
  };
  const Case cases[] = {
      {"comments and lines not understood stay", mine, "", "ports --assign 1 " + ShellQuote(tty1), 0, "",
       "# mine\nCOM4 = /dev/null\nCOM1=" + tty1 + "\n"},
      {"--unassign takes only its line", mine, "", "ports --unassign 1", 0, "", "# mine\nCOM4 = /dev/null\n"},
      {"a read-only pin file is refused", mine, "chmod a-w " + ShellQuote(conf),
       "ports --assign 2 " + ShellQuote(tty1), 2, "denied", mine},
      // A name the tool takes as a device: a link to the terminal.
      {"a line break in the device", mine, "ln -s " + ShellQuote(tty1) + " " + ShellQuote(P("tty\nCOM7=zz")),
       "ports --assign 1 " + ShellQuote(P("tty\nCOM7=zz")), 2, "control character", mine},
      {"a device that is no terminal", mine, "", "ports --assign 2 /dev/null", 2, "not a serial port", mine},
      // Read back trimmed, it would name the terminal without the blank.
      {"a blank after the device", mine, "ln -s " + ShellQuote(tty1) + " " + ShellQuote(P("tty ")),
       "ports --assign 3 " + ShellQuote(P("tty ")), 2, "ends with a blank", mine},
      {"a FIFO as the pin file: ports", "", "mkfifo " + ShellQuote(conf), "ports", 0, "", std::nullopt},
      {"a FIFO as the pin file: --assign", "", "mkfifo " + ShellQuote(conf),
       "ports --assign 1 " + ShellQuote(tty1), 2, "not a plain file", std::nullopt},
      {"a FIFO as the pin file: --device", "", "mkfifo " + ShellQuote(conf),
       "read -q --device " + ShellQuote(tty1), 0, "", std::nullopt},
      {"/dev/zero as the pin file", "", "ln -s /dev/zero " + ShellQuote(conf),
       "ports --assign 1 " + ShellQuote(tty1), 2, "not a plain file", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(P("config"));
    fs::create_directories(P("config/vexmora"));
    if (!c.before.empty()) WriteAll(conf, c.before);
    if (!c.arrange.empty()) {
      ASSERT_EQ(std::system(c.arrange.c_str()), 0);
    }
    const ShellResult r = Sh("timeout 20 " + ShellQuote(kCli) + " " + c.command);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.after) {
      EXPECT_EQ(ReadAll(conf), *c.after);
    }
  }

  // Two at once, twenty times: both pins are there each time.
  fs::remove_all(P("config"));
  for (int round = 0; round < 20; ++round) {
    fs::remove(conf);
    const ShellResult r =
        Sh("sh -c " +
           ShellQuote(ShellQuote(kCli) + " ports --assign 1 " + ShellQuote(tty1) + " >/dev/null & " +
                      ShellQuote(kCli) + " ports --assign 2 " + ShellQuote(tty2) + " >/dev/null & wait"));
    const std::string text = ReadAll(conf);
    ASSERT_NE(text.find("COM1=" + tty1 + "\n"), std::string::npos) << "round " << round << "\n"
                                                                   << text << r.err;
    ASSERT_NE(text.find("COM2=" + tty2 + "\n"), std::string::npos) << "round " << round << "\n"
                                                                   << text << r.err;
  }
}

// Numbers follow the sockets, not the order the kernel named the adapters in.
TEST_F(Ports, ASecondAdapterTakesTheNextNumberInSocketOrder) {
  if (!HasUmockdev()) GTEST_SKIP() << "umockdev-run is not installed";
  const ShellResult r = Mocked("two-adapters.umockdev", "ports");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Line(r.out, 1).find("/dev/ttyUSB1"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 1).find("1a86:7523"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 2).find("/dev/ttyUSB0"), std::string::npos) << r.out;
  EXPECT_NE(Line(r.out, 2).find("0403:6001"), std::string::npos) << r.out;
}

TEST(PortOrder, BuiltInPortsByNumberThenAdaptersBySocket) {
  auto port = [](const char* device, bool builtIn, const char* path) {
    DiscoveredPort p;
    p.device = device;
    p.builtIn = builtIn;
    p.physicalPath = path;
    return p;
  };
  std::vector<DiscoveredPort> ports = {
      port("/dev/ttyUSB0", false, "pci-0000:00:14.0-usb-0:10:1.0-port0"), port("/dev/ttyS10", true, ""),
      port("/dev/ttyACM0", false, "pci-0000:00:14.0-usb-0:9:1.0"),        port("/dev/ttyS2", true, ""),
      port("/dev/ttyUSB1", false, "pci-0000:00:14.0-usb-0:2:1.0-port0"),
  };
  SortDiscoveredPorts(ports);
  std::vector<std::string> order;
  for (const DiscoveredPort& p : ports) order.push_back(p.device);
  EXPECT_EQ(order, (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB1", "/dev/ttyACM0",
                                             "/dev/ttyUSB0"}));
}

// A terminal the user may not open: owned by root and the dialout group with
// mode 0660 (joining the group is the fix), or root's alone (crw------- root
// root: a udev rule giving the group access is). The tool and the window
// name the device and the fix.
TEST_F(Ports, AUserWithoutAccessIsToldTheDeviceAndTheFix) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node and dropping privileges needs root";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
  VexmoraSim sim;
  std::string error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  struct stat pty {};
  ASSERT_EQ(stat(sim.TerminalPath().c_str(), &pty), 0);
  const group* dialout = getgrnam("dialout");
  const std::string node = P("ttyVX0");
  const std::string rule = "SUBSYSTEM==\"tty\", KERNEL==\"ttyVX0\", GROUP=\"dialout\", MODE=\"0660\"";
  const struct {
    const char* name;
    gid_t group;
    mode_t mode;
    std::string fix;       // in the error message
    std::string portsFix;  // beside the port in `ports`
  } kCases[] = {
      {"the dialout group's", dialout ? dialout->gr_gid : 0, 0660,
       "add your user to the dialout group and log in again",
       "sudo usermod -aG dialout $USER, then log in again"},
      {"root's alone", 0, 0600,
       "only root may open it; a udev rule gives the dialout group access: " + rule +
           " in /etc/udev/rules.d/70-vexmora.rules, then join dialout",
       "only root may open it: echo '" + rule +
           "' | sudo tee /etc/udev/rules.d/70-vexmora.rules && sudo udevadm control --reload && sudo udevadm "
           "trigger; then sudo usermod -aG dialout $USER and log in again"},
  };
  fs::create_directories(P("config/vexmora"));
  WriteAll(P("config/vexmora/ports.conf"), "COM1=" + node + "\n");
  fs::permissions(P("config"), fs::perms::all, fs::perm_options::add);
  fs::permissions(P("config/vexmora"), fs::perms::all, fs::perm_options::add);
  // The build folder may be closed to other users: run copies from here.
  fs::copy_file(kCli, P("vexmora-cli"));
  const std::string window = std::string(VEXMORA_BINARY_DIR) + "/tests/test_device";
  ASSERT_TRUE(fs::exists(window));
  fs::copy_file(window, P("test_device"));
  const std::string nobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(node);
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | c.mode, pty.st_rdev), 0) << std::strerror(errno);
    ASSERT_EQ(chown(node.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(node.c_str(), c.mode), 0);

    ShellResult r = Sh(nobody + ShellQuote(P("vexmora-cli")) + " read");
    EXPECT_EQ(r.code, 3);
    // Debug builds trace to stderr first; the message is the last line.
    const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    EXPECT_EQ(last, "COM 1 (" + node + "): " + std::strerror(EACCES) + " \u2014 " + c.fix + "\n") << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;

    r = Sh(nobody + ShellQuote(P("vexmora-cli")) + " ports");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Line(r.out, 1).find(node), std::string::npos) << r.out;
    EXPECT_NE(Line(r.out, 1).find("no access"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fix: " + c.portsFix + "\n"), std::string::npos) << r.out;

    r = Sh(nobody + ShellQuote(P("test_device")) +
               " --gtest_filter=DeviceDialog.APortWeMayNotOpenGivesTheSystemsTextAndTheFix",
           "QT_QPA_PLATFORM=offscreen HOME=" + ShellQuote(dir.string()) +
               " VEXMORA_NO_ACCESS_PORT=" + ShellQuote(node) + " VEXMORA_NO_ACCESS_FIX=" + ShellQuote(c.fix));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
