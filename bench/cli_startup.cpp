// Start-up cost of vexmora-cli: `vexmora-cli show FILE` against a program that
// only reads and prints the file, run in pairs (the order alternating) so
// both meet the same machine load. Prints the medians and the median of the
// pairs' ratios; asserts nothing about time.
//   bench_cli_startup [VEXMORA_CLI] [FILE] [PAIRS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall time of one run in milliseconds, its output discarded; negative when
// the program did not start or did not exit 0.
double TimeRun(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : VEXMORA_CLI;
  const std::string file = argc > 2 ? argv[2] : VEXMORA_SAMPLE;
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
  const std::vector<std::string> show = {cli, "show", file};
  const std::vector<std::string> baseline = {BENCH_READ_FILE, file};

  // A few unmeasured runs bring both programs and their libraries into the cache.
  for (int i = 0; i < 3; ++i) {
    if (TimeRun(show) < 0 || TimeRun(baseline) < 0) {
      std::fprintf(stderr, "bench_cli_startup: %s show %s or %s failed\n", cli.c_str(), file.c_str(),
                   BENCH_READ_FILE);
      return 1;
    }
  }
  std::vector<double> showMs, baselineMs, ratios;
  for (int i = 0; i < pairs; ++i) {
    double a, b;
    if (i % 2) {
      b = TimeRun(baseline);
      a = TimeRun(show);
    } else {
      a = TimeRun(show);
      b = TimeRun(baseline);
    }
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "bench_cli_startup: a run failed\n");
      return 1;
    }
    showMs.push_back(a);
    baselineMs.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf("%d paired runs on %s\n", pairs, file.c_str());
  std::printf("vexmora-cli show  median %7.3f ms\n", Median(showMs));
  std::printf("read and print    median %7.3f ms\n", Median(baselineMs));
  std::printf("start-up ratio (median of the pairs' ratios) %.3f\n", Median(ratios));
  return 0;
}
