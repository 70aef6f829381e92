// Turns a forked child into the built vexmora-cli with the given arguments.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

[[noreturn]] inline void ExecCli(const std::vector<std::string>& args) {
  const std::string program = VEXMORA_BINARY_DIR "/vexmora-cli";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}
