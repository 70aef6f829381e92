// The data-block kinds edits rewrite: each reader and encoder agree on every
// real block of the samples, the encoders lay tag bytes and lengths, and an
// edit leaves the blocks it does not concern as the bytes they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "cta/Cea.h"
#include "cta/private/Capabilities.h"
#include "edit/Edit.h"
#include "test_data.h"
#include "test_edits.h"

namespace {

using namespace edid;

// The stream goes unchecked: a file that does not open gives an empty image, in which `DataBlocks`
// then finds no blocks.
Bytes ReadSample(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The data blocks of the CEA blocks with data blocks, each block's list
// apart; a block that runs past the descriptor offset is left out.
std::vector<std::vector<DataBlockBytes>> DataBlocks(const Bytes& image) {
  std::vector<std::vector<DataBlockBytes>> blocks;
  // The walk begins behind the base block and takes whole 128-byte blocks only, so a truncated
  // tail is never handed to the parser.
  for (std::size_t at = 128; at + 128 <= image.size(); at += 128) {
    const std::uint8_t* b = &image[at];
    if (!IsCeaBlock(b) || b[1] < 3) continue;
    // The list is added before its blocks are known, so a CEA block without a usable data block
    // still takes its place and the lists of two images pair up by index.
    blocks.emplace_back();
    // Offsets count from the start of the CEA block, and `length` leaves out the header byte,
    // hence the extra one in the end of the range.
    for (const CeaDataBlock& db : DecodeCea(ParseCtaBlock(b)).dataBlocks)
      if (!db.overruns) blocks.back().emplace_back(b + db.offset, b + db.offset + 1 + db.length);
  }
  return blocks;
}

// Reads each sample block with its kind's reader, encodes the result and compares. The size
// conditions pass over blocks with an empty list, for which an encoder such as `EncodeVideoBlocks`
// returns no block at all.
TEST(DataBlockCodec, ReadersAndEncodersAgreeOnRealBlocks) {
  int video = 0, y420 = 0, maps = 0, speakers = 0, audio = 0, hdmi = 0, preferences = 0;
  for (const auto& path : SampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    for (const auto& list : DataBlocks(ReadSample(path))) {
      for (const DataBlockBytes& db : list) {
        if (IsVideoBlock(db) && db.size() > 1) {
          ++video;
          EXPECT_EQ(EncodeVideoBlocks(ReadVideoBlock(db)), std::vector<DataBlockBytes>{db});
        } else if (IsY420VideoBlock(db) && db.size() > 2) {
          ++y420;
          EXPECT_EQ(EncodeY420VideoBlocks(ReadY420VideoBlock(db)), std::vector<DataBlockBytes>{db});
        } else if (IsY420MapBlock(db)) {
          ++maps;
          const Y420Map map = ReadY420Map(db);
          const std::optional<DataBlockBytes> out = EncodeY420Map(map);
          // A map that is neither for every VIC nor for any place has no encoding, so the encoder
          // must return nothing exactly then. What it does return is read again and compared as a
          // map, which allows the bytes to differ, for instance in trailing zero bytes of the
          // bitmap.
          ASSERT_EQ(out.has_value(), map.all || !map.places.empty());
          if (out) {
            EXPECT_EQ(ReadY420Map(*out), map);
          }
        } else if (IsPreferenceBlock(db) && db.size() > 2) {
          ++preferences;
          EXPECT_EQ(EncodePreferenceBlock(ReadPreferenceBlock(db)), db);
        } else if (IsSpeakerBlock(db) && db.size() == 4) {
          // The encoder lays three payload bytes, so only a block of exactly header plus three can
          // come back byte for byte.
          ++speakers;
          EXPECT_EQ(EncodeSpeakerBlock(ReadSpeakerBlock(db)), db);
        } else if (IsAudioBlock(db) && db.size() > 3) {
          ++audio;
          const std::vector<SadFields> sads = ReadAudioBlock(db);
          const std::vector<DataBlockBytes> out = EncodeAudioBlocks(sads);
          // A block's 31 payload bytes hold at most ten three-byte descriptors, and ten also fit
          // in one encoded block, so a real block never splits. The size check below counts whole
          // descriptors: stray bytes behind the last one are not written back.
          ASSERT_EQ(out.size(), 1u);
          EXPECT_EQ(ReadAudioBlock(out.front()), sads);
          EXPECT_EQ(out.front().size(), 1 + 3 * sads.size());
        } else if (const std::optional<HdmiVsdb> h = ReadHdmiBlock(db)) {
          ++hdmi;
          // Compared byte for byte, so whatever the reader does not type must be carried along in
          // the value.
          EXPECT_EQ(EncodeHdmiBlock(*h), db);
        }
      }
    }
  }
  // Every kind is met often enough to mean something.
  EXPECT_GT(video, 30);
  EXPECT_GT(y420, 1);
  EXPECT_GT(maps, 5);
  EXPECT_GT(speakers, 20);
  EXPECT_GT(audio, 20);
  EXPECT_GT(hdmi, 20);
  EXPECT_GE(preferences, 1);
}

TEST(DataBlockCodec, EncodersLayTagsAndLengths) {
  std::vector<VicEntry> forty;
  for (int vic = 1; vic <= 40; ++vic) forty.push_back({vic, vic == 16});
  const std::vector<DataBlockBytes> video = EncodeVideoBlocks(forty);
  // A length field of five bits holds 31, so forty VICs split into 31 and 9. The headers are tag 2
  // in the top three bits with the length below: 0x40 | 31 is 0x5F and 0x40 | 9 is 0x49.
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].size(), 32u);
  EXPECT_EQ(video[0][0], 0x5F);
  // With the header at index 0, VIC n of this list sits at index n. 0x90 is 16 with the native
  // bit, 0x80, set.
  EXPECT_EQ(video[0][16], 0x90);  // VIC 16, native
  EXPECT_EQ(video[1], (DataBlockBytes{0x49, 32, 33, 34, 35, 36, 37, 38, 39, 40}));
  EXPECT_TRUE(EncodeVideoBlocks({}).empty());

  // The extended tag takes a byte of the 31.
  const std::vector<DataBlockBytes> y420 = EncodeY420VideoBlocks(std::vector<VicEntry>(31, {97, false}));
  ASSERT_EQ(y420.size(), 2u);
  EXPECT_EQ(y420[0].size(), 32u);
  EXPECT_EQ((DataBlockBytes{y420[0][0], y420[0][1]}), (DataBlockBytes{0xFF, 0x0E}));
  // Thirty VICs fill the first block beside its extended tag, which leaves one for the second:
  // length 2 counts the tag byte 0x0E and VIC 97.
  EXPECT_EQ(y420[1], (DataBlockBytes{0xE2, 0x0E, 97}));

  // Places count from 0 with the lowest bit first: place 0 is bit 0 of the first bitmap byte,
  // place 9 is bit 1 of the second. Length 3 is the extended tag and two bitmap bytes.
  EXPECT_EQ(EncodeY420Map({false, {0, 9}}), (DataBlockBytes{0xE3, 0x0F, 0x01, 0x02}));
  EXPECT_EQ(EncodeY420Map({true, {}}), (DataBlockBytes{0xE1, 0x0F}));
  // An empty bitmap would read as a map of every VIC, the opposite of what is meant, so a map of
  // no VIC must not be written.
  EXPECT_EQ(EncodeY420Map({false, {}}), std::nullopt);
  // The speaker bits go out lowest byte first.
  EXPECT_EQ(EncodeSpeakerBlock(0x04004F), (DataBlockBytes{0x83, 0x4F, 0x00, 0x04}));

  const std::vector<DataBlockBytes> lpcm = {{0x23, 0x09, 0x07, 0x07}};
  EXPECT_EQ(EncodeAudioBlocks({{0, 1, 1, 0, 0x07, 0x07}}), lpcm);
  const std::vector<DataBlockBytes> audio = EncodeAudioBlocks(std::vector<SadFields>(11));
  // Ten descriptors make 30 bytes, header 0x20 | 30 = 0x3E. The 31st byte stays unused because a
  // descriptor is not split over two blocks, and the eleventh gets a block of its own.
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0][0], 0x3E);
  EXPECT_EQ(audio[1][0], 0x23);

  // HDMI: latencies absent, two HDMI VICs, 3D_Multi_present 2 with its mask,
  // one 2D_VIC_order entry, and a byte behind the 3D fields.
  const DataBlockBytes hdmi = {0x72, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0x20, 0xC0,
                               0x45, 0x01, 0x03, 0x00, 0x01, 0x00, 0x05, 0x10, 0xAA};
  // Byte 10, 0x45, packs both lengths: two HDMI VICs in the top three bits and five 3D bytes
  // below. Those five are two for the structure bits, two for the mask and one 2D_VIC_order entry,
  // which leaves 0xAA as the extra byte.
  std::optional<HdmiVsdb> h = ReadHdmiBlock(hdmi);
  ASSERT_TRUE(h && h->video && h->threeD);
  EXPECT_EQ(HdmiAddress(*h), 0x1000);
  EXPECT_EQ(h->video->hdmiVics, (std::vector<int>{1, 3}));
  EXPECT_EQ(h->threeD->mask, 0x0005);
  SetHdmiAddress(*h, 0x2100);
  DataBlockBytes moved = hdmi;
  moved[4] = 0x21;
  EXPECT_EQ(EncodeHdmiBlock(*h), moved);
  h->video->hdmiVics = {3};
  h->threeD->orders.clear();
  // One HDMI VIC and one order entry fewer shorten the block from 18 to 16 bytes, header 0x70, and
  // turn the packed lengths into 0x24: one VIC, four 3D bytes. The encoder derives both from the
  // lists, and the extra byte still follows.
  EXPECT_EQ(EncodeHdmiBlock(*h), (DataBlockBytes{0x70, 0x03, 0x0C, 0x00, 0x21, 0x00, 0x00, 0x3C, 0x20, 0xC0,
                                                 0x24, 0x03, 0x00, 0x01, 0x00, 0x05, 0xAA}));
  // HDMI_Video_present with lengths past the block's end.
  DataBlockBytes broken = hdmi;
  // 0x5F keeps the two HDMI VICs but claims 31 bytes of 3D data, far more than the block has left.
  broken[10] = 0x5F;
  h = ReadHdmiBlock(broken);
  ASSERT_TRUE(h);
  EXPECT_TRUE(HdmiVideoFault(*h));
  // The VICs fit and are typed; the 3D bytes and their length are carried.
  ASSERT_TRUE(h->video);
  EXPECT_EQ(h->video->hdmiVics, (std::vector<int>{1, 3}));
  EXPECT_FALSE(h->threeD);
  EXPECT_EQ(h->length3d, 31);
  EXPECT_EQ(EncodeHdmiBlock(*h), broken);
  EXPECT_FALSE(ReadHdmiBlock({0x65, 0x03, 0x0C, 0x01, 0x10, 0x00}));  // another OUI
}

// What each edit may change: the blocks of these kinds (the HDMI block only
// in its address bytes when `addressOnly`).
struct EditCase {
  const char* name;
  EdidEdits edits;
  // A block that one of these predicates accepts is left out of the comparison, or compared with
  // its address blanked when `addressOnly` is set.
  std::vector<bool (*)(const DataBlockBytes&)> concerns;
  bool addressOnly = false;
};

TEST(DataBlockCodec, EditsLeaveOtherBlocksAsTheyWere) {
  const auto edit = [](auto fill) {
    EdidEdits e;
    fill(e);
    return e;
  };
  // The VIC cases name more kinds than the video block because other blocks depend on the list:
  // the capability map's bits are places in it, and a VIC that joins or leaves can change the
  // 4:2:0-only list and the HDMI VICs.
  const EditCase cases[] = {
      {"speakers", edit([](EdidEdits& e) { e.speakers = 0x07; }), {IsSpeakerBlock}},
      {"audio 7.1",
       edit([](EdidEdits& e) { e.audioPreset = AudioPreset::Surround71; }),
       {IsAudioBlock, IsSpeakerBlock}},
      {"HDMI address", edit([](EdidEdits& e) { e.hdmiAddress = 0x2100; }), {IsHdmiVsdb}, true},
      {"add VIC 63",
       edit([](EdidEdits& e) {
         e.addVics = {{63, false}};
       }),
       {IsVideoBlock, IsY420VideoBlock, IsY420MapBlock, IsHdmiVsdb, IsPreferenceBlock}},
      {"VICs reversed",
       edit([](EdidEdits& e) {
         e.vics = std::vector<VicEntry>{{97, false}, {16, true}};
       }),
       {IsVideoBlock, IsY420VideoBlock, IsY420MapBlock, IsHdmiVsdb, IsPreferenceBlock}},
      {"remove VIC 16",
       edit([](EdidEdits& e) { e.removeVics = {16}; }),
       {IsVideoBlock, IsY420VideoBlock, IsY420MapBlock, IsHdmiVsdb, IsPreferenceBlock}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    int edited = 0;
    for (const auto& path : SampleFiles()) {
      SCOPED_TRACE(path.filename().string());
      const Bytes image = ReadSample(path);
      Bytes out = image;
      std::string error;
      // An edit may be refused for a sample; that sample is passed over, and the count after the
      // loop keeps the case from passing with hardly any sample edited.
      if (!ApplyEditsTo(out, c.edits, error)) continue;
      ++edited;
      const auto before = DataBlocks(image), after = DataBlocks(out);
      ASSERT_EQ(before.size(), after.size());
      for (std::size_t k = 0; k < before.size(); ++k) {
        // Works on a copy of each block, so blanking the address leaves the lists themselves
        // alone. Order is kept, so the comparison also catches unconcerned blocks that change
        // places among themselves.
        const auto others = [&](const std::vector<DataBlockBytes>& list) {
          std::vector<DataBlockBytes> kept;
          for (DataBlockBytes db : list) {
            const bool concerned =
                std::any_of(c.concerns.begin(), c.concerns.end(), [&](auto is) { return is(db); });
            // Bytes 4 and 5 follow the header and the three OUI bytes and hold the physical
            // address. With them zeroed, a change to the rest of the HDMI block still shows.
            if (concerned && c.addressOnly) db[4] = db[5] = 0;
            if (!concerned || c.addressOnly) kept.push_back(db);
          }
          return kept;
        };
        EXPECT_EQ(others(after[k]), others(before[k])) << "CEA block " << k;
      }
    }
    EXPECT_GT(edited, 20);
  }
}

// A capability map without bitmap claims every VIC: an edit that brings a
// VIC must not make it claim that one too.
TEST(DataBlockCodec, MapOfEveryVicClaimsNoVicAnEditBrings) {
  Bytes base = ReadSample(SamplePath("dell-u2412m.bin"));
  base.resize(256, 0);
  base[126] = 1;
  // Descriptor offset 10 ends the collection right behind two blocks: VICs 16 (native), 4 and 97,
  // then a capability map of length 1, which has no bitmap.
  const std::uint8_t cea[] = {0x02, 0x03, 0x0A, 0x00, 0x43, 0x90, 0x04, 0x61, 0xE1, 0x0F};
  std::copy(std::begin(cea), std::end(cea), base.begin() + 128);
  struct Case {
    const char* name;
    std::function<void(EdidEdits&)> fill;
    // `y420` is what the map claims after the edit, in the order of the new list. In the first
    // case VICs 16, 4 and 97 keep their claim and 63 gets none, so the map needs a bitmap for
    // places 0 to 2.
    std::vector<int> vics, y420;
    // True where the VICs left were all claimed before: the map without bitmap is then still right
    // and must stay as the same two bytes.
    bool mapAsItWas;
  } cases[] = {
      {"add VIC 63",
       [](EdidEdits& e) {
         e.addVics = {{63, false}};
       },
       {16, 4, 97, 63},
       {16, 4, 97},
       false},
      {"a list with a new VIC",
       [](EdidEdits& e) {
         e.vics = std::vector<VicEntry>{{97, false}, {2, false}, {16, true}};
       },
       {97, 2, 16},
       {97, 16},
       false},
      {"a list of the same VICs reordered",
       [](EdidEdits& e) {
         e.vics = std::vector<VicEntry>{{97, false}, {16, true}};
       },
       {97, 16},
       {97, 16},
       true},
      {"remove VIC 4", [](EdidEdits& e) { e.removeVics = {4}; }, {16, 97}, {16, 97}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = base;
    EdidEdits edits;
    c.fill(edits);
    std::string error;
    ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
    const CeaInfo info = DecodeCea(ParseCtaBlock(&image[128]));
    std::vector<int> vics;
    for (const CeaVic& v : info.vics) vics.push_back(v.vic);
    EXPECT_EQ(vics, c.vics);
    EXPECT_EQ(DecodeCeaCapabilities(&image[128], info).y420CapabilityMap, c.y420);
    const std::vector<DataBlockBytes> blocks = DataBlocks(image).front();
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), DataBlockBytes{0xE1, 0x0F}), c.mapAsItWas ? 1 : 0);
  }
}

// HDMI VICs 1 and 2 are VICs 95 and 94, which a sink lists too: a VIC an
// edit takes out of the list takes its HDMI VIC along.
TEST(DataBlockCodec, AVicThatLeavesTakesItsHdmiVic) {
  Bytes base = ReadSample(SamplePath("dell-u2412m.bin"));
  base.resize(256, 0);
  base[126] = 1;
  // The video block lists VICs 95, 16 and 94. In the HDMI block 0x40 announces two HDMI VICs and
  // no 3D bytes, and 1 and 2 follow; offset 0x15 is 4 + 4 + 13.
  const std::uint8_t cea[] = {0x02, 0x03, 0x15, 0x00, 0x43, 0x5F, 0x10, 0x5E, 0x6C, 0x03, 0x0C,
                              0x00, 0x10, 0x00, 0x00, 0x3C, 0x20, 0x00, 0x40, 0x01, 0x02};
  std::copy(std::begin(cea), std::end(cea), base.begin() + 128);
  const auto list = [](std::initializer_list<int> vics) {
    std::vector<VicEntry> out;
    for (int v : vics) out.push_back({v, false});
    return out;
  };
  struct Case {
    const char* name;
    std::function<void(EdidEdits&)> fill;
    // The HDMI VICs expected afterwards, in their own order: listing 94 before 95 does not swap 1
    // and 2.
    std::vector<int> hdmiVics;
  } cases[] = {
      {"remove VIC 95", [](EdidEdits& e) { e.removeVics = {95}; }, {2}},
      {"a list without VIC 95",
       [&](EdidEdits& e) {
         e.vics = list({16, 94});
       },
       {2}},
      {"a list without either", [&](EdidEdits& e) { e.vics = list({16}); }, {}},
      {"a list reordered",
       [&](EdidEdits& e) {
         e.vics = list({94, 95, 16});
       },
       {1, 2}},
      {"add VIC 4",
       [](EdidEdits& e) {
         e.addVics = {{4, false}};
       },
       {1, 2}},
      {"remove VIC 16", [](EdidEdits& e) { e.removeVics = {16}; }, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = base;
    EdidEdits edits;
    c.fill(edits);
    std::string error;
    ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
    std::vector<int> hdmiVics;
    for (const CeaVic& v : DecodeCea(ParseCtaBlock(&image[128])).hdmiVics) hdmiVics.push_back(v.vic);
    EXPECT_EQ(hdmiVics, c.hdmiVics);
  }
}

// VIC 97 listed 4:2:0-only: added to the list it leaves that list (a VIC in
// both is a fault) and keeps its 4:2:0 in the capability map, which the
// edit makes when there is none.
TEST(DataBlockCodec, AVicThatJoinsLeavesTheFourTwoZeroOnlyList) {
  Bytes base = ReadSample(SamplePath("dell-u2412m.bin"));
  base.resize(256, 0);
  base[126] = 1;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> map;
    // The VICs the map must claim after the edit. With a map of VIC 16 alone, place 0, VIC 97
    // joins at place 1 and both are claimed; without a map only 97 is, since nothing gave 16 that
    // claim.
    std::vector<int> y420Capable;
  } cases[] = {
      {"no map", {}, {97}},
      {"a map of VIC 16", {0xE2, 0x0F, 0x01}, {16, 97}},
      {"a map of every VIC", {0xE1, 0x0F}, {16, 97}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = base;
    // VIC 16 is in the video block, 97 and 96 in the 4:2:0-only block. VIC 96 is not part of the
    // edit and must stay where it is.
    std::vector<std::uint8_t> cea = {0x02, 0x03, 0x00, 0x00, 0x41, 0x10, 0xE3, 0x0E, 0x61, 0x60};
    cea.insert(cea.end(), c.map.begin(), c.map.end());
    // The descriptor offset depends on the map appended: 10 without one, 13 with a bitmap byte, 12
    // for the map of every VIC.
    cea[2] = static_cast<std::uint8_t>(cea.size());
    std::copy(cea.begin(), cea.end(), image.begin() + 128);
    EdidEdits edits;
    edits.addVics = {{97, false}};
    std::string error;
    ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
    const CeaInfo info = DecodeCea(ParseCtaBlock(&image[128]));
    std::vector<int> vics, y420Only;
    for (const CeaVic& v : info.vics) vics.push_back(v.vic);
    for (const CeaVic& v : info.y420Vics) y420Only.push_back(v.vic);
    EXPECT_EQ(vics, (std::vector<int>{16, 97}));
    EXPECT_EQ(y420Only, std::vector<int>{96});
    EXPECT_EQ(DecodeCeaCapabilities(&image[128], info).y420CapabilityMap, c.y420Capable);
  }
}

}  // namespace
