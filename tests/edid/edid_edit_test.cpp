// Audio edits on random CEA blocks: whatever the layout, a change either is
// refused with the image untouched or leaves a block whose data blocks end at
// its descriptor offset and whose timings are all still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "edit/Edit.h"
#include "test_edits.h"

namespace {

using edid::Bytes;

// Data blocks, descriptors, and the bytes each CEA layout keeps.
struct Layout {
  bool readable = true;
  std::vector<std::vector<std::uint8_t>> dataBlocks;
  std::vector<std::vector<std::uint8_t>> timings;
};

Layout Read(const std::uint8_t* b) {
  Layout l;
  const int offset = b[2];
  if (offset == 0) return l;
  if (offset < 4) return {false, {}, {}};
  for (int pos = 4; pos < offset;) {
    const int end = pos + 1 + (b[pos] & 0x1F);
    if (end > offset) return {false, {}, {}};
    l.dataBlocks.emplace_back(b + pos, b + end);
    pos = end;
  }
  for (int at = offset; at + 18 <= 127 && (b[at] || b[at + 1]); at += 18)
    l.timings.emplace_back(b + at, b + at + 18);
  return l;
}

bool AboutAudio(const std::vector<std::uint8_t>& db) {
  const int tag = db[0] >> 5;
  return tag == 1 || tag == 4 || (tag == 7 && db.size() > 1 && db[1] >= 0x11 && db[1] <= 0x14);
}

// A CEA block of random data blocks (audio among them now and then) and
// descriptors, its offset sometimes wrong.
std::vector<std::uint8_t> RandomCea(std::mt19937& rng) {
  std::vector<std::uint8_t> b(128, 0);
  b[0] = 0x02;
  b[1] = 3;
  b[3] = static_cast<std::uint8_t>(rng());
  int pos = 4;
  const int blocks = static_cast<int>(rng() % 8);
  for (int i = 0; i < blocks; ++i) {
    const int length = static_cast<int>(rng() % 12);
    if (pos + 1 + length > 127) break;
    b[pos] = static_cast<std::uint8_t>(((rng() % 8) << 5) | length);
    for (int k = 1; k <= length; ++k) b[pos + k] = static_cast<std::uint8_t>(rng());
    pos += 1 + length;
  }
  b[2] = static_cast<std::uint8_t>(rng() % 10 == 0 ? rng() % 128 : pos);
  for (int at = pos; at + 18 <= 127 && rng() % 3; at += 18)
    for (int k = 0; k < 18; ++k) b[at + k] = static_cast<std::uint8_t>(rng() | (k < 2 ? 1 : 0));
  return b;
}

TEST(EdidEdit, AudioOnRandomCeaBlocks) {
  std::mt19937 rng(1234);
  int changed = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes image(128, 0);
    image[126] = 1;
    const std::vector<std::uint8_t> cea = RandomCea(rng);
    image.insert(image.end(), cea.begin(), cea.end());
    const Layout before = Read(&image[128]);
    const bool on = rng() % 2;

    Bytes edited = image;
    edid::EdidEdits edits;
    edits.audio = on;
    std::string error;
    if (!ApplyEditsTo(edited, edits, error)) {
      ++refused;
      EXPECT_EQ(edited, image);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++changed;
    ASSERT_EQ(edited.size(), 256u);
    const Layout after = Read(&edited[128]);
    ASSERT_TRUE(after.readable || !before.readable) << "round " << round;
    EXPECT_EQ((edited[131] & 0x40) != 0, on) << "round " << round;
    if (!before.readable) {
      EXPECT_TRUE(on) << "round " << round;  // only the flag changed
      continue;
    }
    EXPECT_EQ(after.timings, before.timings) << "round " << round;
    const auto isAudioBlock = [](auto& db) { return (db[0] >> 5) == 1; };
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& db : before.dataBlocks)
      if (on || !AboutAudio(db)) expected.push_back(db);
    std::vector<std::vector<std::uint8_t>> got = after.dataBlocks;
    if (on && std::none_of(before.dataBlocks.begin(), before.dataBlocks.end(), isAudioBlock)) {
      const auto added = std::find(got.begin(), got.end(), std::vector<std::uint8_t>{0x23, 0x09, 0x07, 0x07});
      ASSERT_NE(added, got.end()) << "round " << round;
      got.erase(added);
    }
    EXPECT_EQ(got, expected) << "round " << round;
    unsigned sum = 0;
    for (std::size_t i = 128; i < 256; ++i) sum += edited[i];
    EXPECT_EQ(sum % 256, 0u);
  }
  EXPECT_GT(changed, 1000);
  EXPECT_GT(refused, 10);
}

}  // namespace
