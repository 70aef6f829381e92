// The progress line on a real terminal: the tool runs on a pseudo-terminal
// against the simulated box, and every message after a transfer reaches the
// terminal whole, after the line was cleared.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "device_fixture.h"
#include "test_data.h"
#include "test_exec.h"
#include "test_folder.h"

namespace {

struct TerminalRun {
  int code = -1;
  std::string screen;  // everything the terminal received
};

// Runs vexmora-cli with its standard streams on a new pseudo-terminal and
// sends `typed` as the keyboard would.
TerminalRun OnTerminal(const std::vector<std::string>& args, const std::string& typed = "") {
  TerminalRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ExecCli(args);
  }
  if (pid < 0) return run;
  if (!typed.empty()) (void)!::write(master, typed.data(), typed.size());
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 60000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.screen.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ProgressLine : public DeviceTest {
 protected:
  TestFolder dir;
};

TEST_F(ProgressLine, AMessageAfterATransferIsShownWholeAfterTheLineIsCleared) {
  const std::string image = (dir / "u2414h.edd").string();
  ASSERT_TRUE(VexmoraSim::WriteEdd(image, Sample("dell-u2414h-badck.bin")));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"write", "--force", image}, CDeviceCommands::kWriteFinished},
      {{"read", "-o", (dir / "back.edd").string()}, CDeviceCommands::kReadFinished},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    const TerminalRun run = OnTerminal(c.args);
    EXPECT_EQ(0, run.code) << run.screen;
    // The bar was drawn, many times over, and is gone before the message.
    EXPECT_NE(run.screen.find("\r[####"), std::string::npos) << run.screen;
    const std::size_t message = run.screen.find(c.message);
    ASSERT_NE(message, std::string::npos)
        << run.screen.substr(run.screen.size() > 300 ? run.screen.size() - 300 : 0);
    EXPECT_EQ(run.screen.rfind("\r\033[K", message) + 4, message) << "the line is cleared right before it";
    EXPECT_EQ(run.screen.find("more bytes)"), std::string::npos);
  }
}

// The prompt for the next label comes after the unit's transfer: it is shown
// whole, on a line the bar no longer holds.
TEST_F(ProgressLine, ProducesPromptForTheNextLabelShowsAfterATransfer) {
  const std::string image = (dir / "unit.bin").string();
  std::filesystem::copy_file(SamplePath("asus-vp247.bin"), image);
  const TerminalRun run = OnTerminal(
      {"produce", "--scan", "--ledger", (dir / "ledger.sqlite3").string(), "--station", "line-1", image},
      "MON-1001\nq\n");
  EXPECT_EQ(0, run.code) << run.screen;
  const std::string prompt = "Scan the next unit's label (q to stop): ";
  const std::size_t first = run.screen.find(prompt);
  ASSERT_NE(first, std::string::npos) << run.screen;
  const std::size_t second = run.screen.find(prompt, first + prompt.size());
  ASSERT_NE(second, std::string::npos) << run.screen.substr(first);
  EXPECT_NE(run.screen.find("[####", first), std::string::npos) << "a bar between the prompts";
  EXPECT_LT(run.screen.find("[####", first), second);
  EXPECT_NE(run.screen.find("unit 1001 (MON-1001): ok"), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("more bytes)"), std::string::npos);
}

}  // namespace
