#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/ImageFile.h"
#include "test_data.h"

namespace fs = std::filesystem;

namespace {

// Every real monitor EDID goes through a save and a load unchanged.
TEST(EdidSamples, SaveThenLoadKeepsEveryByte) {
  const fs::path tmp = fs::temp_directory_path() / "edd-samples.edd";
  int tested = 0;
  for (const fs::path& path : SampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(raw.size(), 128u);
    const int blocks = std::min<int>(static_cast<int>(raw.size() / 128), CEdidData::kMaxBlocks);

    CEdidData source;
    source.SetStore(edid::Bytes(raw.data(), raw.data() + static_cast<size_t>(blocks) * 128));
    source.SetExtensionCount(blocks - 1);
    ASSERT_EQ(source.SaveFile(CString(tmp.string())), TRUE);
    EXPECT_EQ(fs::file_size(tmp), 18u + 288u * static_cast<unsigned>(blocks));

    CEdidData loaded;
    ASSERT_EQ(loaded.LoadFile(CString(tmp.string())), TRUE);
    EXPECT_EQ(loaded.m_byBlockCount, blocks);
    EXPECT_EQ(0, std::memcmp(loaded.GetStore().data(), raw.data(), static_cast<size_t>(blocks) * 128));
    ++tested;
  }
  fs::remove(tmp);
  EXPECT_GT(tested, 50) << "the sample folder is missing or nearly empty";
}

}  // namespace
