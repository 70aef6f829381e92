// Our decoding against Debian's edid-decode on every real monitor EDID: the
// identity fields, the extension count, the checksum verdicts and the order
// of the CEA data blocks must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "EdidImport.h"
#include "EdidSummary.h"
#include "test_data.h"

namespace fs = std::filesystem;
using namespace edid;

namespace {

using TagList = std::vector<std::pair<int, int>>;  // (tag, extended tag or -1)

struct Decoded {
  std::string manufacturer;
  long product = -1;
  int week = -1, year = -1;
  std::string version;
  int extensions = 0;
  std::vector<bool> checksumsOk;
  std::map<int, TagList> ceaTags;  // by block number
};

// edid-decode names data blocks; these are the tags behind its names.
std::pair<int, int> TagOfTitle(const std::string& title) {
  static const std::map<std::string, std::pair<int, int>> kExact = {
      {"Video Data Block", {2, -1}},
      {"Audio Data Block", {1, -1}},
      {"Speaker Allocation Data Block", {4, -1}},
      {"Video Format Data Block", {6, -1}},  // its name for tag 6
      {"Video Capability Data Block", {7, 0x00}},
      {"Colorimetry Data Block", {7, 0x05}},
      {"HDR Static Metadata Data Block", {7, 0x06}},
      {"HDR Dynamic Metadata Data Block", {7, 0x07}},
      {"Video Format Preference Data Block", {7, 0x0D}},
      {"YCbCr 4:2:0 Video Data Block", {7, 0x0E}},
      {"YCbCr 4:2:0 Capability Map Data Block", {7, 0x0F}},
      {"HDMI Audio Data Block", {7, 0x12}},
      {"InfoFrame Data Block", {7, 0x20}},
      {"HDMI Forum EDID Extension Override Data Block", {7, 0x78}},
      {"HDMI Forum Sink Capability Data Block", {7, 0x79}},
  };
  if (auto it = kExact.find(title); it != kExact.end()) return it->second;
  if (title.rfind("Vendor-Specific Data Block", 0) == 0) return {3, -1};
  if (title.rfind("Vendor-Specific Video Data Block", 0) == 0) return {7, 0x01};
  if (title.rfind("Vendor-Specific Audio Data Block", 0) == 0) return {7, 0x11};
  std::smatch m;
  static const std::regex kUnknownExt(R"(Unknown CTA-861 Data Block \(extended tag 0x([0-9a-fA-F]+))");
  static const std::regex kUnknown(R"(Unknown CTA-861 Data Block \(tag 0x([0-9a-fA-F]+))");
  if (std::regex_search(title, m, kUnknownExt)) return {7, std::stoi(m[1], nullptr, 16)};
  if (std::regex_search(title, m, kUnknown)) return {std::stoi(m[1], nullptr, 16), -1};
  return {-100, -100};  // a data block we cannot place: shows up as a mismatch
}

Decoded RunEdidDecode(const fs::path& file, const fs::path& scratch) {
  const fs::path text = scratch / (file.filename().string() + ".txt");
  const std::string command = "edid-decode '" + file.string() + "' > '" + text.string() + "' 2>&1";
  // edid-decode's exit status tells conformance, not success: read its text.
  (void)std::system(command.c_str());
  std::ifstream in(text);
  Decoded d;
  std::string line;
  int block = -1;
  bool inCea = false;
  static const std::regex kBlock(R"(^Block (\d+), (.*):$)");
  static const std::regex kMadeWeek(R"(^\s+Made in: week (\d+) of (\d+))");
  static const std::regex kMadeYear(R"(^\s+Made in: (\d+))");
  static const std::regex kModelYear(R"(^\s+Model year: (\d+))");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kBlock)) {
      block = std::stoi(m[1]);
      inCea = m[2].str().rfind("CTA-861", 0) == 0;
      if (inCea) d.ceaTags[block];
    } else if (line.rfind("Checksum: 0x", 0) == 0) {
      d.checksumsOk.push_back(line.find("should be") == std::string::npos);
    } else if (line.rfind("    Manufacturer: ", 0) == 0) {
      d.manufacturer = line.substr(18);
    } else if (line.rfind("    Model: ", 0) == 0) {
      d.product = std::stol(line.substr(11));
    } else if (std::regex_search(line, m, kMadeWeek)) {
      d.week = std::stoi(m[1]);
      d.year = std::stoi(m[2]);
    } else if (std::regex_search(line, m, kMadeYear)) {
      d.week = 0;
      d.year = std::stoi(m[1]);
    } else if (std::regex_search(line, m, kModelYear)) {
      d.week = 0xFF;
      d.year = std::stoi(m[1]);
    } else if (line.rfind("  EDID Structure Version & Revision: ", 0) == 0) {
      d.version = line.substr(37);
    } else if (line.rfind("  Extension blocks: ", 0) == 0) {
      d.extensions = std::stoi(line.substr(20));
    } else if (inCea && line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ' &&
               line.find("Data Block") != std::string::npos) {
      d.ceaTags[block].push_back(TagOfTitle(line.substr(2, line.rfind(':') - 2)));
    }
  }
  return d;
}

Decoded DecodeOurs(const Bytes& image) {
  Decoded d;
  const BaseInfo base = DecodeBase(image.data());
  d.manufacturer = base.manufacturer;
  d.product = base.productCode;
  d.week = base.week;
  d.year = base.year;
  d.version = std::to_string(base.version) + "." + std::to_string(base.revision);
  d.extensions = base.extensionCount;
  for (std::size_t n = 0; n < BlockCount(image); ++n) {
    const std::uint8_t* b = Block(image, n);
    d.checksumsOk.push_back(ChecksumOk(b));
    if (n == 0 || !IsCeaBlock(b)) continue;
    TagList& tags = d.ceaTags[static_cast<int>(n)];
    for (const CeaDataBlock& db : DecodeCea(b).dataBlocks) tags.emplace_back(db.tag, db.extTag);
  }
  return d;
}

std::string Describe(const TagList& tags) {
  std::string s;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
  // a concatenation of temporaries here.
  for (auto [tag, ext] : tags) {
    s += std::to_string(tag);
    if (ext >= 0) s += '/' + std::to_string(ext);
    s += ' ';
  }
  return s;
}

// Files where edid-decode rightly reads something else, and why.
const std::map<std::string, std::string> kKnownDifferences = {};

}  // namespace

TEST(EdidDecodeOracle, EverySampleAgrees) {
  const std::vector<fs::path> files = SampleFiles();

  const fs::path scratch =
      fs::temp_directory_path() /
      ("vexmora-oracle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(scratch);
  int agreeing = 0, known = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    EdidImage image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    const Decoded ours = DecodeOurs(image.bytes);
    const Decoded theirs = RunEdidDecode(file, scratch);

    std::vector<std::string> differences;
    auto compare = [&](const std::string& what, const auto& a, const auto& b) {
      if (!(a == b)) differences.push_back(what);
    };
    compare("manufacturer", ours.manufacturer, theirs.manufacturer);
    compare("product code", ours.product, theirs.product);
    compare("week", ours.week, theirs.week);
    compare("year", ours.year, theirs.year);
    compare("version", ours.version, theirs.version);
    compare("extension count", ours.extensions, theirs.extensions);
    compare("checksum verdicts", ours.checksumsOk, theirs.checksumsOk);
    compare("CEA blocks", ours.ceaTags.size(), theirs.ceaTags.size());
    for (const auto& [block, tags] : ours.ceaTags) {
      const auto it = theirs.ceaTags.find(block);
      const TagList other = it == theirs.ceaTags.end() ? TagList{} : it->second;
      if (tags != other)
        differences.push_back("CEA tags of block " + std::to_string(block) + ": ours " + Describe(tags) +
                              "| edid-decode " + Describe(other));
    }

    const auto knownIt = kKnownDifferences.find(file.filename().string());
    if (knownIt != kKnownDifferences.end()) {
      EXPECT_FALSE(differences.empty()) << "listed as differing, but now agrees: " << knownIt->second;
      ++known;
      continue;
    }
    std::string all;
    for (const std::string& d : differences) all += d + "; ";
    EXPECT_TRUE(differences.empty()) << all;
    agreeing += differences.empty();
  }
  fs::remove_all(scratch);
  std::printf("edid-decode agrees on %d / %zu samples (%d known differences)\n", agreeing, files.size(),
              known);
}
