// Whole-file helpers shared by the suites.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// The .edd text of a raw EDID: header, line end, hex pairs eight to a line.
inline std::string EddOf(const std::string& raw) {
  std::string s(16, '\0');
  s[0] = static_cast<char>(raw.size() / 128);
  s += "\r\n";
  char pair[3];
  for (size_t i = 0; i < raw.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(raw[i]));
    s += pair;
    if (i % 8 == 7) s += "\r\n";
  }
  return s;
}
