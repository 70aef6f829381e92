// Feeds arbitrary bytes to the .edd reader. Whatever the input, the image
// stays within its buffer and its block count, and a file that loads saves
// and loads back to the same image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "io/ImageFile.h"

namespace {

// Inputs go through files in a memory file system: a folder the runner names
// (and removes afterwards), else /dev/shm; unique per process.
std::string ShmPath(const char* what) {
  static const unsigned long id = std::random_device{}();
  const char* dir = std::getenv("EDD_FUZZ_DIR");
  return std::string(dir ? dir : "/dev/shm") + "/edd-fuzz-" + std::to_string(id) + "-" + what;
}

const std::string& InputPath() {
  static const std::string path = ShmPath("in.edd");
  return path;
}

const std::string& OutputPath() {
  static const std::string path = ShmPath("out.edd");
  return path;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  CEdidData image;
  image.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x5A));
  const BOOL loaded = image.LoadFile(CString(InputPath()));
  Check(image.m_byBlockCount <= CEdidData::kMaxBlocks, "block count within the buffer");
  Check(image.m_byBlockCount == image.m_byHeader[0], "block count mirrors header byte 0");
  Check(image.m_bValid == loaded, "valid flag matches the result");
  Check(image.m_nVideoLen < 16 && image.m_nAudioLen < 16, "stored lengths are nibbles");
  if (!loaded) return 0;

  Check(image.SaveFile(CString(OutputPath())) == TRUE, "a loaded image saves");
  CEdidData again;
  Check(again.LoadFile(CString(OutputPath())) == TRUE, "a saved image loads");
  Check(again.m_byBlockCount == image.m_byBlockCount, "same block count after a round trip");
  Check(std::memcmp(again.m_byHeader, image.m_byHeader, sizeof image.m_byHeader) == 0,
        "same header after a round trip");
  Check(std::memcmp(again.GetStore().data(), image.GetStore().data(), image.m_byBlockCount * 128u) == 0,
        "same data after a round trip");
  return 0;
}
