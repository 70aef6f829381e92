// Wall and CPU time of a two-block Read and Write against their pacing
// floor, with the simulated box in a process of its own on a pseudo-terminal.
// Prints ratios; asserts nothing.
//   bench_device_transfer [path/to/vexmora-sim] [runs]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "DeviceCommands.h"
#include "io/ImageFile.h"

// POSIX leaves this declaration to the program. The simulator inherits this environment as it
// stands before VEXMORA_COM1 is set.
extern char** environ;

namespace {

// A window that shows nothing: the measured time is the command's own.
class CQuietHost : public CDeviceHost {
 public:
  CString GetPortText() override { return "COM 1"; }
  int GetBaudValue() override { return 9600; }
  // Answers at once so that no command waits for a person. The mask drops icon and default-button
  // bits, so MB_YESNO | MB_ICONQUESTION still gets IDYES.
  int ShowMessage(LPCTSTR, LPCTSTR, UINT nType) override {
    return (nType & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  void ShowProgress(BOOL) override {}
  void SetProgressRange(short, short) override {}
  void SetProgressPos(int) override {}
  BOOL ExchangeData(BOOL) override { return TRUE; }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int) override {}
};

struct Sample {
  double wallMs, cpuMs;
};

// std::clock counts the processor time of this process alone, so the simulator's work stays out of
// cpuMs. The CPU readings enclose the wall readings.
template <class F>
Sample Measure(F&& command) {
  const std::clock_t cpu0 = std::clock();
  const auto wall0 = std::chrono::steady_clock::now();
  command();
  const auto wall1 = std::chrono::steady_clock::now();
  const std::clock_t cpu1 = std::clock();
  return {std::chrono::duration<double, std::milli>(wall1 - wall0).count(),
          1000.0 * static_cast<double>(cpu1 - cpu0) / CLOCKS_PER_SEC};
}

// A wall/floor of 1.0 means the command took no longer than its pacing; anything above it is
// overhead.
void Report(const char* name, double floorMs, const Sample& s) {
  std::printf("%-6s wall %8.1f ms  floor %6.0f ms  wall/floor %.4f  cpu %6.2f ms  cpu/wall %.4f\n", name,
              s.wallMs, floorMs, s.wallMs / floorMs, s.cpuMs, s.cpuMs / s.wallMs);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Without an argument the simulator is looked for one folder above the benchmark's own:
  // /b/bench/x gives /b/vexmora-sim.
  const std::string sim =
      argc > 1 ? argv[1]
               : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vexmora-sim").string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  // The process ID in the name keeps two benchmarks running at once from sharing a link.
  const std::string link =
      (fs::temp_directory_path() / ("vexmora-bench-" + std::to_string(getpid()))).string();

  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn wants a null-terminated array of non-const pointers; sim and link own the text and
  // outlive the call.
  char* const simArgs[] = {const_cast<char*>(sim.c_str()), const_cast<char*>("--link"),
                           const_cast<char*>(link.c_str()), nullptr};
  if (posix_spawn(&pid, sim.c_str(), &actions, nullptr, simArgs, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", sim.c_str());
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Waits for the simulator to make its link, at most 100 x 50 ms = 5 s.
  for (int i = 0; i < 100 && !fs::exists(link); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Replaces an inherited value, and comes before the first command uses the port.
  setenv("VEXMORA_COM1", link.c_str(), 1);

  CQuietHost host;
  CSerialPort port;
  CEdidData image;
  CDeviceCommands commands(host, port, image);
  // The floors come to 356 ms for a read and 2112 ms for a write.
  const double readFloor = 100 + 256 * 1, writeFloor = 1500 + 100 + 256 * 2;
  int failures = 0;
  Sample readSum{0, 0}, writeSum{0, 0};
  for (int i = 0; i < runs; ++i) {
    // Adds 1 for a result other than Done; the time still enters the mean.
    const Sample r = Measure([&] { failures += commands.ReadEdid() != CDeviceCommands::Done; });
    Report("read", readFloor, r);
    const Sample w = Measure([&] { failures += commands.WriteEdid() != CDeviceCommands::Done; });
    Report("write", writeFloor, w);
    readSum = {readSum.wallMs + r.wallMs, readSum.cpuMs + r.cpuMs};
    writeSum = {writeSum.wallMs + w.wallMs, writeSum.cpuMs + w.cpuMs};
  }
  std::printf("mean over %d runs of %d-block transfers:\n", runs, image.m_byBlockCount);
  Report("read", readFloor, {readSum.wallMs / runs, readSum.cpuMs / runs});
  Report("write", writeFloor, {writeSum.wallMs / runs, writeSum.cpuMs / runs});
  if (failures) std::printf("%d command(s) did not finish\n", failures);

  // The wait after the signal reaps the child, so no zombie is left.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // The exit status speaks of failed commands, not of slow ones.
  return failures ? 1 : 0;
}
