// The real monitor EDIDs kept in tests/data/edid/. A missing file or folder
// throws with its path, so the test fails saying what is missing instead of
// passing over an empty list or comparing against nothing.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

inline std::filesystem::path SamplePath(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(VEXMORA_SAMPLES) / name;
  if (!std::filesystem::is_regular_file(path))
    throw std::runtime_error("missing test data file " + path.string());
  return path;
}

// Every sample, sorted by name.
inline std::vector<std::filesystem::path> SampleFiles() {
  const std::filesystem::path dir = VEXMORA_SAMPLES;
  if (!std::filesystem::is_directory(dir))
    throw std::runtime_error("missing test data folder " + dir.string());
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  if (files.empty()) throw std::runtime_error("no .bin samples in " + dir.string());
  std::sort(files.begin(), files.end());
  return files;
}
