// What Load File takes by content, beyond the .edd reader.
#include "io/Load.h"

#include <gtest/gtest.h>

#include <string>

#include "edid_decode.h"
#include "io/Import.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"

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
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetStore().data()), bin.size()), bin);
  }
}

// An .edd file whose line ends became LF on the way (a checkout, an
// editor) is still an .edd file, to the window and to the tool alike.
TEST(LoadFile, TakesAnEddFileWithLfLineEnds) {
  TestFolder dir;
  const std::string bin = ReadAll(SamplePath("dell-u2414h-badck.bin"));
  edid::ImportResult saved;
  saved.image = edid::Image(edid::Bytes(bin.begin(), bin.end()));
  std::string error;
  const std::string crlf = (dir / "crlf.edd").string(), lf = (dir / "lf.edd").string();
  ASSERT_TRUE(edid::SaveEddFile(crlf, saved, error)) << error;
  std::string text = ReadAll(crlf);
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  ASSERT_EQ(text.size(), 16 + 1 + 2 * 16 * 17u);
  WriteAll(lf, text);

  CEdidData image;
  EXPECT_EQ(edid::LoadImageFile(lf, image, error), edid::LoadKind::Edd) << error;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetStore().data()), bin.size()), bin);
  edid::ImportResult read;
  ASSERT_TRUE(edid::ReadEdidFile(lf, edid::kMaxReadBlocks, read, error)) << error;
  EXPECT_EQ(read.format, edid::EdidFormat::Edd);
  EXPECT_EQ(read.image.bytes(), saved.image.bytes());
}

}  // namespace
