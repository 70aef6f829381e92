// The image's own rules: which blocks count, the padding behind a one-block
// image, and the way in and out of the window's fixed store.
#include "model/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/ImageFile.h"
#include "io/Load.h"
#include "test_data.h"
#include "test_files.h"

namespace {

using edid::Bytes;
using edid::Image;

Bytes SampleBytes(const char* name) {
  const std::string raw = ReadAll(SamplePath(name));
  return Bytes(raw.begin(), raw.end());
}

// Any bytes are an image to read; only one to four whole blocks fit the
// store.
TEST(Image, StoreTakesOnlyOneToFourWholeBlocks) {
  struct Case {
    std::size_t size;
    const char* why;  // empty: taken
  };
  const Case cases[] = {
      {0, "0 bytes is not a whole number of 128-byte blocks"},
      {100, "100 bytes is not a whole number of 128-byte blocks"},
      {129, "129 bytes is not a whole number of 128-byte blocks"},
      {128, ""},
      {512, ""},
      {640, "5 blocks, more than the image holds (4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string why;
    const std::optional<Image> image = Image::ForStore(Bytes(c.size, 0x11), &why);
    EXPECT_EQ(image.has_value(), *c.why == 0);
    EXPECT_EQ(why, c.why);
    if (image) {
      EXPECT_EQ(image->Blocks(), c.size / 128);
    }
    const Image read(Bytes(c.size, 0x11));
    EXPECT_EQ(read.Size(), c.size);
    EXPECT_EQ(read.Blocks(), c.size / 128);
    EXPECT_EQ(read.Trailing(), c.size % 128);
    std::string fits;
    EXPECT_EQ(read.FitsStore(&fits), image.has_value());
    EXPECT_EQ(fits, c.why);
  }
}

// A dump longer than the store, ending in a short block: the reader's image
// keeps every byte and names only whole blocks; the store takes the first
// four and nothing past them.
TEST(Image, LongAndShortEndedImagesKeepTheirBytes) {
  Bytes bytes(6 * 128 + 40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 128 + 1);
  const Image image(bytes);
  EXPECT_EQ(image.bytes(), bytes);
  EXPECT_EQ(image.Blocks(), 6u);
  EXPECT_EQ(image.Trailing(), 40u);
  ASSERT_NE(image.Block(5), nullptr);
  EXPECT_EQ(image.Block(5)[0], 6);
  EXPECT_EQ(image.Block(6), nullptr);  // the short block is no block
  EXPECT_EQ(image.AsRead(), image);

  std::uint8_t store[Image::kStoreSize + 1];
  store[Image::kStoreSize] = 0xA5;
  image.ToStore(store);
  EXPECT_EQ(Bytes(store, store + Image::kStoreSize), Bytes(bytes.begin(), bytes.begin() + Image::kStoreSize));
  EXPECT_EQ(store[Image::kStoreSize], 0xA5);
}

// A read leaves a one-block image followed by 0xFF; that block is padding,
// and only while it is all 0xFF and the base block announces no extension.
TEST(Image, PaddingBehindAOneBlockImageIsNoBlock) {
  const Bytes one = SampleBytes("dell-u2412m.bin");
  ASSERT_EQ(one.size(), 128u);
  const Image image = *Image::ForStore(one);
  const Image read = image.AsRead();
  ASSERT_EQ(read.Blocks(), 2u);
  EXPECT_EQ(Bytes(read.bytes().begin() + 128, read.bytes().end()), Bytes(128, 0xFF));
  EXPECT_EQ(Image::FromStore(read.bytes().data(), 2), image);

  Bytes notPadding = read.bytes();
  notPadding[255] = 0x7F;  // a checksum there makes it a block
  EXPECT_EQ(Image::FromStore(notPadding.data(), 2).Blocks(), 2u);

  const Image two = *Image::ForStore(SampleBytes("dell-u2414h-badck.bin"));
  EXPECT_EQ(two.AsRead(), two);
  EXPECT_EQ(Image::FromStore(two.bytes().data(), 2), two);
}

// The window's image takes an image whole and gives back the blocks that
// count; the store behind them reads as erased, and the .edd header's
// length settings are the image's own, not the blocks'.
TEST(Image, WindowImageWrapsIt) {
  CEdidData data;
  data.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x5A));
  data.m_bVideoLenOverride = 1;
  data.m_nVideoLen = 7;
  const Image one = *Image::ForStore(SampleBytes("dell-u2412m.bin"));
  data.SetImage(one.AsRead());
  EXPECT_EQ(data.m_byBlockCount, 2);
  EXPECT_EQ(data.m_byHeader[0], 2);
  EXPECT_TRUE(data.IsValid());
  for (int i = 128; i < 512; ++i) ASSERT_EQ(data.GetByte(i), 0xFF) << i;
  EXPECT_EQ(data.GetImage(), one);
  EXPECT_EQ(data.m_bVideoLenOverride, 1);
  EXPECT_EQ(data.m_nVideoLen, 7);

  // An import starts a fresh header.
  edid::SetImageBytes(data, one);
  EXPECT_EQ(data.m_byBlockCount, 1);
  EXPECT_EQ(data.m_bVideoLenOverride, 0);
  EXPECT_EQ(data.m_nVideoLen, 0);
  EXPECT_EQ(data.GetImage(), one);

  // More blocks stored than the image holds are not read past the store.
  data.m_byBlockCount = 200;
  EXPECT_EQ(data.GetImage(), one);
}

}  // namespace
