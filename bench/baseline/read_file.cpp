// The least a program can do with an EDID file: read it and print it. The
// yardstick of bench_cli_startup.
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  std::cout << in.rdbuf();
  return std::cout ? 0 : 1;
}
