// Start-up of the window: `Vexmora` against a bare Qt dialog process
// (bench/baseline/bare_dialog.cpp: one line of text, and with --empty none),
// in pairs with the order alternating, on an X server of the benchmark's own
// (Xvfb). For each run: the time from spawning the program to the map of its
// first window (MapNotify on the root), and its peak memory (maximum resident
// set) once it has had a moment to paint. Prints the medians and the medians
// of the pairs' ratios; asserts nothing.
//   bench_window_startup [VEXMORA] [BARE_DIALOG] [PAIRS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// An X server for the benchmark alone, so no other client maps windows on it.
struct Xvfb {
  pid_t pid = -1;
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    if (pid < 0) return false;
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct Run {
  double mapMs = -1;
  double peakMiB = -1;
};

// Waits up to timeoutMs for a window to be mapped on the root; true when one was.
bool WaitForMap(xcb_connection_t* x, int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      std::free(event);
      if (mapped) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || xcb_connection_has_error(x)) return false;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

Run Measure(xcb_connection_t* x, const std::vector<std::string>& program) {
  Run run;
  const auto start = Clock::now();
  const pid_t pid = Spawn(program);
  if (pid < 0) return run;
  if (WaitForMap(x, 20000)) {
    run.mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Its first paint follows the map.
    usleep(300 * 1000);
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (run.mapMs >= 0) run.peakMiB = usage.ru_maxrss / 1024.0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string window = argc > 1 ? argv[1] : VEXMORA_WINDOW;
  const std::string bare = argc > 2 ? argv[2] : BENCH_BARE_DIALOG;
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;

  Xvfb server;
  if (!server.Start()) {
    std::fprintf(stderr, "bench_window_startup: Xvfb did not start (scripts/setup.sh installs it)\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "bench_window_startup: cannot connect to %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, xcb_setup_roots_iterator(xcb_get_setup(x)).data->root, XCB_CW_EVENT_MASK,
                               &mask);
  xcb_flush(x);

  struct Yardstick {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> ms, mib, timeRatios, memoryRatios;
  };
  std::vector<Yardstick> yardsticks = {{"bare dialog, one label", {bare}, {}, {}, {}, {}},
                                       {"bare dialog, empty", {bare, "--empty"}, {}, {}, {}, {}}};
  // An unmeasured run of each brings them and their libraries into the cache.
  std::vector<std::vector<std::string>> all = {{window}};
  for (const Yardstick& y : yardsticks) all.push_back(y.argv);
  for (const std::vector<std::string>& program : all) {
    if (Measure(x, program).mapMs < 0) {
      std::fprintf(stderr, "bench_window_startup: %s showed no window\n", program[0].c_str());
      return 1;
    }
  }
  std::vector<double> windowMs, windowMiB;
  for (int i = 0; i < pairs; ++i) {
    for (Yardstick& y : yardsticks) {
      Run a, b;
      if (i % 2) {
        b = Measure(x, y.argv);
        a = Measure(x, {window});
      } else {
        a = Measure(x, {window});
        b = Measure(x, y.argv);
      }
      if (a.mapMs < 0 || b.mapMs < 0) {
        std::fprintf(stderr, "bench_window_startup: a run showed no window\n");
        return 1;
      }
      windowMs.push_back(a.mapMs);
      windowMiB.push_back(a.peakMiB);
      y.ms.push_back(b.mapMs);
      y.mib.push_back(b.peakMiB);
      y.timeRatios.push_back(a.mapMs / b.mapMs);
      y.memoryRatios.push_back(a.peakMiB / b.peakMiB);
    }
  }
  xcb_disconnect(x);
  std::printf("%d paired runs on Xvfb\n", pairs);
  std::printf("%-24s time to map median %7.2f ms   peak memory median %6.1f MiB\n", "Vexmora",
              Median(windowMs), Median(windowMiB));
  for (const Yardstick& y : yardsticks) {
    std::printf("%-24s time to map median %7.2f ms   peak memory median %6.1f MiB\n", y.name, Median(y.ms),
                Median(y.mib));
    std::printf("  Vexmora against it (median of the pairs' ratios): time to map %.3f   peak memory %.3f\n",
                Median(y.timeRatios), Median(y.memoryRatios));
  }
  return 0;
}
