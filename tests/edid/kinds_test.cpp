// `show`, `check` and JSON name every extension tag and every data-block
// kind alike: one crafted image per tag, read by all three.
#include "model/Kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "json_lite.h"
#include "model/Model.h"
#include "report/Check.h"
#include "report/Json.h"
#include "report/Summary.h"
#include "test_data.h"

using namespace edid;

namespace {

// A real base block announcing one extension.
Bytes BaseBlock() {
  std::ifstream in(SamplePath("hp-omen-25.bin"), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  b.resize(128);
  b[126] = 1;
  return b;
}

Bytes WithExtension(const Bytes& extension) {
  Bytes image = BaseBlock();
  image.insert(image.end(), extension.begin(), extension.end());
  image.resize(256, 0);
  FixChecksums(image.data(), 2);
  return image;
}

// A CEA-861 block whose only data block is `db`.
Bytes WithDataBlock(const std::vector<std::uint8_t>& db) {
  Bytes cea(128, 0);
  cea[0] = 0x02, cea[1] = 3, cea[2] = static_cast<std::uint8_t>(4 + db.size());
  std::copy(db.begin(), db.end(), cea.begin() + 4);
  return WithExtension(cea);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const CheckFinding* FindingOf(const std::vector<CheckFinding>& findings, const std::string& code) {
  const auto it = std::find_if(findings.begin(), findings.end(),
                               [&](const CheckFinding& f) { return f.code == code && f.block == 1; });
  return it == findings.end() ? nullptr : &*it;
}

}  // namespace

TEST(ExtensionKinds, ShowCheckAndJsonAgreeOnEveryTag) {
  // The kinds sources read pass; a manufacturer's own block warns; EDID
  // 2.0's deprecated block, DPVL-EXT and every other tag fault.
  const std::map<int, std::string> kRead = {{0x02, "CEA-861"}, {0x10, "VTB-EXT"},   {0x40, "DI-EXT"},
                                            {0x50, "LS-EXT"},  {0x70, "DisplayID"}, {0xF0, "Block Map"}};
  const std::map<int, std::string> kNamedFaulted = {{0x20, "EDID 2.0"}, {0x60, "DPVL-EXT"}};
  for (int tag = 0; tag < 256; ++tag) {
    SCOPED_TRACE(tag);
    Bytes extension(128, 0);
    extension[0] = static_cast<std::uint8_t>(tag);
    const Bytes image = WithExtension(extension);

    std::string name = "unknown tag " + Hex2(tag);
    if (kRead.count(tag)) name = kRead.at(tag);
    if (kNamedFaulted.count(tag)) name = kNamedFaulted.at(tag);
    if (tag == 0xFF) name = "manufacturer-specific";

    const Json json = Json::Parse(ShowJson("", "", edid::Image(image)));
    EXPECT_EQ(json["blocks"].items[1]["type"].text, name);
    EXPECT_NE(Summarize(edid::Image(image)).find("Block 1: " + name), std::string::npos);
    const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
    const CheckFinding* f = FindingOf(findings, "unknown-extension");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->text.find(name), std::string::npos) << f->text;
    EXPECT_EQ(f->ok, kRead.count(tag) > 0) << f->text;
    if (!f->ok) {
      EXPECT_EQ(f->severity, tag == 0xFF ? Severity::Warning : Severity::NotConformant) << f->text;
    }

    // The kind's model and JSON give the bytes back, zeros or not: a
    // kind's reader and writer are each other's inverse.
    for (const bool filled : {false, true}) {
      Bytes block = extension;
      if (filled)
        for (int i = 1; i < 128; ++i) block[i] = static_cast<std::uint8_t>(i * 37 + tag);
      const Bytes whole = WithExtension(block);
      const EdidModel model = Parse(edid::Image(whole));
      EXPECT_STREQ(KindOf(model.blocks[1], 1).name, KindOf(whole.data() + kBlockSize, 1).name);
      EXPECT_EQ(Encode(model).bytes(), whole);
      edid::Image back;
      std::vector<std::string> warnings;
      std::string error;
      ASSERT_TRUE(ReadShowJson(ShowJson("", "", edid::Image(whole)), back, warnings, error)) << error;
      EXPECT_EQ(back.bytes(), whole);
      EXPECT_EQ(Json::Parse(ShowJson("", "", edid::Image(whole)))["blocks"].items[1]["tag"].number, tag);
    }
  }
}

TEST(DataBlockKinds, ShowCheckAndJsonAgreeOnEveryTag) {
  // Tags 1 to 6 and the extended tags of the table are kinds; tag 0 and the
  // other extended tags are reserved, and check warns of them.
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int tag = 0; tag < 7; ++tag)
    blocks.push_back({static_cast<std::uint8_t>(tag << 5 | 3), 0x0C, 0x03, 0x00});
  for (int ext = 0; ext < 256; ++ext) blocks.push_back({0xE3, static_cast<std::uint8_t>(ext), 0x00, 0x00});
  int reserved = 0;
  for (const std::vector<std::uint8_t>& db : blocks) {
    SCOPED_TRACE(Hex2(db[0]) + " " + Hex2(db[1]));
    const Bytes image = WithDataBlock(db);
    const Json json = Json::Parse(ShowJson("", "", edid::Image(image)));
    const std::string name = json["blocks"].items[1]["dataBlocks"].items[0]["name"].text;
    ASSERT_FALSE(name.empty());
    // The text's headings write the kind's words in sentence case.
    EXPECT_NE(Lower(Summarize(edid::Image(image))).find(Lower(name + " data block")), std::string::npos)
        << name;
    const bool isReserved = name.rfind("Reserved tag", 0) == 0 || name.rfind("Ext:reserved", 0) == 0;
    reserved += isReserved;
    const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
    const CheckFinding* f = FindingOf(findings, "unknown-data-block");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ok, !isReserved) << f->text;
    if (!f->ok) {
      EXPECT_EQ(f->severity, Severity::Warning);
      EXPECT_NE(f->text.find(name), std::string::npos) << f->text;
    }
  }
  EXPECT_GT(reserved, 200);
}
