// What show and show --json print for every sample, checked in beside the
// samples, so a review sees each change of output. scripts/golden.sh writes
// them anew (VEXMORA_GOLDEN_WRITE=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "report/Json.h"
#include "report/Summary.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as stored, so samples and golden texts compare byte for byte; a
// file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EdidGolden, ShowAndShowJsonOfEverySample) {
  const fs::path dir = fs::path(VEXMORA_SAMPLES).parent_path() / "golden";
  // Only the variable's presence counts: even a value of 0 switches to writing.
  const bool write = std::getenv("VEXMORA_GOLDEN_WRITE") != nullptr;
  if (write) fs::create_directories(dir);
  int compared = 0;
  for (const fs::path& sample : SampleFiles()) {
    const std::string raw = ReadText(sample);
    const edid::Bytes bytes(raw.begin(), raw.end());
    const std::string name = sample.filename().string();
    // A sample x.bin pairs with x.show.txt and x.json, while the JSON text itself is given the
    // full name x.bin.
    const std::pair<fs::path, std::string> outputs[] = {
        {dir / (sample.stem().string() + ".show.txt"), edid::Summarize(bytes)},
        {dir / (sample.stem().string() + ".json"), edid::ShowJson(name, "raw binary", bytes)},
    };
    for (const auto& [path, text] : outputs) {
      SCOPED_TRACE(path.filename().string());
      if (write) {
        std::ofstream(path, std::ios::binary) << text;
        continue;
      }
      // A missing file ends the whole test here, whereas a mismatch below is recorded and the loop
      // goes on.
      ASSERT_TRUE(fs::exists(path)) << "no golden output; scripts/golden.sh writes it";
      EXPECT_EQ(ReadText(path), text) << "the output changed; scripts/golden.sh writes it anew";
      ++compared;
    }
  }
  // Writing leaves compared at 0, which the count below would reject.
  if (write) return;
  EXPECT_EQ(compared, 2 * static_cast<int>(SampleFiles().size()));
}

}  // namespace
