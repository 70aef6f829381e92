// VIC edits on random CEA blocks: the blocks that name VICs by their place in
// the list (the YCbCr 4:2:0 capability map, the HDMI 3D mask) still name the
// same VICs afterwards, every other data block stays as it was, and a
// refusal leaves the image untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "edit/Edit.h"
#include "test_data.h"
#include "test_edits.h"
#include "timings/Modes.h"

namespace {

using edid::Bytes;
using Block = std::vector<std::uint8_t>;

int Vic(std::uint8_t code) { return code >= 129 && code <= 192 ? code - 128 : code; }

struct Cea {
  std::vector<Block> dataBlocks;
  std::vector<int> vics;  // the video data blocks' VICs in order
};

Cea Read(const std::uint8_t* b) {
  Cea c;
  for (int pos = 4; pos < b[2];) {
    const int end = pos + 1 + (b[pos] & 0x1F);
    c.dataBlocks.emplace_back(b + pos, b + end);
    if (b[pos] >> 5 == 2)
      for (int i = pos + 1; i < end; ++i) c.vics.push_back(Vic(b[i]));
    pos = end;
  }
  return c;
}

// The VICs a capability map (extended tag 0x0F) flags, and those the HDMI
// block's 3D mask flags (this generator's layout: no latencies, no HDMI
// VICs, 3D_Multi_present 2).
std::multiset<int> Flagged(const Cea& c) {
  std::multiset<int> flagged;
  for (const Block& db : c.dataBlocks) {
    if (db[0] >> 5 == 7 && db.size() > 2 && db[1] == 0x0F)
      for (std::size_t i = 0; i < c.vics.size() && 2 + i / 8 < db.size(); ++i)
        if (db[2 + i / 8] >> (i % 8) & 1) flagged.insert(1000 + c.vics[i]);
    if (db[0] >> 5 == 3 && db.size() >= 15 && db[1] == 0x03 && db[2] == 0x0C) {
      const int mask = db[13] << 8 | db[14];
      for (std::size_t i = 0; i < 16 && i < c.vics.size(); ++i)
        if (mask >> i & 1) flagged.insert(2000 + c.vics[i]);
    }
  }
  return flagged;
}

bool Other(const Block& db) {
  const int tag = db[0] >> 5;
  return tag != 2 && !(tag == 7 && db.size() > 1 && db[1] == 0x0F) && tag != 3;
}

Block RandomCea(std::mt19937& rng) {
  const auto& table = edid::VicTable();
  Block b(128, 0);
  b[0] = 0x02;
  b[1] = 3;
  int pos = 4;
  const int n = 1 + static_cast<int>(rng() % 24);
  b[pos++] = static_cast<std::uint8_t>(0x40 | n);
  for (int i = 0; i < n; ++i) {
    const int vic = table[rng() % table.size()].vic;
    b[pos++] = static_cast<std::uint8_t>(vic <= 64 && rng() % 4 == 0 ? vic | 0x80 : vic);
  }
  if (rng() % 2) {  // capability map
    const int bytes = (n + 7) / 8;
    b[pos++] = static_cast<std::uint8_t>(0xE0 | (1 + bytes));
    b[pos++] = 0x0F;
    for (int k = 0; k < bytes; ++k) b[pos++] = static_cast<std::uint8_t>(rng());
  }
  if (rng() % 2) {  // HDMI block with a 3D mask
    const std::uint8_t hdmi[] = {0x6E,
                                 0x03,
                                 0x0C,
                                 0x00,
                                 0x10,
                                 0x00,
                                 0x00,
                                 0x3C,
                                 0x20,
                                 0xC0,
                                 0x04,
                                 static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng())};
    pos = static_cast<int>(std::copy(std::begin(hdmi), std::end(hdmi), b.begin() + pos) - b.begin());
  }
  if (rng() % 2) {  // a block no VIC edit concerns
    b[pos++] = 0xA3;
    for (int k = 0; k < 3; ++k) b[pos++] = static_cast<std::uint8_t>(rng());
  }
  b[2] = static_cast<std::uint8_t>(pos);
  return b;
}

TEST(EdidListEdit, VicEditsKeepWhatNamesVicsByPlace) {
  std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
  Bytes base((std::istreambuf_iterator<char>(in)), {});
  base.resize(128);
  base[126] = 1;
  std::mt19937 rng(22);
  int changed = 0, refused = 0;
  for (int round = 0; round < 2000; ++round) {
    Bytes image = base;
    const Block cea = RandomCea(rng);
    image.insert(image.end(), cea.begin(), cea.end());
    const Cea before = Read(&image[128]);
    edid::EdidEdits edits;
    int removed = before.vics[rng() % before.vics.size()];
    if (rng() % 2) {
      edits.removeVics.push_back(removed);
    } else {
      edits.maxMode = edid::ModeName{1920, 1080, 60, false, {}};
      edits.preferred = edid::FindDmt(1920, 1080, 60, false)->ToTiming();  // the sample's DTD 1 is 1920x1200
      removed = -1;
    }
    const auto gone = [&](int vic) {
      if (vic == removed) return true;
      const edid::VideoMode* m = edid::FindVic(vic);
      return removed < 0 && (m->hActive > 1920 || m->vActive > 1080 || m->RefreshHz() > 60.5);
    };
    Bytes edited = image;
    std::string error;
    SCOPED_TRACE("round " + std::to_string(round));
    if (!ApplyEditsTo(edited, edits, error)) {
      ++refused;
      EXPECT_EQ(edited, image);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++changed;
    const Cea after = Read(&edited[128]);
    std::vector<int> kept;
    std::copy_if(before.vics.begin(), before.vics.end(), std::back_inserter(kept),
                 [&](int v) { return !gone(v); });
    EXPECT_EQ(after.vics, kept);
    std::multiset<int> flagged;
    for (int f : Flagged(before)) {
      const int place = f % 1000;
      if (!gone(place)) flagged.insert(f);
    }
    // A VIC that moves into the first 16 is not flagged by the mask.
    std::multiset<int> got = Flagged(after);
    EXPECT_TRUE(std::includes(flagged.begin(), flagged.end(), got.begin(), got.end()));
    std::erase_if(flagged, [&](int f) {
      if (f < 2000) return false;
      const auto at = std::find(after.vics.begin(), after.vics.end(), f % 1000);
      return at == after.vics.end() || at - after.vics.begin() >= 16;
    });
    EXPECT_EQ(got, flagged);
    std::vector<Block> othersBefore, othersAfter;
    std::copy_if(before.dataBlocks.begin(), before.dataBlocks.end(), std::back_inserter(othersBefore), Other);
    std::copy_if(after.dataBlocks.begin(), after.dataBlocks.end(), std::back_inserter(othersAfter), Other);
    EXPECT_EQ(othersAfter, othersBefore);
    for (std::size_t at = 0; at < edited.size(); at += 128) EXPECT_TRUE(edid::ChecksumOk(&edited[at]));
  }
  EXPECT_GT(changed, 1000);
}

}  // namespace
