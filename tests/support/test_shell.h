// Runs a command line under bash with the built programs first on PATH, and
// keeps its exit code, stdout and stderr.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.h"

struct ShellResult {
  int code;
  std::string out, err;
};

// The text as one word for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline ShellResult RunShell(const std::string& command) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vexmora-shell-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "out").string(), err = (dir / "err").string(),
                    script = (dir / "cmd").string();
  WriteAll(script, "PATH='" VEXMORA_BINARY_DIR "':\"$PATH\"\n" + command + "\n");
  const int status = std::system(("bash '" + script + "' >'" + out + "' 2>'" + err + "'").c_str());
  ShellResult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(out), ReadAll(err)};
  fs::remove_all(dir);
  return r;
}
