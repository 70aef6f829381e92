// What Load File takes by content, beyond the .edd reader.
#include "io/Load.h"

#include <gtest/gtest.h>

#include <string>

#include "edid_decode.h"
#include "test_data.h"
#include "test_files.h"

namespace {

// edid-decode's text, as public collections share EDIDs: the dump is the
// image, the decode after it (full of numbers) is not.
TEST(LoadFile, TakesEdidDecodeTextByItsHexDump) {
  for (const char* sample : {"dell-u2412m.bin", "dell-u2414h-badck.bin"}) {
    SCOPED_TRACE(sample);
    const std::string bin = ReadAll(SamplePath(sample));
    const std::string text = RunEdidDecode("'" + SamplePath(sample).string() + "'");
    ASSERT_NE(text.find("Block 0, Base EDID:"), std::string::npos) << text.substr(0, 200);
    CEdidData image;
    ASSERT_TRUE(edid::ImportImageContent(text, image));
    EXPECT_EQ(image.m_byBlockCount, bin.size() / 128);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.m_byData), bin.size()), bin);
  }
}

}  // namespace
