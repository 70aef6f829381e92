// Many EDIDs in one process: `vexmora-cli show --json` over every sample at
// once against edid-decode run once per file, the way collections were
// decoded before. Rounds alternate which goes first so both meet the same
// machine load. Prints EDIDs per second and the ratio of the medians;
// asserts nothing about time.
//   bench_cli_batch [VEXMORA_CLI] [FOLDER] [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// it did not start, or exited with a status above `worstOk`.
double TimeRun(const std::vector<std::string>& argv, int worstOk) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > worstOk) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : VEXMORA_CLI;
  const std::string folder = argc > 2 ? argv[2] : VEXMORA_SAMPLES;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".bin") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "bench_cli_batch: no .bin files in %s\n", folder.c_str());
    return 1;
  }
  std::vector<std::string> batch = {cli, "show", "--json"};
  batch.insert(batch.end(), files.begin(), files.end());
  // edid-decode's status tells of the EDID's faults, not of a failed run.
  const auto decodeAll = [&] {
    double total = 0;
    for (const std::string& f : files) {
      const double ms = TimeRun({"edid-decode", f}, 255);
      if (ms < 0) return -1.0;
      total += ms;
    }
    return total;
  };
  std::vector<double> batchMs, decodeMs;
  for (int i = 0; i < rounds + 1; ++i) {
    double a, b;
    if (i % 2) {
      b = decodeAll();
      a = TimeRun(batch, 0);
    } else {
      a = TimeRun(batch, 0);
      b = decodeAll();
    }
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "bench_cli_batch: %s\n",
                   a < 0 ? "vexmora-cli show --json failed" : "edid-decode failed");
      return 1;
    }
    if (i == 0) continue;  // the caches warm
    batchMs.push_back(a);
    decodeMs.push_back(b);
  }
  const double batch1 = Median(batchMs), decode1 = Median(decodeMs);
  const double n = static_cast<double>(files.size());
  std::printf("files: %zu (%s), rounds: %d\n", files.size(), folder.c_str(), rounds);
  std::printf("vexmora-cli show --json, one process: %.2f ms, %.0f EDIDs/s\n", batch1, n * 1000 / batch1);
  std::printf("edid-decode, one process per file:   %.2f ms, %.0f EDIDs/s\n", decode1, n * 1000 / decode1);
  std::printf("ratio (vexmora-cli / edid-decode): %.3f\n", batch1 / decode1);
  return 0;
}
