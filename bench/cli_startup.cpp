// Start-up cost of vexmora-cli: `vexmora-cli show FILE` against
// `edid-decode FILE` (and against a program that only reads and prints the
// file), run in pairs with the order alternating so both meet the same
// machine load. Prints the medians, the median of the pairs' ratios and the
// libraries each program loads; asserts nothing about time.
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

// Runs argv (looked up on PATH) with its standard output into outFd, or
// discarded when outFd is negative; the exit status, -1 when it did not start.
int Run(const std::vector<std::string>& argv, char** env, int outFd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wall time of one run in milliseconds; negative when it did not exit 0.
double TimeRun(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const int status = Run(argv, environ, -1);
  const auto end = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

// The shared libraries the loader maps for a program, as ldd lists them.
std::string LoadedLibraries(const std::string& program) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::string trace = "LD_TRACE_LOADED_OBJECTS=1";
  env.push_back(trace.data());
  env.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return "?";
  const int status = Run({program}, env.data(), fds[1]);
  close(fds[1]);
  std::string text, names;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (status != 0) return "?";
  int count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const std::string name = line.substr(first, line.find_first_of(" \t", first) - first);
    if (name.rfind("linux-vdso", 0) == 0) continue;
    if (!names.empty()) names += ' ';
    names += name.substr(name.rfind('/') + 1);
    ++count;
  }
  return std::to_string(count) + ": " + names;
}

struct Yardstick {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms, ratios;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : VEXMORA_CLI;
  const std::string file = argc > 2 ? argv[2] : VEXMORA_SAMPLE;
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
  const std::vector<std::string> show = {cli, "show", file};
  std::vector<Yardstick> yardsticks = {{"edid-decode FILE", {"edid-decode", file}, {}, {}},
                                       {"read and print", {BENCH_READ_FILE, file}, {}, {}}};

  // A few unmeasured runs bring the programs and their libraries into the cache.
  for (int i = 0; i < 3; ++i) {
    for (const Yardstick& y : yardsticks) {
      if (TimeRun(show) < 0 || TimeRun(y.argv) < 0) {
        std::fprintf(stderr, "bench_cli_startup: %s show %s or %s failed (is edid-decode installed?)\n",
                     cli.c_str(), file.c_str(), y.argv[0].c_str());
        return 1;
      }
    }
  }
  std::vector<double> showMs;
  for (int i = 0; i < pairs; ++i) {
    for (Yardstick& y : yardsticks) {
      double a, b;
      if (i % 2) {
        b = TimeRun(y.argv);
        a = TimeRun(show);
      } else {
        a = TimeRun(show);
        b = TimeRun(y.argv);
      }
      if (a < 0 || b < 0) {
        std::fprintf(stderr, "bench_cli_startup: a run failed\n");
        return 1;
      }
      showMs.push_back(a);
      y.ms.push_back(b);
      y.ratios.push_back(a / b);
    }
  }
  std::printf("%d paired runs on %s\n", pairs, file.c_str());
  std::printf("vexmora-cli show FILE  median %7.3f ms\n", Median(showMs));
  for (const Yardstick& y : yardsticks)
    std::printf("%-22s median %7.3f ms   show/%s %.3f (median of the pairs' ratios)\n", y.name, Median(y.ms),
                y.name, Median(y.ratios));
  std::printf("libraries loaded by vexmora-cli, %s\n", LoadedLibraries(cli).c_str());
  std::printf("libraries loaded by edid-decode, %s\n", LoadedLibraries("edid-decode").c_str());
  return 0;
}
