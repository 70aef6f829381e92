/*
 * Checks how CEdidData turns bytes into text and back, and how its block count and extension count
 * relate. The text tests write a byte, convert it and compare both the result and what was left
 * untouched. The last test starts from a fresh image and follows the count as it is set.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "io/ImageFile.h"

namespace {

// A character that is no hex digit counts as 0, and a single character is the low digit. Texts of
// more than two characters leave the byte alone, though the nibble getters still read the first
// two: "1A2" gives 1 and 10.
struct TextCase {
  const char* text;
  int stored;  // -1: the byte keeps its old value
  int high;
  int low;
};

// Typed texts: what SetByteFromText stores and how the nibbles split.
const TextCase kTextCases[] = {
    {"1A", 0x1A, 1, 10}, {"1a", 0x1A, 1, 10}, {"FF", 0xFF, 15, 15}, {"7", 7, 0, 7},
    {"", 0, 0, 0},       {"g", 0, 0, 0},      {"g5", 5, 0, 5},      {"5g", 0x50, 5, 0},
    {"1A2", -1, 1, 10},  {"ABC", -1, 10, 11}, {"  ", 0, 0, 0},      {"f", 15, 0, 15},
};

TEST(EdidCodec, TextToByteAndNibbles) {
  CEdidData image;
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.text);
    // A value that no text in the table produces, so a byte left alone differs from one set to 0.
    image.SetByte(300, 0x5A);
    EXPECT_EQ(image.SetByteFromText(300, c.text), TRUE);
    EXPECT_EQ(image.GetByte(300), c.stored < 0 ? 0x5A : c.stored);
    EXPECT_EQ(image.GetHighNibble(c.text), c.high);
    EXPECT_EQ(image.GetLowNibble(c.text), c.low);
    if (std::strlen(c.text) <= 2) {
      EXPECT_EQ(c.high * 16 + c.low, image.GetByte(300));
    }
  }
}

TEST(EdidCodec, EveryByteFormatsLowercaseAndParsesBack) {
  CEdidData image;
  for (int v = 0; v < 256; ++v) {
    image.SetByte(511, static_cast<BYTE>(v));
    CString text;
    EXPECT_EQ(image.FormatByte(511, text), TRUE);
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02x", v);
    ASSERT_EQ(text, expected);
    CString upper = text;
    upper.MakeUpper();
    // The complement differs from v in every bit, so a parse that stores nothing cannot pass.
    image.SetByte(0, static_cast<BYTE>(~v));
    image.SetByteFromText(0, upper);
    ASSERT_EQ(image.GetByte(0), v) << upper.str();
  }
}

TEST(EdidCodec, ByteToTextByBase) {
  CEdidData image;
  struct {
    BYTE value;
    int base;
    const char* written;
    int result;
  } cases[] = {
      {0x0A, 16, "0a", 0}, {0xFF, 16, "ff", 0}, {7, 10, "7", 1},     {42, 10, "42", 2},
      {200, 10, "200", 3}, {0, 10, "0", 1},     {100, 10, "100", 3}, {9, 8, "", 0},
  };
  for (const auto& c : cases) {
    // The longest result has three digits, so one '#' always remains to show that no terminator
    // was written: 200 leaves "200#".
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(image.ByteToText(c.value, buf, c.base), c.result);
    const size_t n = std::strlen(c.written);
    EXPECT_EQ(std::string(buf, n), c.written);
    EXPECT_EQ(buf[n], '#') << "wrote past its digits (no string end either)";
  }
}

TEST(EdidCodec, ValueParsersAndPower) {
  CEdidData image;
  // 8 * 16 + 0 = 128: the count fixes the place values, unlike SetByteFromText, where "7" stores
  // 7.
  EXPECT_EQ(image.StringToValue(2, "8", 16), 128);  // missing second character is a non-digit
  EXPECT_EQ(image.StringToValue(2, "1A", 16), 26);
  EXPECT_EQ(image.StringToValue(1, "1A", 16), 1);
  EXPECT_EQ(image.StringToValue(2, "", 16), 0);
  EXPECT_EQ(image.TextToValue(2, "42", 10), 42);
  EXPECT_EQ(image.TextToValue(3, "255", 10), 255);
  EXPECT_EQ(image.TextToValue(2, "ff", 16), 255);
  EXPECT_EQ(image.TextToValue(2, "ff", 8), 0);
  EXPECT_EQ(image.Power(0, 16), 1);
  EXPECT_EQ(image.Power(2, 16), 256);
  EXPECT_EQ(image.Power(5, 1), 1);
  // Exponents of 0 and below give 1.
  EXPECT_EQ(image.Power(-3, 10), 1);
  EXPECT_EQ(image.Power(3, 10), 1000);
}

TEST(EdidData, FreshImageAndBlockCount) {
  CEdidData image;
  // No blocks yet, and extensions are blocks less one: 0 - 1.
  EXPECT_EQ(image.GetExtensionCount(), -1);
  EXPECT_EQ(image.IsValid(), FALSE);
  EXPECT_EQ(image.m_byBlockCount, 0);
  for (BYTE b : image.m_byHeader) EXPECT_EQ(b, 0);
  EXPECT_EQ(image.m_bVideoLenOverride | image.m_bAudioLenOverride, 0);

  EXPECT_EQ(image.SetExtensionCount(1), TRUE);
  EXPECT_EQ(image.m_byBlockCount, 2);
  EXPECT_EQ(image.m_byHeader[0], 2);
  EXPECT_EQ(image.GetExtensionCount(), 1);
  image.SetExtensionCount(0);
  EXPECT_EQ(image.m_byBlockCount, 1);
  EXPECT_EQ(image.m_byHeader[0], 1);
  EXPECT_EQ(image.IsValid(), FALSE);  // the count alone does not make an image valid
}

}  // namespace
