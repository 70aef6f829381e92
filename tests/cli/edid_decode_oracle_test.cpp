// Our decoding against Debian's edid-decode on every real monitor EDID: the
// identity fields, the extension count, the checksum verdicts and the order
// of the CEA data blocks must agree. The suite records the edid-decode it
// ran against.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "edid_decode.h"
#include "io/Import.h"
#include "json_lite.h"
#include "report/Check.h"
#include "report/Summary.h"
#include "test_cli.h"
#include "test_data.h"
#include "timings/Modes.h"

namespace fs = std::filesystem;
using namespace edid;

namespace {

using TagList = std::vector<std::pair<int, int>>;  // (tag, extended tag or -1)

// One reading of an EDID in a shape both sides can fill: DecodeOurs from our parser, RunEdidDecode
// from edid-decode's text. EverySampleAgrees then compares it member by member. The identity
// numbers start at -1, so a line edid-decode does not print shows up as a difference instead of
// matching a real 0. The extension count starts at 0, so there a missing line reads as no
// extensions.
struct Decoded {
  std::string manufacturer;
  long product = -1;
  int week = -1, year = -1;
  std::string version;
  int extensions = 0;
  // One verdict per block in file order, the base block first. The vectors are compared whole, so
  // a differing number of verdicts is a mismatch too.
  std::vector<bool> checksumsOk;
  std::map<int, TagList> ceaTags;  // by block number
};

// edid-decode names data blocks; these are the tags behind its names.
std::pair<int, int> TagOfTitle(const std::string& title) {
  // These titles must match whole, without the colon that ends the heading, which the callers cut
  // off. Tag 7 is the escape to the extended tags, so its entries carry a second number; the
  // others hold -1 there, as our decoder's extTag must for the lists to compare equal.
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
  // Vendor blocks are matched by prefix because more text, such as an OUI, follows their name. The
  // three prefixes differ from the second word on, so no title fits two of them and their order is
  // free.
  if (title.rfind("Vendor-Specific Data Block", 0) == 0) return {3, -1};
  if (title.rfind("Vendor-Specific Video Data Block", 0) == 0) return {7, 0x01};
  if (title.rfind("Vendor-Specific Audio Data Block", 0) == 0) return {7, 0x11};
  std::smatch m;
  static const std::regex kUnknownExt(
      R"(Unknown CTA-861 (?:[A-Za-z]+-Related )?Data Block \(extended tag 0x([0-9a-fA-F]+))");
  static const std::regex kUnknown(R"(Unknown CTA-861 Data Block \(tag 0x([0-9a-fA-F]+))");
  // The digits are read as hexadecimal: a title with "(extended tag 0x1a" gives {7, 26}. The plain
  // form below, "(tag 0x00", gives {0, -1}. A block neither side knows by name can thus still
  // agree by its number.
  if (std::regex_search(title, m, kUnknownExt)) return {7, std::stoi(m[1], nullptr, 16)};
  if (std::regex_search(title, m, kUnknown)) return {std::stoi(m[1], nullptr, 16), -1};
  return {-100, -100};  // a data block we cannot place: shows up as a mismatch
}

// Runs edid-decode through the shell on one file, keeps its text in the scratch directory and
// picks out the summary fields in one pass. It overloads the one-argument RunEdidDecode, which the
// other tests call with a ready argument string. Fields whose line never appears keep the starting
// values of Decoded.
Decoded RunEdidDecode(const fs::path& file, const fs::path& scratch) {
  const fs::path text = scratch / (file.filename().string() + ".txt");
  // Both paths are quoted so that a space does not split them into two arguments. The error output
  // goes into the same file, so the parser sees both streams as one text.
  const std::string command = "edid-decode '" + file.string() + "' > '" + text.string() + "' 2>&1";
  // edid-decode's exit status tells conformance, not success: read its text.
  [[maybe_unused]] const int status = std::system(command.c_str());
  std::ifstream in(text);
  Decoded d;
  std::string line;
  int block = -1;
  // True while the lines read belong to a CTA-861 block. Titles holding "Data Block" also occur in
  // other kinds of extension, and those must not end up in ceaTags.
  bool inCea = false;
  static const std::regex kBlock(R"(^Block (\d+), (.*):$)");
  // The two "Made in" patterns cannot take each other's lines: this one wants the word "week"
  // after the colon, the next one a digit.
  static const std::regex kMadeWeek(R"(^\s+Made in: week (\d+) of (\d+))");
  static const std::regex kMadeYear(R"(^\s+Made in: (\d+))");
  static const std::regex kModelYear(R"(^\s+Model year: (\d+))");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kBlock)) {
      block = std::stoi(m[1]);
      inCea = m[2].str().rfind("CTA-861", 0) == 0;
      // The bare lookup creates an empty list for the block. A CTA-861 block without any data
      // block is then still counted when the numbers of CEA blocks are compared; DecodeOurs makes
      // its entry in the same way.
      if (inCea) d.ceaTags[block];
    } else if (line.rfind("Checksum: 0x", 0) == 0) {
      // A wrong checksum is printed with the value it should be, so the absence of that phrase
      // means a right one. The prefix has to start in column 0, which leaves out the indented
      // checksum line of a DisplayID section.
      d.checksumsOk.push_back(line.find("should be") == std::string::npos);
    } else if (line.rfind("    Manufacturer: ", 0) == 0) {
      // The offsets in these branches are the lengths of the prefixes just matched, 18 here and 11
      // for the model, so the value starts right behind the colon and space. Changing a prefix
      // means changing its offset.
      d.manufacturer = line.substr(18);
    } else if (line.rfind("    Model: ", 0) == 0) {
      d.product = std::stol(line.substr(11));
    } else if (std::regex_search(line, m, kMadeWeek)) {
      d.week = std::stoi(m[1]);
      d.year = std::stoi(m[2]);
    } else if (std::regex_search(line, m, kMadeYear)) {
      // The two lines without a week are turned into the codes our side compares from BaseInfo:
      // week 0 for a year of manufacture alone, 0xFF for a model year. "Made in: 2015" becomes
      // week 0, year 2015, and "Model year: 2015" becomes week 255, year 2015.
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
      // Reached only by headings indented by exactly two spaces, so details below them are not
      // mistaken for blocks. The title runs from column 2 to the last colon: in "  Video Data
      // Block:" that colon is at 18, which leaves 16 characters. Using the last colon keeps titles
      // whole that hold one themselves, such as "YCbCr 4:2:0 Video Data Block".
      d.ceaTags[block].push_back(TagOfTitle(line.substr(2, line.rfind(':') - 2)));
    }
  }
  return d;
}

// Fills the same structure from our own parser. The base block gives the identity fields; a walk
// over the image gives the checksum verdicts and the data block tags.
Decoded DecodeOurs(const edid::Image& image) {
  Decoded d;
  const BaseInfo base = DecodeBase(Parse(image));
  d.manufacturer = base.manufacturer;
  d.product = base.productCode;
  d.week = base.week;
  d.year = base.year;
  // Joined with a dot to match the text edid-decode prints after its version label: version 1 and
  // revision 3 become "1.3".
  d.version = std::to_string(base.version) + "." + std::to_string(base.revision);
  d.extensions = base.extensionCount;
  for (std::size_t n = 0; n < image.Blocks(); ++n) {
    const std::uint8_t* b = image.Block(n);
    // Recorded before the test below skips a block, since edid-decode judges the checksum of
    // blocks of every kind. Moving it after the continue would drop the base block's verdict.
    d.checksumsOk.push_back(ChecksumOk(b));
    if (n == 0 || !IsCeaBlock(b)) continue;
    // Taking the reference creates the entry even if the block decodes to no data blocks, the
    // counterpart of the empty entry made in RunEdidDecode.
    TagList& tags = d.ceaTags[static_cast<int>(n)];
    for (const CeaDataBlock& db : DecodeCea(ParseCtaBlock(b)).dataBlocks)
      tags.emplace_back(db.tag, db.extTag);
  }
  return d;
}

// Prints a tag list for a failure message, with the extended tag behind a slash where there is
// one: {2,-1} and {7,5} give "2 7/5 ".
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

// The edid-decode the known differences below were found with; another
// build may read some fields otherwise.
constexpr const char* kOracleVersion = "edid-decode SHA: cb74358c2896 2022-03-30 09:29:27";

// Files where edid-decode rightly reads something else, and why.
const std::map<std::string, std::string> kKnownDifferences = {};

}  // namespace

// The suite says which edid-decode it ran against, in its output and in its
// XML report, and stops agreeing when that is not the one its known
// differences were found with.
TEST(EdidDecodeOracle, RunsAgainstTheVersionItRecords) {
  // The leading :: names the helper from the header, which takes the arguments of the command.
  // Trailing white space is stripped from its text next, as a final line break alone would make
  // the comparison with kOracleVersion fail; the check for an empty string comes first because
  // back() needs a character.
  std::string version = ::RunEdidDecode("--version");
  while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back()))) version.pop_back();
  ::testing::Test::RecordProperty("edid-decode", version);
  std::printf("  ran against %s\n", version.c_str());
  EXPECT_EQ(version, kOracleVersion) << "the known differences were found with " << kOracleVersion
                                     << ": check them against this edid-decode and record its version";
}

// Compares the summary fields of each sample and collects the differences before judging them, so
// one failure message names all that differs in a file. A sample in kKnownDifferences must still
// differ; while that table is empty, every sample has to agree.
TEST(EdidDecodeOracle, EverySampleAgrees) {
  const std::vector<fs::path> files = SampleFiles();

  const fs::path scratch =
      fs::temp_directory_path() /
      ("vexmora-oracle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // An existing directory is no error here. Within it each sample writes a text file of its own
  // name, and the whole directory goes once the loop is done.
  fs::create_directories(scratch);
  int agreeing = 0, known = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    const Decoded ours = DecodeOurs(image.image);
    const Decoded theirs = RunEdidDecode(file, scratch);

    std::vector<std::string> differences;
    // Only the name of what differs is noted, and nothing fails yet, because whether a difference
    // is a failure depends on the known list looked up below. The parameters are generic, so
    // strings, numbers, vectors and sizes all go through the same line.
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
    // Walks our blocks. One we list and edid-decode does not is compared with an empty list; one
    // that edid-decode alone lists is left to the comparison of block counts above. The lists are
    // ordered, so the same tags in another order count as a difference.
    for (const auto& [block, tags] : ours.ceaTags) {
      const auto it = theirs.ceaTags.find(block);
      const TagList other = it == theirs.ceaTags.end() ? TagList{} : it->second;
      if (tags != other)
        differences.push_back("CEA tags of block " + std::to_string(block) + ": ours " + Describe(tags) +
                              "| edid-decode " + Describe(other));
    }

    const auto knownIt = kKnownDifferences.find(file.filename().string());
    // An entry is held to its claim: once both sides agree again the test fails until the entry is
    // removed. Such files are counted apart and skip the rest, so the totals printed at the end
    // separate agreeing samples from excused ones.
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

// The fields of `show --json` against edid-decode's text, file by file: each
// side is read into one line of text per (block, field), so a failure shows
// both values. Lists (VICs, audio descriptors, timings) compare as one field
// each, in order.
namespace {

using Fields = std::map<std::pair<int, std::string>, std::string>;

// Both sides pass their numbers through this formatter, so values are equal when they agree at the
// chosen number of decimals: with three, 59.9506 becomes "59.951"; with none, 148500 stays
// "148500". snprintf cuts what would not fit in the buffer.
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The separator is written only once there is text before it. An empty list gives "", and an empty
// first part leaves no separator behind: {"", "a"} joins to "a".
std::string Join(const std::vector<std::string>& parts, const char* separator = " ") {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// "1920x1080 148500kHz H88/44/148/0/+ V4/5/36/0/+ 527x296mm 60.000Hz"; a
// polarity is "?" where the sync is not digital separate.
std::string TimingLine(int h, int v, bool interlaced, long kHz, const int hs[4], const int vs[4], char hPol,
                       char vPol, int wMm, int hMm, double hz) {
  char text[200];
  // Both arrays hold front porch, sync, back porch and border, in that order. OurFields and
  // TheirFields both build their timings here, so a change to the layout reaches both sides at
  // once and cannot by itself create a difference.
  std::snprintf(text, sizeof text, "%dx%d%s %ldkHz H%d/%d/%d/%d/%c V%d/%d/%d/%d/%c %dx%dmm %sHz", h, v,
                interlaced ? "i" : "", kHz, hs[0], hs[1], hs[2], hs[3], hPol, vs[0], vs[1], vs[2], vs[3],
                vPol, wMm, hMm, Fixed(hz, 3).c_str());
  return text;
}

// Builds the short form of modes named by bits, with the rate rounded to a whole number, as in
// "640x480@72". SameModes later allows for the fraction edid-decode prints.
std::string Mode(double h, double v, double hz) {
  return std::to_string(static_cast<int>(h)) + "x" + std::to_string(static_cast<int>(v)) + "@" +
         std::to_string(static_cast<long>(std::lround(hz)));
}

// The HDMI Forum block as the sorted lines edid-decode prints for it; the
// phrases are edid-decode's.
std::string HdmiForumLines(const Json& h) {
  // "null" is also the word TheirFields stores when it found no line of this block, so an EDID
  // without the block agrees.
  if (h.IsNull()) return "null";
  // Indexed by the rate code from the JSON. Entry 0 is a placeholder that keeps code and index
  // equal; the guards below let only 1 to 6 through, which also keeps the index inside the array.
  static const char* const kFrl[] = {"",
                                     "3 Gbps per lane on 3 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6 and 8 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6, 8 and 10 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6, 8, 10 and 12 Gbps on 4 lanes"};
  static const std::vector<std::pair<const char*, const char*>> kFlags = {
      {"scdc", "SCDC Present"},
      {"scdcReadRequest", "SCDC Read Request Capable"},
      {"cableStatus", "Supports Cable Status"},
      {"ccbpci", "Supports Color Content Bits Per Component Indication"},
      {"lte340McscScramble", "Supports scrambling for <= 340 Mcsc"},
      {"independentView", "Supports 3D Independent View signaling"},
      {"dualView", "Supports 3D Dual View signaling"},
      {"osdDisparity", "Supports 3D OSD Disparity signaling"},
      {"uhdVic", "Supports UHD VIC"},
      {"allm", "Supports Auto Low-Latency Mode"},
      {"fva", "Supports Fast Vactive"},
      {"cnmVrr", "Supports negative Mvrr values"},
      {"cinemaVrr", "Supports media rates below VRRmin (CinemaVRR)"},
      {"mDelta", "Supports Mdelta"},
      {"fapaStartLocation", "Supports a FAPA in blanking after first active video line"},
      {"dsc", "Supports VESA DSC 1.2a compression"},
      {"dscNative420", "Supports Compressed Video Transport for 4:2:0 Pixel Encoding"},
      {"dscAllBpp", "Supports Compressed Video Transport at any valid 1/16th bit bpp"},
      {"dsc10bpc", "Supports 10 bpc Compressed Video Transport"},
      {"dsc12bpc", "Supports 12 bpc Compressed Video Transport"},
      {"dsc16bpc", "Supports 16 bpc Compressed Video Transport"}};
  // Codes 4 and 5 both read "8 slices"; they are told apart by the clock in the line built below,
  // 340 for codes under 5 and 400 from 5 on. Code 4 thus gives "up to 8 slices and up to (340",
  // code 5 the same with 400.
  static const char* const kSlices[] = {"",         "1 slice",  "2 slices",  "4 slices",
                                        "8 slices", "8 slices", "12 slices", "16 slices"};
  std::vector<std::string> lines = {"Version: " + Fixed(h["version"].number, 0)};
  if (!h["maxTmdsRateMHz"].IsNull())
    lines.push_back("Maximum TMDS Character Rate: " + Fixed(h["maxTmdsRateMHz"].number, 0) + " MHz");
  // A flag adds its phrase when set and nothing when clear, since edid-decode prints no line for a
  // missing feature. A phrase on one side alone therefore makes the joined texts differ.
  for (const auto& [key, text] : kFlags)
    if (h[key].boolean) lines.push_back(text);
  for (const Json& d : h["deepColor420"].items)
    lines.push_back(std::string("Supports ") +
                    (d.text == "DC_48bit_420"   ? "16"
                     : d.text == "DC_36bit_420" ? "12"
                                                : "10") +
                    "-bits/component Deep Color 4:2:0 Pixel Encoding");
  const int frl = int(h["maxFrlRate"].number), dscFrl = int(h["dscMaxFrlRate"].number);
  if (frl > 0 && frl < 7) lines.push_back(std::string("Max Fixed Rate Link: ") + kFrl[frl]);
  if (dscFrl > 0 && dscFrl < 7) lines.push_back(std::string("DSC Max Fixed Rate Link: ") + kFrl[dscFrl]);
  const int slices = int(h["dscMaxSlices"].number);
  if (slices > 0 && slices < 8)
    lines.push_back(std::string("DSC Max Slices: up to ") + kSlices[slices] + " and up to (" +
                    (slices < 5 ? "340" : "400") + " MHz/Ksliceadjust) pixel clock per slice");
  if (!h["vrrMinHz"].IsNull()) lines.push_back("VRRmin: " + Fixed(h["vrrMinHz"].number, 0) + " Hz");
  if (!h["vrrMaxHz"].IsNull()) lines.push_back("VRRmax: " + Fixed(h["vrrMaxHz"].number, 0) + " Hz");
  if (!h["dscTotalChunkBytes"].IsNull())
    lines.push_back("Maximum number of bytes in a line of chunks: " +
                    Fixed(h["dscTotalChunkBytes"].number, 0));
  // Sorted because the lines are gathered here by key, not in the order edid-decode prints them.
  // TheirFields sorts its lines the same way before joining; without both sorts equal contents
  // would compare as different.
  std::sort(lines.begin(), lines.end());
  return Join(lines, "; ");
}

// Turns the output of `show --json` into a map from (block, field) to text. Field names and the
// layout of each value must match what TheirFields writes, character by character, since most
// fields are compared as plain strings. Something absent is written as "null", "-" or an empty
// list, never left out of a block of the right type.
Fields OurFields(const Json& show) {
  Fields f;
  auto timings = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& t : list.items) {
      const int hs[4] = {int(t["hFront"].number), int(t["hSync"].number), int(t["hBack"].number),
                         int(t["hBorder"].number)};
      const int vs[4] = {int(t["vFront"].number), int(t["vSync"].number), int(t["vBack"].number),
                         int(t["vBorder"].number)};
      // Three states: no polarity in the JSON gives '?', otherwise 'P' or 'N', the letters
      // edid-decode prints after "Hpol" and "Vpol". TheirFields writes '?' for a timing whose
      // notes mention composite sync.
      auto pol = [](const Json& p) { return p.IsNull() ? '?' : p.boolean ? 'P' : 'N'; };
      out.push_back(TimingLine(int(t["hActive"].number), int(t["vActive"].number), t["interlaced"].boolean,
                               long(t["pixelClockKHz"].number), hs, vs, pol(t["hSyncPositive"]),
                               pol(t["vSyncPositive"]), int(t["widthMm"].number), int(t["heightMm"].number),
                               t["refreshHz"].number));
    }
    return Join(out, " | ");
  };
  for (const Json& b : show["blocks"].items) {
    const int n = int(b["index"].number);
    const std::string type = b["type"].text;
    if (type == "base") {
      const Json& size = b["screenSizeCm"];
      f[{n, "screenSizeCm"}] = size.IsNull() ? "null"
                                             : std::to_string(int(size["width"].number)) + "x" +
                                                   std::to_string(int(size["height"].number));
      f[{n, "gamma"}] = b["gamma"].IsNull() ? "null" : Fixed(b["gamma"].number, 2);
      for (const char* c : {"red", "green", "blue", "white"})
        f[{n, std::string("chromaticity.") + c}] =
            Fixed(b["chromaticity"][c]["x"].number, 4) + ", " + Fixed(b["chromaticity"][c]["y"].number, 4);
      // These two lists hold modes with nominal whole rates and are compared by SameModes, not as
      // strings, so their items must stay separated by white space and keep the WxH@rate form.
      for (const char* list : {"established", "standardTimings"}) {
        std::vector<std::string> modes;
        for (const Json& m : b[list].items)
          modes.push_back(Mode(m["hActive"].number, m["vActive"].number, m["refreshHz"].number));
        f[{n, list}] = Join(modes);
      }
      f[{n, "detailedTimings"}] = timings(b["detailedTimings"]);
      const Json& r = b["rangeLimits"];
      // Reads like "56-76Hz 30-83kHz 170.00MHz bare limits". The kind comes last in our JSON's own
      // words; TheirFields translates edid-decode's names into them.
      f[{n, "rangeLimits"}] =
          r.IsNull() ? "null"
                     : Fixed(r["minVHz"].number, 0) + "-" + Fixed(r["maxVHz"].number, 0) + "Hz " +
                           Fixed(r["minHKHz"].number, 0) + "-" + Fixed(r["maxHKHz"].number, 0) + "kHz " +
                           Fixed(r["maxPixelClockMHz"].number, 2) + "MHz " + r["kind"].text;
      std::vector<std::string> kinds;
      for (const Json& d : b["descriptors"].items) kinds.push_back(d["kind"].text);
      f[{n, "descriptors"}] = Join(kinds);
    } else if (type == "CEA-861") {
      for (const char* flag : {"underscan", "basicAudio", "ycbcr444", "ycbcr422"})
        f[{n, flag}] = b[flag].boolean ? "true" : "false";
      f[{n, "nativeDtds"}] = Fixed(b["nativeDtds"].number, 0);
      std::vector<std::string> vics;
      for (const Json& v : b["vics"].items)
        vics.push_back(Fixed(v["vic"].number, 0) + (v["native"].boolean ? "*" : "") + ":" +
                       (v["hActive"].IsNull()
                            ? "?"
                            : Fixed(v["hActive"].number, 0) + "x" + Fixed(v["vActive"].number, 0) +
                                  (v["interlaced"].boolean ? "i" : "") + "@" +
                                  Fixed(v["refreshHz"].number, 3)));
      f[{n, "vics"}] = Join(vics);
      std::vector<std::string> audio;
      for (const Json& a : b["audio"].items) {
        std::vector<std::string> rates, depths;
        for (const Json& r : a["ratesKHz"].items) rates.push_back(Fixed(r.number, 1));
        // Formats without bit depths leave an empty list behind the "b", and a missing bit rate
        // gives "m-". A two-channel line may read "Linear PCM ch2 r32.0,44.1,48.0 b16,20,24 m-".
        if (!a["bitDepths"].IsNull())
          for (const Json& d : a["bitDepths"].items) depths.push_back(Fixed(d.number, 0));
        audio.push_back(a["name"].text + " ch" + Fixed(a["channels"].number, 0) + " r" + Join(rates, ",") +
                        " b" + Join(depths, ",") + " m" +
                        (a["maxBitrateKbps"].IsNull() ? "-" : Fixed(a["maxBitrateKbps"].number, 0)));
      }
      f[{n, "audio"}] = Join(audio, " | ");
      std::vector<std::string> speakers;
      for (const Json& s : b["speakers"].items) speakers.push_back(s.text);
      f[{n, "speakers"}] = Join(speakers);
      const Json& h = b["hdmi"];
      std::vector<std::string> deep;
      if (!h.IsNull())
        for (const Json& d : h["deepColor"].items) deep.push_back(d.text);
      // Address, maximum clock or "-", then the deep colour names joined by commas. With no deep
      // colour the text ends in a space; TheirFields builds its string from the same three parts,
      // so that space is on both sides.
      f[{n, "hdmi"}] = h.IsNull() ? "null"
                                  : h["physicalAddress"].text + " " +
                                        (h["maxTmdsMHz"].IsNull() ? "-" : Fixed(h["maxTmdsMHz"].number, 0)) +
                                        " " + Join(deep, ",");
      f[{n, "detailedTimings"}] = timings(b["detailedTimings"]);
      auto numbers = [](const Json& list) {
        std::vector<std::string> out;
        for (const Json& v : list.items) out.push_back(Fixed(v.number, 0));
        return Join(out);
      };
      f[{n, "hdmiVics"}] = numbers(b["hdmiVics"]);
      f[{n, "y420Vics"}] = numbers(b["y420Vics"]);
      f[{n, "y420CapabilityMap"}] = numbers(b["y420CapabilityMap"]);
      std::vector<std::string> colours;
      for (const Json& c : b["colorimetry"].items) colours.push_back(c.text);
      f[{n, "colorimetry"}] = Join(colours);
      const Json& hdr = b["hdrStaticMetadata"];
      if (hdr.IsNull()) {
        f[{n, "hdrStaticMetadata"}] = "null";
      } else {
        // The order is fixed: transfer functions, metadata types, then maximum, frame-average and
        // minimum luminance, with "-" for one not given. TheirFields appends its three luminances
        // in this order however the lines came.
        std::vector<std::string> parts;
        for (const Json& e : hdr["eotfs"].items) parts.push_back(e.text);
        for (const Json& t : hdr["staticMetadataTypes"].items) parts.push_back("type " + Fixed(t.number, 0));
        for (const char* key : {"maxLuminance", "maxFrameAvgLuminance", "minLuminance"})
          parts.push_back(hdr[key].IsNull() ? "-" : Fixed(hdr[key].number, 3));
        f[{n, "hdrStaticMetadata"}] = Join(parts, "; ");
      }
      f[{n, "hdmiForum"}] = HdmiForumLines(b["hdmiForum"]);
      const Json& vc = b["videoCapability"];
      // Five answers without their labels, in the order edid-decode prints its lines. The order
      // tells which answer belongs to which question, so a swap on one side is seen as a
      // difference.
      f[{n, "videoCapability"}] = vc.IsNull()
                                      ? "null"
                                      : Join({vc["ycbcrQuantization"].text, vc["rgbQuantization"].text,
                                              vc["ptScan"].text, vc["itScan"].text, vc["ceScan"].text},
                                             "; ");
    } else if (type == "DisplayID") {
      f[{n, "version"}] = b["version"].text;
      f[{n, "productType"}] = b["productType"].text;
      std::vector<std::string> names;
      for (const Json& d : b["dataBlocks"].items) names.push_back(d["name"].text);
      f[{n, "dataBlocks"}] = Join(names, "; ");
      f[{n, "detailedTimings"}] = timings(b["detailedTimings"]);
      const Json& t = b["tiledDisplay"];
      // Tile counts, location, tile size, vendor, product code and serial number in one string,
      // such as "2x1 at 0,0 2560x2880 ABC 1 2". One failing part therefore shows the whole
      // topology of both sides.
      f[{n, "tiledDisplay"}] =
          t.IsNull() ? "null"
                     : Fixed(t["hTiles"].number, 0) + "x" + Fixed(t["vTiles"].number, 0) + " at " +
                           Fixed(t["hLocation"].number, 0) + "," + Fixed(t["vLocation"].number, 0) + " " +
                           Fixed(t["tileWidth"].number, 0) + "x" + Fixed(t["tileHeight"].number, 0) + " " +
                           t["vendor"].text + " " + Fixed(t["productCode"].number, 0) + " " +
                           Fixed(t["serialNumber"].number, 0);
      f[{n, "sectionChecksumOk"}] = b["sectionChecksumOk"].boolean ? "true" : "false";
    }
  }
  return f;
}

// edid-decode's names of the descriptors and of the range-limit kinds.
std::string DescriptorKind(const std::string& title) {
  // The right-hand names are the "kind" words of our JSON. A new kind there needs its edid-decode
  // title here.
  static const std::map<std::string, std::string> kKinds = {
      {"Display Product Name", "productName"},
      {"Display Product Serial Number", "serialText"},
      {"Alphanumeric Data String", "text"},
      {"Display Range Limits", "rangeLimits"},
      {"Dummy Descriptor", "dummy"},
      {"Empty Descriptor", "empty"},
      {"Established timings III", "establishedTimingsIII"},
      {"Standard Timing Identifications", "standardTimings"},
      {"CVT 3 Byte Timing Codes", "cvtCodes"},
      {"Color Point Data", "colourPoint"},
      {"Color Management Data", "colourManagement"},
  };
  // Titles with a changing tail are matched by prefix before the table is asked: "DTD 1" and "DTD
  // 2" are both a detailed timing.
  if (title.rfind("DTD ", 0) == 0) return "detailedTiming";
  if (title.rfind("Manufacturer-Specified", 0) == 0 || title.rfind("SPWG Descriptor", 0) == 0)
    return "manufacturer";
  const auto it = kKinds.find(title);
  // An unknown title comes back with a question mark in front, so the failure message shows the
  // name edid-decode used.
  return it == kKinds.end() ? "?" + title : it->second;
}

// Reads edid-decode's text line by line into the same map OurFields builds. A "Block" heading sets
// the kind of block, a line indented by two spaces sets the section, and deeper lines are read
// according to both. Simple values go straight into the map; lists, timings and audio formats are
// gathered and written by flushBlock when the block ends.
Fields TheirFields(const std::string& text) {
  Fields f;
  std::istringstream in(text);
  std::string line, section, kind;
  int block = -1;
  std::vector<std::string> established, standard, descriptors, timings, vics, audio, speakers;
  std::string audioName, audioChannels, audioRates, audioDepths, audioRate;
  std::string hdmiAddress, hdmiTmds;
  std::vector<std::string> deep;
  std::vector<std::string> hdmiVics, y420Vics, y420Map, colours, hdr, forum, capability, idBlocks;
  // The luminances start as "-", the mark our side writes for one that is not given, and
  // flushBlock sets them back for the next block. The variable tiled holds the tile's serial
  // number, which is the last part of the topology string.
  std::string hdrMax = "-", hdrAvg = "-", hdrMin = "-", tiled, tiles, tileAt, tileSize, tileVendor,
              tileProduct;
  // A timing is read over three lines.
  struct Pending {
    // The timing being read: a heading line fills size, rate and clock, and the H and V lines
    // after it fill the rest. What no line supplies keeps these defaults, so a timing without
    // image size gets 0x0mm and one without its side lines gets '?' as polarity.
    int h = 0, v = 0;
    bool interlaced = false;
    long kHz = 0;
    int hs[4] = {}, vs[4] = {};
    char hPol = '?', vPol = '?';
    bool separate = true;
    int wMm = 0, hMm = 0;
    double hz = 0;
    // Counts the H and V lines met since the heading; those after the second are not read.
    int sides = 0;
  } t;
  bool inTiming = false;
  // Writes the timing being read, if there is one, and does nothing otherwise. It can therefore be
  // called at any point where a timing may have ended: a new heading, a new section, another
  // descriptor or the end of the block.
  auto flushTiming = [&] {
    if (!inTiming) return;
    timings.push_back(TimingLine(t.h, t.v, t.interlaced, t.kHz, t.hs, t.vs, t.separate ? t.hPol : '?',
                                 t.separate ? t.vPol : '?', t.wMm, t.hMm, t.hz));
    inTiming = false;
  };
  // An empty name means no audio format is being read. The name, rates, depths and bit rate are
  // emptied after writing, so a format without depths or bit rate does not take over those of the
  // one before.
  auto flushAudio = [&] {
    if (audioName.empty()) return;
    audio.push_back(audioName + " ch" + audioChannels + " r" + audioRates + " b" + audioDepths + " m" +
                    (audioRate.empty() ? "-" : audioRate));
    audioName.clear();
    audioDepths.clear();
    audioRates.clear();
    audioRate.clear();
  };
  // Closes a block: finishes a timing or audio format still open, writes the gathered lists under
  // the block's number and empties them. It has to run before the block number and kind change, or
  // the lists would go to the next block. Before the first heading the number is -1 and nothing is
  // written.
  auto flushBlock = [&] {
    flushTiming();
    flushAudio();
    if (block < 0) return;
    if (kind == "base") {
      f[{block, "established"}] = Join(established);
      f[{block, "standardTimings"}] = Join(standard);
      f[{block, "descriptors"}] = Join(descriptors);
      f[{block, "detailedTimings"}] = Join(timings, " | ");
      // edid-decode leaves out a line where our JSON has a null. Fields written directly into the
      // map are filled in here if no line set them, so that both sides say "null" and not one of
      // them "(absent)".
      if (!f.count({block, "rangeLimits"})) f[{block, "rangeLimits"}] = "null";
      if (!f.count({block, "screenSizeCm"})) f[{block, "screenSizeCm"}] = "null";
      if (!f.count({block, "gamma"})) f[{block, "gamma"}] = "null";
    } else if (kind == "cta") {
      // Likewise for CTA-861: a feature without a line counts as "false", and a missing count of
      // native timings as 0, which is what the JSON side writes for these.
      for (const char* flag : {"underscan", "basicAudio", "ycbcr444", "ycbcr422"})
        if (!f.count({block, flag})) f[{block, flag}] = "false";
      if (!f.count({block, "nativeDtds"})) f[{block, "nativeDtds"}] = "0";
      f[{block, "vics"}] = Join(vics);
      f[{block, "audio"}] = Join(audio, " | ");
      f[{block, "speakers"}] = Join(speakers);
      f[{block, "hdmi"}] = hdmiAddress.empty() ? "null"
                                               : hdmiAddress + " " + (hdmiTmds.empty() ? "-" : hdmiTmds) +
                                                     " " + Join(deep, ",");
      f[{block, "detailedTimings"}] = Join(timings, " | ");
      f[{block, "hdmiVics"}] = Join(hdmiVics);
      f[{block, "y420Vics"}] = Join(y420Vics);
      f[{block, "y420CapabilityMap"}] = Join(y420Map);
      f[{block, "colorimetry"}] = Join(colours);
      // The luminances are added only if a transfer function or metadata type was listed; an empty
      // list stands for a block that is not there.
      if (!hdr.empty()) {
        hdr.insert(hdr.end(), {hdrMax, hdrAvg, hdrMin});
        f[{block, "hdrStaticMetadata"}] = Join(hdr, "; ");
      } else {
        f[{block, "hdrStaticMetadata"}] = "null";
      }
      std::sort(forum.begin(), forum.end());
      f[{block, "hdmiForum"}] = forum.empty() ? "null" : Join(forum, "; ");
      f[{block, "videoCapability"}] = capability.empty() ? "null" : Join(capability, "; ");
    } else if (kind == "displayid") {
      // Version, product type and section checksum have no default here, as their lines write them
      // into the map directly. A missing product type is then skipped by the field test, and a
      // missing one of the others shows as "(absent)".
      f[{block, "dataBlocks"}] = Join(idBlocks, "; ");
      f[{block, "detailedTimings"}] = Join(timings, " | ");
      f[{block, "tiledDisplay"}] = tiles.empty() ? "null"
                                                 : tiles + " at " + tileAt + " " + tileSize + " " +
                                                       tileVendor + " " + tileProduct + " " + tiled;
    }
    // Everything gathered is emptied, or the next block would repeat the modes and blocks of this
    // one. For the topology it is tiles that decides whether anything is written, so once it is
    // empty the other parts are not used.
    established.clear(), standard.clear(), descriptors.clear(), timings.clear(), vics.clear(),
        speakers.clear();
    audio.clear(), deep.clear(), hdmiAddress.clear(), hdmiTmds.clear();
    hdmiVics.clear(), y420Vics.clear(), y420Map.clear(), colours.clear(), hdr.clear(), forum.clear();
    capability.clear(), idBlocks.clear(), tiled.clear(), tiles.clear();
    hdrMax = hdrAvg = hdrMin = "-";
  };
  static const std::regex kBlock(R"(^Block (\d+), (.*):$)");
  static const std::regex kMode(R"(^    [^:]+:\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz)");
  // Groups: 1 the DTD label, 2 and 3 the size, 4 the interlace mark, 5 the rate in Hz, 6 the clock
  // in MHz and 7 the optional notes in brackets, which hold the image size and the kind of sync.
  static const std::regex kTimingHead(
      R"(^    (DTD \d+):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz.*?\s([\d.]+) MHz(?: \((.*)\))?$)");
  // One pattern serves both axes. Group 1 tells H from V, 2 to 4 are front porch, sync and back
  // porch, 5 is the polarity letter and 6 the border, present only if the line prints one.
  static const std::regex kSide(
      R"(^\s+([HV])front\s+(\d+) [HV]sync\s+(\d+) [HV]back\s+(\d+) [HV]pol ([PN])(?: [HV]border (\d+))?)");
  static const std::regex kImage(R"((\d+) mm x (\d+) mm)");
  static const std::regex kRanges(
      R"(Monitor ranges \(([^)]+)\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H, max dotclock ([\d.]+) MHz)");
  // The text between the rate and the end is matched lazily, so a closing "(native)" is left for
  // group 6. A greedy match would swallow it and every code would look non-native.
  static const std::regex kVic(R"(^    VIC\s+(\d+):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz.*?(\(native\))?$)");
  static const std::regex kChroma(R"(^    (Red|Green|Blue|White)\s*: ([\d.]+), ([\d.]+))");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kBlock)) {
      // The heading of the next block is the only sign that the last one has ended, so the old
      // block is written first, while block and kind still describe it.
      flushBlock();
      block = std::stoi(m[1]);
      // Blocks of a kind not named here become "other" and their lines are skipped. Nothing is
      // compared for them on either side, as OurFields has no branch for other types.
      kind = m[2] == "Base EDID"                         ? "base"
             : m[2].str().rfind("CTA-861", 0) == 0       ? "cta"
             : m[2].str().rfind("DisplayID Ext", 0) == 0 ? "displayid"
                                                         : "other";
      section.clear();
      continue;
    }
    if (block < 0 || kind == "other") continue;
    // Exactly two spaces make a section heading, which also ends any timing or audio format being
    // read. The section keeps its closing colon, so the comparisons further down include it.
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
      flushTiming();
      flushAudio();
      section = line.substr(2);
      if (kind == "cta") {
        if (section == "Underscans IT Video Formats by default") f[{block, "underscan"}] = "true";
        if (section == "Basic audio support") f[{block, "basicAudio"}] = "true";
        if (section == "Supports YCbCr 4:4:4") f[{block, "ycbcr444"}] = "true";
        if (section == "Supports YCbCr 4:2:2") f[{block, "ycbcr422"}] = "true";
        if (section.rfind("Native detailed modes: ", 0) == 0) f[{block, "nativeDtds"}] = section.substr(23);
      } else if (kind == "displayid") {
        if (section.rfind("Version: ", 0) == 0) f[{block, "version"}] = section.substr(9);
        // The type has two labels in edid-decode's text, "Display Product Type" and "Display
        // Product Primary Use Case". Both go into the one field our JSON has.
        if (section.rfind("Display Product Type: ", 0) == 0) f[{block, "productType"}] = section.substr(22);
        if (section.rfind("Display Product Primary Use Case: ", 0) == 0)
          f[{block, "productType"}] = section.substr(34);
        if (section.rfind("Checksum: ", 0) == 0)
          f[{block, "sectionChecksumOk"}] = section.find("should be") == std::string::npos ? "true" : "false";
        // Cuts right after the words "Data Block", 10 characters, so a tag or colon behind them is
        // dropped and the name equals the one in our JSON. Headings without these words are not
        // blocks and add nothing.
        if (const auto at = section.find("Data Block"); at != std::string::npos)
          idBlocks.push_back(section.substr(0, at + 10));
      }
      continue;
    }
    static const std::regex kIdTiming(R"(^    DTD:\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz.*?\s([\d.]+) MHz)");
    static const std::regex kHdmiVic(R"(^\s+HDMI VIC (\d+):)");
    static const std::regex kLuminance(
        R"(^    Desired content (max|max frame-average|min) luminance: \d+ \(([\d.]+) cd)");
    const bool forumSection = section.rfind("Vendor-Specific Data Block (HDMI Forum)", 0) == 0 ||
                              section.rfind("HDMI Forum Sink Capability Data Block", 0) == 0;
    // DisplayID timings have an unnumbered "DTD:" label and may stand under various sections, so
    // they are recognised by their form and by the kind of block. The lines with the blanking that
    // follow are read further down, as for the other timings.
    if (kind == "displayid" && std::regex_search(line, m, kIdTiming)) {
      flushTiming();
      inTiming = true;
      t = Pending{};
      t.h = std::stoi(m[1]);
      t.v = std::stoi(m[2]);
      t.interlaced = m[3].length() > 0;
      t.hz = std::stod(m[4]);
      // The printed MHz value is turned into whole kHz, 148.500 into 148500. It is rounded because
      // the product of a decimal fraction and 1000 can land just below the whole number, which
      // plain truncation would make one kHz less.
      t.kHz = std::lround(std::stod(m[5]) * 1000);
      continue;
    }
    if (kind == "displayid" && section.rfind("Tiled Display Topology", 0) == 0) {
      if (std::regex_search(line, m, std::regex(R"(Num horizontal tiles: (\d+) Num vertical tiles: (\d+))")))
        tiles = m[1].str() + "x" + m[2].str();
      if (std::regex_search(line, m, std::regex(R"(Tile location: (\d+), (\d+))")))
        tileAt = m[1].str() + "," + m[2].str();
      if (std::regex_search(line, m, std::regex(R"(Tile resolution: (\d+x\d+))"))) tileSize = m[1];
      if (line.rfind("    Tiled Display Manufacturer/Vendor ID: ", 0) == 0) tileVendor = line.substr(42);
      if (line.rfind("    Tiled Display Product ID Code: ", 0) == 0) tileProduct = line.substr(35);
      if (line.rfind("    Tiled Display Serial Number: ", 0) == 0) tiled = line.substr(33);
      continue;
    }
    if (kind == "cta") {
      if (section.rfind("Vendor-Specific Data Block (HDMI), OUI", 0) == 0 &&
          std::regex_search(line, m, kHdmiVic))
        hdmiVics.push_back(m[1]);
      if (section == "YCbCr 4:2:0 Video Data Block:" && std::regex_search(line, m, kVic))
        y420Vics.push_back(m[1]);
      if (section == "YCbCr 4:2:0 Capability Map Data Block:" && std::regex_search(line, m, kVic))
        y420Map.push_back(m[1]);
      // The names stand at column 4, one per line, and are kept in the order printed. Lines that
      // begin with "Reserved" are left out of the list.
      if (section == "Colorimetry Data Block:" && line.rfind("    Reserved", 0) != 0)
        colours.push_back(line.substr(4));
      if (section == "HDR Static Metadata Data Block:") {
        // The metadata type is tested first because its line has the same six-space indent as the
        // transfer functions, and the general branch would otherwise take it as one. The luminance
        // lines are indented by four and reach the last test.
        if (line.rfind("      Static metadata type ", 0) == 0)
          hdr.push_back("type " + line.substr(27));
        else if (line.rfind("      ", 0) == 0)
          hdr.push_back(line.substr(6));
        else if (std::regex_search(line, m, kLuminance))
          (m[1] == "max" ? hdrMax : m[1] == "min" ? hdrMin : hdrAvg) = Fixed(std::stod(m[2]), 3);
      }
      // Takes lines indented by exactly four spaces; deeper ones explain the line above and have
      // no counterpart in HdmiForumLines.
      if (forumSection && line.rfind("    ", 0) == 0 && line[4] != ' ') forum.push_back(line.substr(4));
      if (section == "Video Capability Data Block:" && line.rfind("    ", 0) == 0)
        capability.push_back(line.substr(line.find(": ") + 2));
    }
    if (kind == "base" &&
        std::regex_search(line, m, std::regex(R"(^    Maximum image size: (\d+) cm x (\d+) cm)")))
      f[{block, "screenSizeCm"}] = m[1].str() + "x" + m[2].str();
    else if (kind == "base" && line.rfind("    Gamma: ", 0) == 0)
      f[{block, "gamma"}] = line.substr(11);
    else if (kind == "base" && std::regex_search(line, m, kChroma)) {
      std::string name = m[1];
      // edid-decode writes "Red", our key is "chromaticity.red", so the first letter is lowered
      // before the key is built.
      name[0] = static_cast<char>(std::tolower(name[0]));
      f[{block, "chromaticity." + name}] = m[2].str() + ", " + m[3].str();
    } else if (section == "Established Timings I & II:" && std::regex_search(line, m, kMode))
      established.push_back(m[1].str() + "x" + m[2].str() + "@" + m[4].str());
    else if (section == "Standard Timings:" && std::regex_search(line, m, kMode))
      standard.push_back(m[1].str() + "x" + m[2].str() + "@" + m[4].str());
    else if (section == "Detailed Timing Descriptors:" && std::regex_match(line, m, kTimingHead)) {
      // Two timings may follow each other under one heading, so the earlier one is written before
      // its place is reset. The fresh Pending also sets the count of side lines back to 0.
      flushTiming();
      inTiming = true;
      t = Pending{};
      t.h = std::stoi(m[2]);
      t.v = std::stoi(m[3]);
      t.interlaced = m[4].length() > 0;
      t.hz = std::stod(m[5]);
      t.kHz = std::lround(std::stod(m[6]) * 1000);
      const std::string notes = m[7];
      std::smatch mm;
      if (std::regex_search(notes, mm, kImage)) t.wMm = std::stoi(mm[1]), t.hMm = std::stoi(mm[2]);
      // Only digital separate sync has a polarity for each axis in our JSON, so the word
      // "composite" in the notes makes flushTiming print '?' for both, whatever letters the side
      // lines carry.
      t.separate = notes.find("composite") == std::string::npos;
      // In the base block a detailed timing takes one of the descriptor places, so it is noted
      // there as well, in its turn among the others. The CTA-861 blocks have no such list.
      if (kind == "base") descriptors.push_back("detailedTiming");
    } else if (inTiming && std::regex_search(line, m, kSide)) {
      // The counter goes up with each side line, so H and V are read at 0 and 1 and a third line
      // is passed over. Without this the second V line of an interlaced timing would overwrite the
      // first.
      if (t.sides++ >= 2) continue;  // an interlaced timing repeats V for the other field
      int* side = m[1] == "H" ? t.hs : t.vs;
      side[0] = std::stoi(m[2]), side[1] = std::stoi(m[3]), side[2] = std::stoi(m[4]);
      // The border is printed only where there is one; otherwise it is 0, as in our line.
      side[3] = m[6].matched ? std::stoi(m[6]) : 0;
      (m[1] == "H" ? t.hPol : t.vPol) = m[5].str()[0];
    } else if (kind == "base" && section == "Detailed Timing Descriptors:" && line.size() > 4 &&
               line.compare(0, 4, "    ") == 0 && line[4] != ' ') {
      // Another descriptor ends a timing before it. The title runs to the first colon; without a
      // colon find gives npos and substr takes the rest of the line, so a title with nothing
      // behind it is read too.
      flushTiming();
      descriptors.push_back(DescriptorKind(line.substr(4, line.find(':') - 4)));
    } else if (kind == "base" && std::regex_search(line, m, kRanges)) {
      static const std::map<std::string, std::string> kRangeKinds = {{"GTF", "default GTF"},
                                                                     {"Bare Limits", "bare limits"},
                                                                     {"Secondary GTF", "secondary GTF"},
                                                                     {"CVT", "CVT"}};
      const auto it = kRangeKinds.find(m[1]);
      // Lays the groups out as OurFields does, with the clock brought to two decimals, so "170
      // MHz" and 170.00 read the same. A kind missing from the table is kept as edid-decode names
      // it.
      f[{block, "rangeLimits"}] = m[2].str() + "-" + m[3].str() + "Hz " + m[4].str() + "-" + m[5].str() +
                                  "kHz " + Fixed(std::stod(m[6]), 2) + "MHz " +
                                  (it == kRangeKinds.end() ? m[1].str() : it->second);
    } else if (section == "Video Data Block:" && std::regex_match(line, m, kVic)) {
      vics.push_back(m[1].str() + (m[6].matched ? "*" : "") + ":" + m[2].str() + "x" + m[3].str() +
                     m[4].str() + "@" + Fixed(std::stod(m[5]), 3));
    } else if (section == "Audio Data Block:") {
      // The name of a format stands at column 4 and ends in a colon, its details are indented
      // deeper. The length of size minus 5 drops the four spaces and the colon: "    Linear PCM:"
      // has 15 characters and leaves 10.
      if (line.size() > 4 && line[4] != ' ' && line.back() == ':') {
        flushAudio();
        audioName = line.substr(4, line.size() - 5);
      } else if (line.rfind("      Max channels: ", 0) == 0) {
        audioChannels = line.substr(20);
      } else if (line.rfind("      Supported sample rates (kHz): ", 0) == 0) {
        std::vector<double> rates;
        std::istringstream r(line.substr(36));
        for (double v; r >> v;) rates.push_back(v);
        // Put in ascending order, whatever order edid-decode prints. Our side takes the JSON's
        // order as it is, so agreement also means that the JSON lists its rates ascending.
        std::sort(rates.begin(), rates.end());
        std::vector<std::string> parts;
        for (double v : rates) parts.push_back(Fixed(v, 1));
        audioRates = Join(parts, ",");
      } else if (line.rfind("      Supported sample sizes (bits):", 0) == 0) {
        std::vector<int> depths;
        // The prefix of this line ends at the colon, so the text from 36 on may begin with a
        // space, which the stream skips. If no sizes follow, substr yields an empty string and the
        // list stays empty.
        std::istringstream r(line.substr(36));
        for (int v; r >> v;) depths.push_back(v);
        std::sort(depths.begin(), depths.end());
        std::vector<std::string> parts;
        for (int v : depths) parts.push_back(std::to_string(v));
        audioDepths = Join(parts, ",");
      } else if (std::regex_search(line, m, std::regex(R"(Maximum bit rate: (\d+) kb/s)"))) {
        audioRate = m[1];
      }
    } else if (section == "Speaker Allocation Data Block:" && line.find(" - ") != std::string::npos) {
      // Only the abbreviation before " - " is kept, such as "FL/FR"; the full name behind it is
      // not in our JSON's list.
      speakers.push_back(line.substr(4, line.find(" - ") - 4));
    } else if (section.rfind("Vendor-Specific Data Block (HDMI), OUI 00-0C-03", 0) == 0) {
      if (line.rfind("    Source physical address: ", 0) == 0) hdmiAddress = line.substr(29);
      if (std::regex_search(line, m, std::regex(R"(^    Maximum TMDS clock: (\d+) MHz)"))) hdmiTmds = m[1];
      if (std::regex_match(line, m, std::regex(R"(^    (DC_\w+)$)"))) deep.push_back(m[1]);
    }
  }
  // No heading follows the last block, so it has to be written here. Without this call the last
  // block of each file would be missing.
  flushBlock();
  return f;
}

// Fields where edid-decode rightly reads something else, and why: by file,
// then "block/field".
const std::map<std::string, std::map<std::string, std::string>> kKnownFieldDifferences = {
    {"lg-display-lgd4601-v1-19.bin",
     {{"0/descriptors",
       "descriptors 3 and 4 are ASCII text (tag 0xfe); edid-decode reads a laptop panel's text as SPWG "
       "data"}}},
    {"samsung-tv-2020-overrun.bin",
     {{"1/detailedTimings",
       "garbage interlaced timings with vertical borders: edid-decode leaves the borders out of the frame's "
       "lines for the rate, we count them as the descriptor's blanking does"}}},
};

// Modes named by bits carry a nominal whole rate (640x480@72), where
// edid-decode prints the rate of the timing (72.809 Hz).
bool SameModes(const std::string& ours, const std::string& theirs) {
  // Walks both lists in step, so modes must come in the same order and number. The sizes must be
  // equal as text, and the rates may differ by less than 1 Hz: 72 against 72.809 is 0.809 apart
  // and passes, 72 against 75 does not.
  std::istringstream a(ours), b(theirs);
  std::string x, y;
  while (a >> x) {
    if (!(b >> y)) return false;
    const auto ax = x.find('@'), by = y.find('@');
    if (x.substr(0, ax) != y.substr(0, by) ||
        std::fabs(std::stod(x.substr(ax + 1)) - std::stod(y.substr(by + 1))) >= 1)
      return false;
  }
  // Anything left on the other side is a mode we do not list, so the lists differ.
  return !(b >> y);
}

bool SameChromaticity(const std::string& a, const std::string& b) {
  // edid-decode cuts to four decimals where we round.
  double ax = 0, ay = 0, bx = 0, by = 0;
  // Text that does not hold two numbers, such as "(absent)", compares as different.
  if (std::sscanf(a.c_str(), "%lf, %lf", &ax, &ay) != 2 || std::sscanf(b.c_str(), "%lf, %lf", &bx, &by) != 2)
    return false;
  // Rounding and cutting the same value can differ by one step of the fourth decimal, 0.0001. The
  // limit lies between one step and two: 0.6396 against 0.6395 passes, against 0.6394 it fails.
  return std::fabs(ax - bx) < 0.00015 && std::fabs(ay - by) < 0.00015;
}

// Carries only the parameter, the path of one sample. The field test runs once per file through
// it; the other tests with this name are plain ones that do not use the class.
class EdidDecodeContract : public ::testing::TestWithParam<fs::path> {};

}  // namespace

// Runs our command and edid-decode on the same sample, turns both outputs into field maps and
// compares them key by key. Each field has its own expectation, so one run shows all differences
// of a file.
TEST_P(EdidDecodeContract, ShowJsonAgreesFieldByField) {
  const fs::path file = GetParam();
  const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
  ASSERT_EQ(ours.code, 0) << ours.err;
  const Fields a = OurFields(Json::Parse(ours.out));
  const Fields b = TheirFields(RunEdidDecode("'" + file.string() + "'"));
  // Stops early with a clear message if edid-decode is missing or prints something else, instead
  // of reporting each field as absent.
  ASSERT_FALSE(b.empty()) << "edid-decode printed nothing we could read";
  const auto knownIt = kKnownFieldDifferences.find(file.filename().string());
  std::set<std::string> stillDiffering;
  std::set<std::pair<int, std::string>> keys;
  // The keys of both maps are joined, so a field only one side has is compared too, with
  // "(absent)" standing for the other.
  for (const auto& [key, value] : a) keys.insert(key);
  for (const auto& [key, value] : b) keys.insert(key);
  for (const auto& key : keys) {
    const std::string mine = a.count(key) ? a.at(key) : "(absent)";
    const std::string theirs = b.count(key) ? b.at(key) : "(absent)";
    // Chromaticities and the two lists of nominal modes get the tolerant comparisons; all other
    // fields must be equal as strings.
    const bool same = key.second.rfind("chromaticity.", 0) == 0 ? SameChromaticity(mine, theirs)
                      : key.second == "established" || key.second == "standardTimings"
                          ? SameModes(mine, theirs)
                          : mine == theirs;
    // edid-decode names the product type of the first DisplayID block only.
    if (key.second == "productType" && !b.count(key)) continue;
    const std::string name = std::to_string(key.first) + "/" + key.second;
    if (knownIt != kKnownFieldDifferences.end() && knownIt->second.count(name)) {
      // A listed field does not fail here; it is only noted when it still differs. The check after
      // the loop then demands a note for each entry, so an entry whose field agrees again, or no
      // longer exists on either side, makes the test fail.
      if (!same) stillDiffering.insert(name);
      continue;
    }
    EXPECT_TRUE(same) << file.filename().string() << " block " << key.first << " field " << key.second
                      << "\n  ours:        " << mine << "\n  edid-decode: " << theirs;
  }
  if (knownIt != kKnownFieldDifferences.end()) {
    for (const auto& [name, why] : knownIt->second)
      EXPECT_TRUE(stillDiffering.count(name))
          << file.filename().string() << " " << name << " is listed as differing, but now agrees: " << why;
  }
}

// How often each key of the modern blocks agrees over all samples, and that
// the samples hold each of them at least once: a key no sample carries is
// compared nowhere.
TEST(EdidDecodeContract, ModernBlockKeysAreCarriedAndAgree) {
  const std::vector<std::string> keys = {"hdmiVics",        "y420Vics",          "y420CapabilityMap",
                                         "colorimetry",     "hdrStaticMetadata", "hdmiForum",
                                         "videoCapability", "version",           "productType",
                                         "dataBlocks",      "tiledDisplay",      "sectionChecksumOk"};
  std::map<std::string, std::pair<int, int>> tally;  // key: (agree, compared)
  std::map<std::string, int> carried;                // samples where it holds something
  for (const fs::path& file : SampleFiles()) {
    const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
    ASSERT_EQ(ours.code, 0) << ours.err;
    const Fields a = OurFields(Json::Parse(ours.out));
    const Fields b = TheirFields(RunEdidDecode("'" + file.string() + "'"));
    for (const auto& [key, value] : a) {
      // Counts a field only where both maps have it. Fields edid-decode left out are the business
      // of the field test, not of this tally.
      if (std::find(keys.begin(), keys.end(), key.second) == keys.end() || !b.count(key)) continue;
      auto& [agree, compared] = tally[key.second];
      ++compared;
      // Plain string equality, so the tally reports agreement and does not fail on a difference.
      // The only failures here are keys no sample carries and samples `show` cannot read.
      agree += value == b.at(key);
      // An empty list and "null" mean the block lacks the feature. The count goes up once per
      // block, so a file with two such blocks adds two. A checksum verdict is never empty and
      // counts wherever it is compared.
      if (!value.empty() && value != "null") ++carried[key.second];
    }
  }
  for (const std::string& key : keys) {
    std::printf("  %-20s %3d / %3d agree, carried by %d blocks\n", key.c_str(), tally[key].first,
                tally[key].second, carried[key]);
    EXPECT_GT(carried[key], 0) << key << " is carried by no sample";
  }
}

// The image-wide CEA checks fault exactly where edid-decode -c fails the
// sample for the same reason.
TEST(EdidDecodeContract, CeaImageChecksFaultWhereEdidDecodeDoes) {
  // A 512-byte dump of a 256-byte EDID read twice: edid-decode judges the
  // second copy's CTA block on its own and misses its VCDB once more.
  const std::set<std::string> kKnown = {"viewsonic-vx2252-dup512.bin"};
  int vcdbFaults = 0, duplicateFaults = 0;
  for (const fs::path& file : SampleFiles()) {
    SCOPED_TRACE(file.filename().string());
    if (kKnown.count(file.filename().string())) continue;
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    std::set<std::string> ours, theirs;
    // Passed checks are in the findings too and are skipped. For a duplicate the code number is
    // the last word of our message: the text behind the last space goes into the set, so that text
    // has to keep ending in the number.
    for (const CheckFinding& f : CheckEdid(image.image)) {
      if (f.ok) continue;
      if (f.code == "missing-vcdb") ours.insert("missing-vcdb"), ++vcdbFaults;
      if (f.code == "duplicate-vic") ours.insert(f.text.substr(f.text.rfind(' ') + 1)), ++duplicateFaults;
    }
    std::istringstream text(RunEdidDecode("-c '" + file.string() + "'"));
    static const std::regex kDuplicate(R"(Video Data Block: Duplicate VIC (\d+)\.)");
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
      // Both sides become sets holding the word "missing-vcdb" and the duplicated codes as text.
      // How often a message is repeated does not matter, but which codes are named does.
      if (line.find("Missing VCDB") != std::string::npos) theirs.insert("missing-vcdb");
      if (std::regex_search(line, m, kDuplicate)) theirs.insert(m[1]);
    }
    EXPECT_EQ(ours, theirs);
  }
  // If no sample raised a finding, the comparisons above would hold with empty sets and prove
  // nothing. These two lines keep at least one sample of each kind in the collection.
  EXPECT_GT(vcdbFaults, 0);
  EXPECT_GT(duplicateFaults, 0);
}

// Each check of what a source weighs raises a finding on exactly the samples
// where edid-decode -c prints one of the messages it stands for, warning or
// failure.
TEST(EdidDecodeContract, SourceChecksFireWhereEdidDecodeComplains) {
  // Pairs each of our codes with all the messages it answers for. A code counts as matched when
  // any alternative of its pattern is found, so rewording in edid-decode, or a new message with
  // the same meaning, is handled here.
  const std::vector<std::pair<std::string, std::regex>> kCodes = {
      {"srgb-chromaticity", std::regex("sRGB is signaled, but the chromaticities do not match|"
                                       "The chromaticities match sRGB, but sRGB is not signaled")},
      {"native-timings",
       std::regex("CTA-861: (Native (progressive|interlaced) (timings are a mix|resolution of)|"
                  "Multiple native|A native interlaced timing)|"
                  "set 'Native detailed modes' to 1|overriding the first detailed timings")},
      {"gtf", std::regex("GTF support is deprecated|GTF can't be combined")},
      {"image-size", std::regex("Mismatch of image size|DTD max image size")},
      {"it-overscan", std::regex("IT Video Formats are overscanned by default|IT video formats are always|"
                                 "IT scan behavior is expected")},
      {"no-product-name", std::regex("Missing Display Product Name")},
      {"no-range-limits", std::regex("Missing Display Range Limits Descriptor")},
      {"duplicate-block", std::regex("Only one instance of this Data Block|Duplicate HDMI Forum VSDB/SCDB")},
      {"unknown-extension", std::regex("Unknown Extension Block|Deprecated extension block")},
      {"unknown-data-block",
       std::regex("Unknown CTA-861 ([A-Za-z]+-Related )?Data Block \\((extended )?tag 0x")},
  };
  std::map<std::string, int> agree, fired;
  const std::vector<fs::path> files = SampleFiles();
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    std::set<std::string> ours;
    // A set, since one code may be raised several times for a file and only whether it fired is
    // compared.
    for (const CheckFinding& f : CheckEdid(image.image))
      if (!f.ok) ours.insert(f.code);
    const std::string theirs = RunEdidDecode("-c '" + file.string() + "'");
    for (const auto& [code, message] : kCodes) {
      const bool raised = ours.count(code) > 0;
      // Compared in both directions: a finding without a message fails as much as a message
      // without a finding.
      EXPECT_EQ(raised, std::regex_search(theirs, message)) << code;
      agree[code] += raised == std::regex_search(theirs, message);
      fired[code] += raised;
    }
  }
  for (const auto& [code, message] : kCodes) {
    std::printf("  %-18s %2d / %zu samples agree, raised on %d\n", code.c_str(), agree[code], files.size(),
                fired[code]);
    // Agreement by silence on both sides is not enough; each code has to fire on at least one
    // sample.
    EXPECT_GT(fired[code], 0) << code << " is raised by no sample";
  }
}

// Makes one test per sample file, named after it.
INSTANTIATE_TEST_SUITE_P(Samples, EdidDecodeContract, ::testing::ValuesIn(SampleFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are replaced: "a-b.c" becomes "a_b_c". Names must stay
                           // distinct, so two samples should not differ in punctuation alone. The
                           // cast is needed because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

namespace {

// The u2412m base block announcing one extension, then `extension`, both
// checksums right, as a file of its own.
fs::path WriteWithExtension(const Bytes& extension, const std::string& name) {
  Bytes image(2 * kBlockSize, 0);
  std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
  // Only the first block of the sample is read; any extension it has is replaced by the one given.
  in.read(reinterpret_cast<char*>(image.data()), kBlockSize);
  image[126] = 1;
  std::copy(extension.begin(), extension.end(), image.begin() + kBlockSize);
  // Runs after the extension count and the extension are in place, because both change the sums. A
  // wrong checksum would add messages that have nothing to do with the block under test.
  FixChecksums(image.data(), 2);
  const fs::path file =
      fs::temp_directory_path() / ("vexmora-" + name + "-" + std::to_string(::getpid()) + ".bin");
  // The stream is closed when the function returns, so the file is complete before a caller hands
  // its path to another program. The caller removes the file.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return file;
}

}  // namespace

// Every extension tag: a tag edid-decode names is one we name, and the tags
// it faults as unknown or deprecated are those `check` does not pass.
TEST(EdidDecodeContract, EveryExtensionTagIsKnownWhereEdidDecodeKnowsIt) {
  for (int tag = 0; tag < 256; ++tag) {
    SCOPED_TRACE(tag);
    Bytes extension(kBlockSize, 0);
    // Nothing but the tag and the checksum differs from zero, so both sides judge the tag and not
    // some content.
    extension[0] = static_cast<std::uint8_t>(tag);
    const fs::path file = WriteWithExtension(extension, "tag");
    const std::string theirs = RunEdidDecode("-c '" + file.string() + "'");
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    // Both readers are done with the file at this point. It is removed before the expectations,
    // and the loop leaves no 256 files behind.
    fs::remove(file);
    const std::string name = ExtensionName(image.image.bytes().data() + kBlockSize);
    // Both sides are truth values, so the test demands that a tag is unnamed in both or named in
    // both.
    EXPECT_EQ(theirs.find("Unknown EDID Extension Block") != std::string::npos,
              name.rfind("unknown tag", 0) == 0)
        << name;
    const std::vector<CheckFinding> findings = CheckEdid(image.image);
    const auto it = std::find_if(findings.begin(), findings.end(),
                                 [](const CheckFinding& f) { return f.code == "unknown-extension"; });
    // The check has to appear for every tag, passed or not. Its verdict is then compared with
    // edid-decode's, where a deprecated tag counts like an unknown one although it has a name.
    ASSERT_NE(it, findings.end());
    EXPECT_EQ(std::regex_search(theirs, std::regex("Unknown Extension Block|Deprecated extension block")),
              !it->ok)
        << it->text;
  }
}

// Every data-block tag and extended tag: the kinds edid-decode names are the
// kinds of our table, the rest reserved ones that `check` warns of.
TEST(EdidDecodeContract, EveryDataBlockKindIsKnownWhereEdidDecodeKnowsIt) {
  std::vector<std::vector<std::uint8_t>> blocks;
  // The header byte of a data block has the tag in its upper three bits and the payload length in
  // the lower five. Tag 2 with three bytes gives 2 * 32 + 3 = 0x43.
  for (int tag = 0; tag < 7; ++tag)
    blocks.push_back({static_cast<std::uint8_t>(tag << 5 | 3), 0x0C, 0x03, 0x00});
  // Tag 7 with the same length is 7 * 32 + 3 = 0xE3. Its first payload byte is the extended tag,
  // so the loop covers all 256 of them with two zero bytes behind.
  for (int ext = 0; ext < 256; ++ext) blocks.push_back({0xE3, static_cast<std::uint8_t>(ext), 0x00, 0x00});
  for (const std::vector<std::uint8_t>& db : blocks) {
    SCOPED_TRACE(std::to_string(db[0]) + " " + std::to_string(db[1]));
    Bytes cea(kBlockSize, 0);
    // Byte 2 is the offset at which the data blocks end. They start at 4 and each of these is four
    // bytes long, so it is 8; the rest of the block stays zero.
    cea[0] = 0x02, cea[1] = 3, cea[2] = static_cast<std::uint8_t>(4 + db.size());
    std::copy(db.begin(), db.end(), cea.begin() + 4);
    const fs::path file = WriteWithExtension(cea, "db");
    const std::string theirs = RunEdidDecode("-c '" + file.string() + "'");
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(file.string(), kMaxReadBlocks, image, error)) << error;
    fs::remove(file);
    const std::vector<CheckFinding> findings = CheckEdid(image.image);
    // The finding may be there as passed, so its verdict has to be looked at as well as its code.
    const bool warned = std::any_of(findings.begin(), findings.end(), [](const CheckFinding& f) {
      return f.code == "unknown-data-block" && !f.ok;
    });
    EXPECT_EQ(std::regex_search(theirs, std::regex("Unknown CTA-861 ([A-Za-z]+-Related )?Data Block")),
              warned);
  }
}

// Every code of the VIC table, in video data blocks of two crafted CEA-861
// blocks, reads as edid-decode reads it.
TEST(EdidDecodeContract, EveryVicOfTheTableAgrees) {
  Bytes image(3 * kBlockSize, 0);
  // Reads the whole sample file into a string; just its first block is copied into the image.
  const std::string base = [] {
    std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::copy(base.begin(), base.begin() + kBlockSize, image.begin());
  image[126] = 2;
  std::vector<int> codes;
  for (const Vic& v : VicTable()) codes.push_back(v.vic);
  // Fixes the size of the table at 154 codes. If the table grows, this stops the test before the
  // packing below is trusted to hold it.
  ASSERT_EQ(codes.size(), 127u + 27u);
  std::size_t next = 0;
  for (std::size_t n = 1; n <= 2; ++n) {
    std::uint8_t* b = image.data() + n * kBlockSize;
    b[0] = 0x02, b[1] = 0x03;
    int at = 4;
    // Three blocks of up to 31 codes fit before the checksum.
    for (int k = 0; k < 3 && next < codes.size(); ++k) {
      // Five bits of length allow 31 codes to a data block. Three of them take 3 * 32 = 96 bytes
      // and end at offset 100, clear of the checksum at 127. The first CEA block thus holds 93
      // codes and the second the remaining 61, as 31 and 30.
      const std::size_t count = std::min<std::size_t>(31, codes.size() - next);
      b[at++] = static_cast<std::uint8_t>(0x40 | count);
      for (std::size_t i = 0; i < count; ++i) b[at++] = static_cast<std::uint8_t>(codes[next++]);
    }
    // Set after packing, when the end is known: 100 in the first block, 4 + 32 + 31 = 67 in the
    // second.
    b[2] = static_cast<std::uint8_t>(at);
  }
  // Makes sure no code was left over for want of room, which would otherwise go untested without
  // notice.
  ASSERT_EQ(next, codes.size());
  FixChecksums(image.data(), 3);
  const fs::path file = fs::temp_directory_path() / ("vexmora-vics-" + std::to_string(::getpid()) + ".bin");
  {
    // The inner scope closes the stream, so all bytes are in the file before the two programs read
    // it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
  const Fields theirs = TheirFields(RunEdidDecode("'" + file.string() + "'"));
  fs::remove(file);
  ASSERT_EQ(ours.code, 0) << ours.err;
  const Fields mine = OurFields(Json::Parse(ours.out));
  // Compared item by item and not as one string, so a failure names the code that differs. The
  // reads from the other list check that it is neither shorter nor longer.
  for (const int block : {1, 2}) {
    std::istringstream a(mine.at({block, "vics"})), b(theirs.at({block, "vics"}));
    std::string x, y;
    while (a >> x) {
      ASSERT_TRUE(b >> y) << "edid-decode lists fewer VICs, ours goes on with " << x;
      EXPECT_EQ(x, y) << "block " << block;
    }
    EXPECT_FALSE(b >> y) << "edid-decode lists more VICs: " << y;
  }
}

namespace {

using Raw = std::vector<std::uint8_t>;
using Sections = std::vector<std::pair<int, std::vector<Raw>>>;  // (version, data blocks) per block

// An image of the u2412m base block and one DisplayID block per section,
// both checksums of each right, written to a file of its own.
fs::path WriteDisplayIdImage(const Sections& sections, const std::string& name) {
  // One block for the base and one per section. The caller decides version and data blocks;
  // lengths, counts and both kinds of checksum are worked out here.
  Bytes image((1 + sections.size()) * kBlockSize, 0);
  {
    std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
    in.read(reinterpret_cast<char*>(image.data()), kBlockSize);
  }
  image[126] = static_cast<std::uint8_t>(sections.size());
  for (std::size_t n = 1; n <= sections.size(); ++n) {
    std::uint8_t* b = image.data() + n * kBlockSize;
    Raw data;
    for (const Raw& db : sections[n - 1].second) data.insert(data.end(), db.begin(), db.end());
    // A section has a five-byte header, of which tag, version and payload length are set and the
    // last two stay zero. The payload starts at byte 5.
    b[0] = 0x70, b[1] = static_cast<std::uint8_t>(sections[n - 1].first);
    b[2] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), b + 5);
    std::uint8_t sum = 0;
    // The section checksum covers version to payload but not the tag in byte 0, and makes that
    // range sum to 0 modulo 256: a sum of 0x30 stores 0xD0. It sits right behind the payload, so
    // the payload can have at most 121 bytes before it would reach the block's own checksum in
    // byte 127.
    for (std::size_t i = 1; i < 5 + data.size(); ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
    b[5 + data.size()] = static_cast<std::uint8_t>(-sum);
  }
  // Comes last because the block checksum includes the section checksum written in the loop.
  FixChecksums(image.data(), static_cast<int>(1 + sections.size()));
  const fs::path file =
      fs::temp_directory_path() / ("vexmora-" + name + "-" + std::to_string(::getpid()) + ".bin");
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return file;
}

// Timings of types II, III, IV, V (1.3) and VIII as DMT IDs, VICs and HDMI
// VICs and IX (2.0).
const Sections kTimingSections = {
    {0x13,
     {{0x04, 0, 11, 0x01, 0x3A, 0x00, 0x88, 0xEF, 0x44, 0xA5, 0x37, 0x04, 0x2C, 0x34},
      {0x05, 0, 12, 0x84, 0xEF, 0x3B, 0x15, 0x9F, 0x4A, 0x02, 0x7F, 0x3B, 0x22, 0x59, 0x31},
      {0x06, 0, 5, 0x52, 0x04, 0x55, 0x23, 0x1C},
      {0x11, 0, 14, 0x80, 0x00, 0x7F, 0x07, 0x37, 0x04, 0x3B, 0x30, 0x00, 0xFF, 0x0E, 0x6F, 0x08, 0x77}}},
    {0x20,
     {{0x23, 0x00, 3, 0x52, 0x10, 0x3A},
      {0x23, 0x40, 4, 16, 97, 63, 5},
      {0x23, 0x80, 4, 1, 2, 3, 4},
      {0x24, 0,    18,   0x00, 0x7F, 0x07, 0x37, 0x04, 0x3B, 0x01, 0xFF,
       0x0E, 0x6F, 0x08, 0x3B, 0x12, 0xFF, 0x0E, 0x6F, 0x08, 0x3B}}},
};

}  // namespace

// DisplayID timings of every type edid-decode decodes (II, III, IV, V, VIII as
// DMT IDs, VICs and HDMI VICs, IX) in two crafted sections: each block's
// modes, rates and clocks read as edid-decode reads them.
TEST(EdidDecodeContract, DisplayIdTimingsOfEveryTypeAgree) {
  const fs::path file = WriteDisplayIdImage(kTimingSections, "did");
  const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
  const std::string theirs = RunEdidDecode("'" + file.string() + "'");
  fs::remove(file);
  ASSERT_EQ(ours.code, 0) << ours.err;

  // "DMT 0x52 1920x1080@60.000 148500", by block.
  std::map<int, std::multiset<std::string>> a, b;
  const Json json = Json::Parse(ours.out);
  for (const Json& block : json["blocks"].items) {
    // The base block's timings are left out here, as block numbers below 1 are when edid-decode's
    // text is read.
    if (block["type"].text != "DisplayID") continue;
    const int n = static_cast<int>(block["index"].number);
    for (const char* key : {"detailedTimings", "shortTimings"})
      for (const Json& t : block[key].items) {
        // Detailed timings have no code in this comparison and get the label "DTD", which
        // edid-decode prints for them. Short ones bring their own, such as "DMT 0x52".
        const std::string code = std::string(key) == "detailedTimings" ? "DTD" : t["code"].text;
        a[n].insert(code + " " + Fixed(t["hActive"].number, 0) + "x" + Fixed(t["vActive"].number, 0) +
                    (t["interlaced"].boolean ? "i" : "") + "@" + Fixed(t["refreshHz"].number, 3) + " " +
                    Fixed(t["pixelClockKHz"].number, 0));
      }
  }
  // Takes any of the labels, then the size with its interlace mark, the rate and the clock. The
  // label is a group because it is part of what is compared.
  static const std::regex kLine(
      R"(^    (DTD|CVT|DMT 0x[0-9a-f]+|VIC\s+\d+|HDMI VIC \d+):\s+(\d+)x(\d+i?)\s+([\d.]+) Hz.*?\s([\d.]+) MHz)");
  std::istringstream text(theirs);
  int block = -1;
  std::smatch m;
  for (std::string line; std::getline(text, line);) {
    if (std::regex_search(line, m, std::regex(R"(^Block (\d+), )"))) block = std::stoi(m[1]);
    if (block < 1 || !std::regex_search(line, m, kLine)) continue;
    // edid-decode pads its numbers, so runs of spaces become one: "VIC  16" turns into "VIC 16"
    // and equals our code.
    const std::string code = std::regex_replace(m[1].str(), std::regex(R"(\s+)"), " ");
    b[block].insert(code + " " + m[2].str() + "x" + m[3].str() + "@" + Fixed(std::stod(m[4]), 3) + " " +
                    std::to_string(std::lround(std::stod(m[5]) * 1000)));
  }
  // Fixed counts show that both sections were decoded in full. Two empty results would be equal as
  // well.
  EXPECT_EQ(a[1].size(), 12u);
  EXPECT_EQ(a[2].size(), 14u);
  // Compared as multisets by block: the order of the timings is free, but a timing listed twice on
  // one side must be there twice on the other.
  EXPECT_EQ(a, b);
}

// The supported timing bitmaps (DMT IDs, VICs) and the serial number and
// ASCII string blocks of a crafted 1.2 section: `show` lists each mode and
// text edid-decode prints, and no other.
TEST(EdidDecodeContract, DisplayIdBitmapsAndStringsAgree) {
  const Sections sections = {{0x12,
                              {{0x07, 0, 10, 0xFF, 0, 0, 0, 0, 0x10, 0, 0, 0x02, 0x81},
                               {0x08, 0, 8, 0x03, 0, 0x40, 0, 0, 0, 0, 0x01},
                               {0x0A, 0, 4, 'A', 'B', 'C', ' '},
                               {0x0B, 0, 7, 'H', 'e', 'y', 0x0A, 0, 'x', 0}}}};
  const fs::path file = WriteDisplayIdImage(sections, "didmap");
  const CliResult ours = RunCli(edidcli::CmdShow, {file.string()});
  const std::string theirs = RunEdidDecode("'" + file.string() + "'");
  fs::remove(file);
  ASSERT_EQ(ours.code, 0) << ours.err;

  // "DMT 0x01 640x350@85.080 31.500" and "Text 'ABC '", from block 1 on.
  const auto lines = [](const std::string& out, const std::regex& block, const std::regex& mode,
                        const std::regex& text) {
    std::multiset<std::string> found;
    std::istringstream in(out);
    bool inDisplayId = false;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      // Any block but the base turns the reading on. The same reader serves both programs, and the
      // caller passes a block pattern because ours ends the number with a colon and edid-decode
      // with a comma.
      if (std::regex_search(line, m, block)) inDisplayId = m[1] != "0";
      if (!inDisplayId) continue;
      // Both mode patterns must put code, size, rate and clock into groups 1 to 4. Rate and clock
      // are formatted anew to three decimals, so a different number of printed digits makes no
      // difference.
      if (std::regex_search(line, m, mode))
        found.insert(std::regex_replace(m[1].str(), std::regex(R"(\s+)"), " ") + " " + m[2].str() + "@" +
                     Fixed(std::stod(m[3]), 3) + " " + Fixed(std::stod(m[4]), 3));
      else if (std::regex_search(line, m, text))
        found.insert("Text " + m[1].str());
    }
    return found;
  };
  const std::multiset<std::string> a = lines(
      ours.out, std::regex(R"(^Block (\d+):)"),
      std::regex(R"(Supported timing:\s+(DMT 0x[0-9a-f]+|VIC \d+): (\d+x\d+i?) @ ([\d.]+) Hz, ([\d.]+) MHz)"),
      std::regex(R"(^    Text:\s+('.*')$)"));
  const std::multiset<std::string> b =
      lines(theirs, std::regex(R"(^Block (\d+),)"),
            std::regex(R"(^    (DMT 0x[0-9a-f]+|VIC\s+\d+):\s+(\d+x\d+i?)\s+([\d.]+) Hz.*?\s([\d.]+) MHz)"),
            std::regex(R"(^    Text: ('.*')$)"));
  // Each set bit of a bitmap is one mode. The first has 8 + 1 + 1 + 2 = 12 bits set and the second
  // 2 + 1 + 1 = 4; the two strings make the rest.
  EXPECT_EQ(a.size(), 12u + 4u + 2u);
  // The trailing space belongs to the text and must be kept.
  EXPECT_TRUE(a.count("Text 'ABC '"));
  // The text stops at the line feed, so the "x" behind it must not appear.
  EXPECT_TRUE(a.count("Text 'Hey'"));
  EXPECT_EQ(a, b);
}

// Display device data blocks of varied codes: every line `show` gives of
// each is the one edid-decode prints.
TEST(EdidDecodeContract, DisplayIdDeviceDataAgrees) {
  const Sections sections = {
      {0x13,
       {{0x0C, 0, 13, 0x11, 0x02, 0xFF, 0x0E, 0x6F, 0x08, 0x78, 0xC1, 0x03, 0x30, 0x40, 0x41, 0x7F},
        {0x0C, 0, 13, 0x55, 0x90, 0x7F, 0x07, 0x37, 0x04, 0x4D, 0x76, 0x0C, 0x1B, 0x1B, 0x08, 0x85},
        {0x0C, 0, 13, 0x1F, 0xD0, 0, 0, 0, 0, 0, 0x3A, 0x0D, 0xFF, 0, 0x0A, 0x00}}}};
  const fs::path file = WriteDisplayIdImage(sections, "didev");
  const CliResult ours = RunCli(edidcli::CmdShow, {file.string()});
  const std::string theirs = RunEdidDecode("'" + file.string() + "'");
  fs::remove(file);
  ASSERT_EQ(ours.code, 0) << ours.err;

  // "Name: value" of each line inside the blocks, spaces after the colon
  // made one.
  const auto lines = [](const std::string& out, const std::string& title) {
    std::multiset<std::string> found;
    std::istringstream in(out);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      const std::size_t indent = line.find_first_not_of(' ');
      // A line indented by two spaces is a heading and decides whether the lines after it count.
      // Asking rfind to start at 2 and expecting 2 tests that the title stands exactly there.
      if (indent == 2) inside = line.rfind(title, 2) == 2;
      if (!inside || indent < 4 || line.back() == ':') continue;
      found.insert(std::regex_replace(line.substr(indent), std::regex(":\\s+"), ": "));
    }
    return found;
  };
  const std::multiset<std::string> a = lines(ours.out, "Display Device Data Data Block (0x0c)");
  // Three blocks of twelve lines each. The count makes sure the heading was found, since a wrong
  // title would leave both sides empty and equal.
  EXPECT_EQ(a.size(), 3u * 12u);
  EXPECT_TRUE(a.count("Display operating mode: Transparent display, ambient light"));
  EXPECT_EQ(a, lines(theirs, "Display Device Data Data Block:"));
}

// The DisplayID range limits (1.x and 2.x), interface features, adaptive
// sync and carried CTA-861 data blocks of crafted sections: every value our
// JSON gives is a line edid-decode prints, and the carried blocks are the
// ones it lists.
TEST(EdidDecodeContract, DisplayIdBlocksOtherThanTimingsAgree) {
  const Sections sections = {
      {0x13, {{0x09, 0, 15, 0x3F, 0x9C, 0x00, 0xA7, 0x20, 0x01, 30, 135, 80, 0, 48, 75, 37, 0, 0xA0}}},
      {0x20,
       {{0x25, 1, 9, 0x2F, 0x5B, 0x02, 0xA7, 0x20, 0x01, 48, 0x90, 0x81},
        {0x26, 0, 13, 0x3F, 0x0F, 0x1E, 0x06, 0x04, 0xA0, 0x65, 0x00, 0x04, 0x51, 0x30, 0x68, 0x69},
        {0x2B, 0, 12, 0x00, 0x02, 40, 0x3C, 0x90, 0x01, 0x1D, 0x05, 48, 0x3B, 0x01, 0x02}}},
      {0x20, {{0x81, 0,    21,   0x44, 16,   4,    97,   96,   0xE3, 0x06, 0x05, 0x01,
               0xE3, 0x05, 0xC0, 0x00, 0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x78}}},
  };
  const fs::path file = WriteDisplayIdImage(sections, "didb");
  const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
  const std::string theirs = RunEdidDecode("'" + file.string() + "'");
  fs::remove(file);
  ASSERT_EQ(ours.code, 0) << ours.err;

  // edid-decode's lines by block, without their indent; and the CTA-861
  // blocks it lists inside the DisplayID ones.
  std::map<int, std::set<std::string>> printed;
  std::map<int, TagList> carriedTheirs;
  {
    std::istringstream text(theirs);
    int block = -1;
    bool inCta = false;
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
      // A new block also ends the list of carried CTA-861 blocks.
      if (std::regex_search(line, m, std::regex(R"(^Block (\d+), )"))) block = std::stoi(m[1]), inCta = false;
      if (block < 1) continue;
      const std::size_t indent = line.find_first_not_of(' ');
      if (indent == std::string::npos) continue;
      if (indent == 2) {
        // Carried blocks have the same two-space indent as the DisplayID blocks themselves. Once
        // this heading is seen, each following title with "Data Block" counts as carried, until a
        // checksum line or the next block. That is why the section with the carried blocks holds
        // no other data block behind it.
        if (line.rfind("  CTA-861 DisplayID Data Block", 0) == 0)
          inCta = true;
        else if (inCta && line.find("Data Block") != std::string::npos)
          carriedTheirs[block].push_back(TagOfTitle(line.substr(2, line.rfind(':') - 2)));
        else if (line.find("Data Block") != std::string::npos || line.rfind("  Checksum", 0) == 0)
          inCta = false;
      }
      printed[block].insert(line.substr(indent));
    }
  }

  std::map<int, TagList> carriedOurs;
  int checked = 0;
  // Looks for one exact line among those edid-decode printed for the block and counts the lookup.
  // The indent was removed when the lines were stored, so the text here starts without one.
  const auto expect = [&](int block, const std::string& line) {
    ++checked;
    EXPECT_TRUE(printed[block].count(line))
        << "block " << block << ": edid-decode prints no \"" << line << "\"";
  };
  // Lists may hold words or numbers; an entry without text is printed as a whole number. The
  // result, such as "8, 10, 12", is the form edid-decode gives after its labels.
  const auto join = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& v : list.items) out.push_back(v.text.empty() ? Fixed(v.number, 0) : v.text);
    return Join(out, ", ");
  };
  const Json json = Json::Parse(ours.out);
  for (const Json& b : json["blocks"].items) {
    if (b["type"].text != "DisplayID") continue;
    const int n = static_cast<int>(b["index"].number);
    // The two versions of the range limits share one key. A missing horizontal frequency marks the
    // newer form, which has no such limit and prints its clocks in kHz; the other branch prints
    // them in MHz.
    if (const Json& r = b["rangeLimits"]; !r.IsNull() && r["minHKHz"].IsNull()) {
      expect(n, "Minimum Pixel Clock: " + Fixed(r["minPixelClockKHz"].number, 0) + " kHz");
      expect(n, "Maximum Pixel Clock: " + Fixed(r["maxPixelClockKHz"].number, 0) + " kHz");
      expect(n, "Minimum Vertical Refresh Rate: " + Fixed(r["minVHz"].number, 0) + " Hz");
      expect(n, "Maximum Vertical Refresh Rate: " + Fixed(r["maxVHz"].number, 0) + " Hz");
      expect(n,
             std::string("Seamless Dynamic Video Timing Support: ") + (r["seamless"].boolean ? "Yes" : "No"));
    } else if (!r.IsNull()) {
      // The JSON has kHz and edid-decode prints MHz with three decimals, so 25175 must be found as
      // "25.175".
      expect(n, "Pixel Clock: " + Fixed(r["minPixelClockKHz"].number / 1000, 3) + "-" +
                    Fixed(r["maxPixelClockKHz"].number / 1000, 3) + " MHz");
      expect(n, "Horizontal Frequency: " + Fixed(r["minHKHz"].number, 0) + "-" +
                    Fixed(r["maxHKHz"].number, 0) + " kHz");
      expect(n, "Minimum Horizontal Blanking: " + Fixed(r["minHBlank"].number, 0) + " pixels");
      expect(n, "Vertical Refresh: " + Fixed(r["minVHz"].number, 0) + "-" + Fixed(r["maxVHz"].number, 0) +
                    " Hz");
      expect(n, "Minimum Vertical Blanking: " + Fixed(r["minVBlank"].number, 0) + " lines");
      // Flags are compared both ways, as edid-decode prints a line only for those that are set.
      EXPECT_EQ(r["interlaced"].boolean, printed[n].count("Supports Interlaced") > 0);
      EXPECT_EQ(r["cvt"].boolean, printed[n].count("Supports CVT") > 0);
      EXPECT_EQ(r["cvtRb"].boolean, printed[n].count("Supports CVT Reduced Blanking") > 0);
    }
    if (const Json& f = b["interfaceFeatures"]; !f.IsNull()) {
      expect(n, "Supported bpc for RGB encoding: " + join(f["rgbBpc"]));
      expect(n, "Supported bpc for YCbCr 4:4:4 encoding: " + join(f["ycbcr444Bpc"]));
      expect(n, "Supported bpc for YCbCr 4:2:2 encoding: " + join(f["ycbcr422Bpc"]));
      expect(n, "Supported bpc for YCbCr 4:2:0 encoding: " + join(f["ycbcr420Bpc"]));
      expect(n, "Minimum pixel rate at which YCbCr 4:2:0 encoding is supported: " +
                    Fixed(f["ycbcr420MinPixelRateMHz"].number, 3) + " MHz");
      expect(n, "Supported audio capability and features (kHz): " + join(f["audioKHz"]));
      // edid-decode splits the standard combinations from the additional ones.
      std::string combinations;
      // The standard and the additional combinations stand on separate lines, so what follows each
      // colon is put into one string, every piece closed by a comma.
      for (const std::string& line : printed[n])
        if (line.rfind("Supported color space and EOTF", 0) == 0)
          combinations += line.substr(line.find(':') + 1) + ", ";
      for (const Json& c : f["colorSpaceEotfs"].items) {
        ++checked;
        // The comma is part of the search, so a name that is merely the beginning of a longer one
        // is not accepted.
        EXPECT_NE(combinations.find(c.text + ","), std::string::npos) << c.text << " in " << combinations;
      }
    }
    for (const Json& a : b["adaptiveSync"].items) {
      expect(n, a["nativeRange"].boolean ? "Native Panel Range" : "Non-Native Panel Range");
      expect(n, a["vTotal"].text);
      expect(n, "Max Duration Increase: " + Fixed(a["maxDurationIncreaseMs"].number, 2) + " ms");
      expect(n, "Max Duration Decrease: " + Fixed(a["maxDurationDecreaseMs"].number, 2) + " ms");
      expect(n, "Min Refresh Rate: " + Fixed(a["minRefreshHz"].number, 0) + " Hz");
      expect(n, "Max Refresh Rate: " + Fixed(a["maxRefreshHz"].number, 0) + " Hz");
    }
    for (const Json& c : b["ctaDataBlocks"].items)
      carriedOurs[n].push_back({static_cast<int>(c["tag"].number),
                                c["extTag"].IsNull() ? -1 : static_cast<int>(c["extTag"].number)});
  }
  // The blocks are looked up only where the JSON has them, so a decoder that returned nothing
  // would pass all checks above. These two counts rule that out.
  EXPECT_GT(checked, 30);
  EXPECT_EQ(carriedOurs[3].size(), 4u);
  EXPECT_EQ(carriedOurs, carriedTheirs);
}

// --max-mode trims the DisplayID timings of every type: what edid-decode
// then lists of them is what our mode list keeps, none above the mode (a
// "60 Hz" mode may run at 60.02), with both checksums right.
TEST(EdidDecodeContract, MaxModeTrimsDisplayIdTimingsOfEveryType) {
  const fs::path in = WriteDisplayIdImage(kTimingSections, "didmax");
  // Replaces ".bin" by ".out.bin", so input and output are two files with the same name before the
  // dot.
  const fs::path out = fs::path(in).replace_extension(".out.bin");
  const CliResult edit = RunCli(edidcli::CmdEdit, {in.string(), out.string(), "--max-mode", "1920x1080@60"});
  fs::remove(in);
  ASSERT_EQ(edit.code, 0) << edit.err;
  const CliResult ours = RunCli(edidcli::CmdShow, {"--json", out.string()});
  const std::string theirs = RunEdidDecode("-c '" + out.string() + "'");
  fs::remove(out);
  ASSERT_EQ(ours.code, 0) << ours.err;
  // edid-decode names the right value beside a wrong checksum. The phrase must be absent from the
  // whole text, which covers the block checksums and those of the sections, both of which trimming
  // has to rewrite.
  EXPECT_EQ(theirs.find("should be"), std::string::npos) << theirs;

  std::multiset<std::string> kept, listed;
  const Json json = Json::Parse(ours.out);
  for (const Json& m : json["modes"].items) {
    if (m["source"].text != "displayId") continue;
    // The size is judged by its area, not by width and height apart, and the rate limit of 60.5
    // leaves room for the modes that run slightly above 60 Hz.
    EXPECT_LE(m["hActive"].number * m["vActive"].number, 1920.0 * 1080) << m["where"].text;
    EXPECT_LT(m["refreshHz"].number, 60.5) << m["where"].text;
    kept.insert(Fixed(m["hActive"].number, 0) + "x" + Fixed(m["vActive"].number, 0));
  }
  static const std::regex kLine(R"(^    (?:DTD|CVT|DMT 0x[0-9a-f]+|VIC\s+\d+|HDMI VIC \d+):\s+(\d+)x(\d+))");
  std::istringstream text(theirs);
  int block = -1;
  std::smatch m;
  for (std::string line; std::getline(text, line);) {
    if (std::regex_search(line, m, std::regex(R"(^Block (\d+), )"))) block = std::stoi(m[1]);
    // Sizes alone are collected, as a multiset, so a timing trimmed on one side or listed once too
    // often is noticed. The base block is left out, as it holds no DisplayID timings.
    if (block >= 1 && std::regex_search(line, m, kLine)) listed.insert(m[1].str() + "x" + m[2].str());
  }
  // A trim that removed everything would satisfy the limits and might agree too; at least ten
  // modes have to survive.
  EXPECT_GE(kept.size(), 10u);
  EXPECT_EQ(kept, listed);
}

// The VESA vendor-specific block of eDP and DP panels, on the real panels
// that carry one and on crafted sections that reach the values they do not
// (DP, native colour handling, four streams, the DSC pass-through form, the
// reserved codes): every value our JSON gives is the line edid-decode prints.
TEST(EdidDecodeContract, DisplayIdVesaVendorBlockAgrees) {
  const Sections sections = {
      {0x20, {{0x7E, 0, 7, 0x3A, 0x02, 0x92, 0x81, 0x4B, 0x13, 0x05}}},
      {0x20, {{0x7E, 0, 5, 0x3A, 0x02, 0x92, 0x06, 0x60}}},
  };
  const fs::path crafted = WriteDisplayIdImage(sections, "vesa");
  int decoded = 0;
  for (const fs::path& file :
       {SamplePath("auo-b135qan01-displayid2.bin"), SamplePath("apple-xdr-6k-tile0.bin"), crafted}) {
    SCOPED_TRACE(file.filename().string());
    const CliResult ours = RunCli(edidcli::CmdShow, {"--json", file.string()});
    ASSERT_EQ(ours.code, 0) << ours.err;
    std::map<int, std::set<std::string>> printed;
    std::istringstream text(RunEdidDecode("'" + file.string() + "'"));
    int block = -1;
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
      if (std::regex_search(line, m, std::regex(R"(^Block (\d+), )"))) block = std::stoi(m[1]);
      // Blank lines have no first character other than a space and are skipped. The others are
      // stored without their indent, by block, so the expectations can ask for whole lines.
      if (const std::size_t indent = line.find_first_not_of(' '); block > 0 && indent != std::string::npos)
        printed[block].insert(line.substr(indent));
    }
    const Json json = Json::Parse(ours.out);
    for (const Json& b : json["blocks"].items) {
      if (b["type"].text != "DisplayID" || b["vesaVendorBlock"].IsNull()) continue;
      const Json& v = b["vesaVendorBlock"];
      ++decoded;
      const std::set<std::string>& lines = printed[static_cast<int>(b["index"].number)];
      for (const std::string& line : {"Data Structure Type: " + v["dataStructureType"].text,
                                      "Default Colorspace and EOTF Handling: " + v["colorspaceEotf"].text,
                                      "Number of Pixels in Hor Pix Cnt Overlapping an Adjacent Panel: " +
                                          Fixed(v["pixelOverlap"].number, 0),
                                      "Multi-SST Operation: " + v["multiSst"].text})
        EXPECT_TRUE(lines.count(line)) << "edid-decode prints no \"" << line << "\"";
      // The number must be absent from our JSON exactly when edid-decode prints no such line. The
      // value 19.3125 is 19 + 5/16, which a double holds exactly.
      const bool bpp = lines.count("Pass through timing's target DSC bits per pixel: 19.3125") > 0;
      EXPECT_EQ(v["dscPassThroughBpp"].IsNull(), !bpp);
      if (bpp) {
        EXPECT_DOUBLE_EQ(v["dscPassThroughBpp"].number, 19.3125);
      }
    }
  }
  fs::remove(crafted);
  // The crafted image carries two of these blocks and the two samples the others. A block that
  // stopped decoding would be skipped by the loop, and only this count would tell.
  EXPECT_EQ(decoded, 4);
}

namespace {
// Gives the first letter of an axis name as a capital, "x" to "X", for edid-decode's labels such
// as "Xmax".
std::string Upper(const char* axis) { return std::string(1, static_cast<char>(std::toupper(axis[0]))); }
}  // namespace

// The video format preference, HDR dynamic metadata, InfoFrame, room
// configuration and speaker location blocks, on the real TVs that carry the
// first three and on crafted blocks that reach the references, types, OUIs,
// speakers and positions they do not: our JSON lists, in order, what
// edid-decode lists under each block.
TEST(EdidDecodeContract, PreferenceHdrDynamicInfoFrameAndRoomBlocksAgree) {
  Bytes image(2 * kBlockSize, 0);
  {
    std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
    in.read(reinterpret_cast<char*>(image.data()), kBlockSize);
  }
  image[126] = 1;
  const Raw blocks = {
      0x42, 16,   97,                                                                      // video
      0xEB, 0x0D, 97,   0x00, 0x81, 0x90, 0x91, 0x80, 0xC1, 0xFE, 0xFF, 0xA1,              // preferences
      0xEC, 0x07, 0x03, 0x04, 0x00, 0x04, 0x02, 0x03, 0x00, 0x03, 0x01, 0x00, 0x05,        // HDR dynamic
      0xED, 0x20, 0x20, 0x02, 0xAA, 0x41, 0x03, 0x0C, 0x00, 0x01, 0x02, 0x22, 0x05, 0x06,  // InfoFrame
      0xEB, 0x13, 0xEB, 0x31, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,              // room
      0xEA, 0x14, 0x63, 0x05, 0x40, 0x20, 0x60, 0x41, 0x02, 0x21, 0x1F};                   // speakers
  std::uint8_t* b = image.data() + kBlockSize;
  // The six data blocks are 3 + 12 + 13 + 14 + 12 + 11 = 65 bytes long, so they end at offset 69.
  b[0] = 0x02, b[1] = 0x03, b[2] = static_cast<std::uint8_t>(4 + blocks.size());
  std::copy(blocks.begin(), blocks.end(), b + 4);
  FixChecksums(image.data(), 2);
  const fs::path crafted =
      fs::temp_directory_path() / ("vexmora-ceablocks-" + std::to_string(::getpid()) + ".bin");
  {
    // Scoped so that the stream is flushed and closed before edid-decode opens the file.
    std::ofstream out(crafted, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  // block -> what edid-decode lists under each of the three headers
  using Listed = std::map<int, std::map<std::string, std::vector<std::string>>>;
  const std::map<std::string, std::string> headers = {{"  Video Format Preference Data Block:", "vfp"},
                                                      {"  HDR Dynamic Metadata Data Block:", "dyn"},
                                                      {"  InfoFrame Data Block:", "info"},
                                                      {"  Room Configuration Data Block:", "room"},
                                                      {"  Speaker Location Data Block:", "sld"}};
  // Counts the blocks or entries compared for each kind, checked after the loop against fixed
  // numbers.
  std::map<std::string, int> carried;
  for (const fs::path& file : {SamplePath("philips-ftv-2017.bin"), SamplePath("philips-ftv-2018.bin"),
                               SamplePath("roku-65r6ax.bin"), crafted}) {
    SCOPED_TRACE(file.filename().string());
    Listed theirs, ours;
    {
      std::istringstream text(RunEdidDecode("'" + file.string() + "'"));
      int block = -1;
      std::string in;
      std::smatch m;
      for (std::string line; std::getline(text, line);) {
        if (std::regex_search(line, m, std::regex(R"(^Block (\d+), )"))) block = std::stoi(m[1]);
        // A line not indented by four spaces is a heading or lies outside the blocks. It selects
        // the list to fill, or none if the heading is not one of the five. The keys include indent
        // and colon, so a title with anything added is not matched.
        if (line.rfind("    ", 0) != 0) in = headers.count(line) ? headers.at(line) : "";
        if (in.empty() || line.rfind("    ", 0) != 0) continue;
        std::string item = line.substr(4);
        if (in == "vfp") {
          // "VIC  97:  3840x2160 ...", "DTD   1", "RID 0@24p: Invalid"
          std::regex_search(item, m, std::regex(R"(^(VIC|DTD|VTDB|RID|T8VTDB)\s*(\d*))"));
          // Brings the references to the form "VIC 97" by dropping padding and the mode that
          // follows. For RID the number is dropped too, because our list gives the kind alone.
          item = m[1].str() == "RID" ? "RID" : m[1].str() + (m[2].length() ? " " + m[2].str() : "");
        } else if ((in == "room" && item.rfind("  ", 0) == 0) || item.rfind("  Speaker: ", 0) == 0) {
          item = item.substr(0, item.find(" - "));  // speakers by their abbreviations
        } else if (in == "dyn" && item.rfind("  Version: ", 0) != 0 && item.rfind("HDR Dynamic", 0) != 0) {
          continue;  // the SL-HDR flags of type 2 are not ours to list
        }
        theirs[block][in].push_back(item);
      }
    }
    const Json json = Json::Parse(RunCli(edidcli::CmdShow, {"--json", file.string()}).out);
    for (const Json& blk : json["blocks"].items) {
      if (blk["type"].text != "CEA-861") continue;
      const int n = static_cast<int>(blk["index"].number);
      // An existing but empty list still counts as a carried block, which is why null is tested
      // and not the number of items.
      if (!blk["videoFormatPreferences"].IsNull()) {
        ++carried["vfp"];
        auto& list = ours[n]["vfp"];
        for (const Json& v : blk["videoFormatPreferences"].items)
          list.push_back(v["kind"].text == "T8VTDB" || v["kind"].text == "RID"
                             ? v["kind"].text
                             : v["kind"].text + " " + Fixed(v["index"].number, 0));
      }
      for (const Json& h : blk["hdrDynamicMetadata"].items) {
        ++carried["dyn"];
        ours[n]["dyn"].push_back("HDR Dynamic Metadata Type " + Fixed(h["type"].number, 0));
        if (!h["version"].IsNull()) ours[n]["dyn"].push_back("  Version: " + Fixed(h["version"].number, 0));
      }
      if (const Json& f = blk["infoFrame"]; !f.IsNull()) {
        ++carried["info"];
        ours[n]["info"].push_back("VSIFs: " + Fixed(f["vsifs"].number, 0));
        for (const Json& t : f["types"].items)
          ours[n]["info"].push_back("InfoFrame Type Code " + Fixed(t["type"].number, 0) +
                                    (t["oui"].IsNull() ? "" : ", OUI " + t["oui"].text));
      }
      if (const Json& r = blk["roomConfiguration"]; !r.IsNull()) {
        ++carried["room"];
        auto& list = ours[n]["room"];
        if (!r["speakerCount"].IsNull())
          list.push_back("Speaker count: " + Fixed(r["speakerCount"].number, 0));
        // edid-decode prints this heading inside the block, so it is part of the expected list
        // even if no speaker follows.
        list.push_back("Speaker Presence Mask:");
        for (const Json& s : r["speakers"].items) list.push_back("  " + s.text);
        // All the maxima come before all the display positions, so the axes are gone through
        // twice. One loop for both would give the lines in the wrong order.
        for (const char* axis : {"x", "y", "z"})
          if (!r["maxDm"].IsNull())
            list.push_back(Upper(axis) + "max: " + Fixed(r["maxDm"][axis].number, 0) + " dm");
        for (const char* axis : {"x", "y", "z"})
          if (!r["display"].IsNull())
            list.push_back("Display" + Upper(axis) + ": " + Fixed(r["display"][axis].number, 3) + " * " +
                           Upper(axis) + "max");
      }
      for (const Json& s : blk["speakerLocations"].items) {
        ++carried["sld"];
        auto& list = ours[n]["sld"];
        list.push_back("Channel: " + Fixed(s["channel"].number, 0) +
                       (s["active"].boolean ? " (active)" : " (not active)"));
        if (!s["speaker"].IsNull()) list.push_back("  Speaker: " + s["speaker"].text);
        for (const char* axis : {"x", "y", "z"})
          if (!s["position"].IsNull())
            list.push_back("  " + Upper(axis) + ": " + Fixed(s["position"][axis].number, 3) + " * " +
                           Upper(axis) + "max");
      }
    }
    EXPECT_FALSE(theirs.empty());
    // The lists are compared in order, per block and kind, so a line missing, added or moved fails
    // here.
    EXPECT_EQ(ours, theirs);
  }
  fs::remove(crafted);
  EXPECT_EQ(carried,
            (std::map<std::string, int>{{"vfp", 2}, {"dyn", 4}, {"info", 2}, {"room", 1}, {"sld", 3}}));
}

// The HDMI block's 3D fields in `show`, on the receivers that carry them and
// on crafted blocks reaching every structure and detail, the mask, an index
// past the video blocks and each image size: the lines edid-decode prints
// under the block's extended video details, in order.
TEST(EdidDecodeContract, HdmiThreeDFieldsAgree) {
  const std::vector<Raw> crafted = {
      {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x2D, 0x20, 0xA8, 0x02, 0xFF, 0xFF},
      {0x6E, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x2D, 0x20, 0xD0, 0x04, 0x01, 0x41, 0x00, 0x15},
      {0x74, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x2D, 0x20, 0x98, 0x0A,
       0x00, 0x11, 0x22, 0x33, 0x04, 0x15, 0x26, 0x37, 0x09, 0x00},
      {0x7A, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x2D, 0x20, 0x80, 0x10, 0x08, 0x00, 0x18,
       0x10, 0x08, 0x60, 0x08, 0x70, 0x08, 0x80, 0x08, 0x90, 0x08, 0xA0, 0x08, 0xB0},
  };
  std::vector<fs::path> files = {SamplePath("onkyo-tx-nr515.bin"), SamplePath("acer-h6517st-badck.bin")};
  // Each crafted block goes into an image of its own, behind the same short video block, so the
  // entries that refer to video codes by index have something to point at.
  for (std::size_t k = 0; k < crafted.size(); ++k) {
    Bytes image(2 * kBlockSize, 0);
    std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
    in.read(reinterpret_cast<char*>(image.data()), kBlockSize);
    image[126] = 1;
    std::uint8_t* b = image.data() + kBlockSize;
    const Raw video = {0x44, 16, 97, 4, 5};
    // The offset covers header, video block and crafted block: with 5 and 13 bytes it is 4 + 5 +
    // 13 = 22.
    b[0] = 0x02, b[1] = 0x03, b[2] = static_cast<std::uint8_t>(4 + video.size() + crafted[k].size());
    std::copy(video.begin(), video.end(), b + 4);
    std::copy(crafted[k].begin(), crafted[k].end(), b + 4 + video.size());
    FixChecksums(image.data(), 2);
    files.push_back(fs::temp_directory_path() /
                    ("vexmora-3d" + std::to_string(k) + "-" + std::to_string(::getpid()) + ".bin"));
    // The stream ends with the loop iteration, so each file is complete before the comparison loop
    // opens it.
    std::ofstream out(files.back(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  // Matches a code line or the message for an index out of range. Group 3 is the closing detail in
  // brackets; the mode between code and detail is dropped, so "VIC  16: 1920x1080 (x)" becomes
  // "VIC 16 (x)".
  const std::regex vicLine(R"(^(?:VIC\s+(\d+):.*?|(SVD Index \d+ is out of range))( \(.*\))?$)");
  int compared = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::string> theirs, ours;
    std::istringstream text(RunEdidDecode("'" + file.string() + "'"));
    bool in = false;
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("    Extended HDMI video details:", 0) == 0) {
        in = true;
        continue;
      }
      // Lines of this part are indented by at least six spaces, so the first one with less ends
      // it. Lines that belong to other fields or repeat what is already listed are filtered out
      // below.
      if (line.rfind("      ", 0) != 0) in = false;
      const std::string item = in ? line.substr(line.find_first_not_of(' ')) : "";
      if (item.empty() || item.rfind("HDMI VIC", 0) == 0 || item.rfind("3D VIC indices", 0) == 0 ||
          item.rfind("Recalculated", 0) == 0)
        continue;
      theirs.push_back(std::regex_match(item, m, vicLine)
                           ? (m[1].matched ? "VIC " + m[1].str() : m[2].str()) + m[3].str()
                           : item);
    }
    const CliResult show = RunCli(edidcli::CmdShow, {file.string()});
    ASSERT_EQ(show.code, 0) << show.err;
    std::istringstream lines(show.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
      const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
      // Our text gives these details under names of its own, while edid-decode prints the bare
      // value. Only the values are compared, in the order shown; a structure gets "3D: " back in
      // front, as edid-decode writes it.
      if (name == "3D" || name == "Image size" || name == "3D-capable VIC" || name == "3D VIC capability")
        ours.push_back(value);
      else if (name == "3D structure")
        ours.push_back("3D: " + value);
    }
    compared += static_cast<int>(theirs.size());
    EXPECT_EQ(ours, theirs);
  }
  // The first two entries are samples and must stay; only the crafted files behind them are
  // removed.
  for (std::size_t k = 2; k < files.size(); ++k) fs::remove(files[k]);
  // Shows that enough lines were found; with an unknown heading both lists would be empty and
  // equal.
  EXPECT_GT(compared, 40);
}

// AMD's FreeSync block and the HDR10+ video block on the monitors and TVs
// that carry them, versions 1.7 to 2.7, with and without the luminances of
// no local dimming: `show` prints the lines edid-decode prints, and the
// JSON holds the same range and luminances.
TEST(EdidDecodeContract, AmdFreeSyncAndHdr10PlusBlocksAgree) {
  // For each kind the heading in edid-decode's text and the one in ours, since the two name the
  // blocks differently. Both must match a whole line.
  const std::map<std::string, std::pair<std::string, std::string>> kinds = {
      {"amd",
       {"  Vendor-Specific Data Block (AMD), OUI 00-00-1A:", "  Vendor-Specific OUI 00-00-1A data block"}},
      {"hdr10+",
       {"  Vendor-Specific Video Data Block (HDR10+), OUI 90-84-8B:",
        "  Ext:Vendor-Specific Video OUI 90-84-8B data block"}}};
  // The lines under a heading, "Name: value" with the padding taken out.
  const auto under = [](const std::string& text, const std::string& heading) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      // A line indented by two spaces but not by four is a heading, and every heading decides anew
      // whether the lines after it are collected. The next block's heading therefore ends the
      // list.
      if (line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0) inside = line == heading;
      if (!inside || line.rfind("    ", 0) != 0) continue;
      const std::size_t colon = line.find(':');
      const std::size_t from = line.find_first_not_of(' ');
      out.push_back(colon == std::string::npos ? line.substr(from)
                                               : line.substr(from, colon - from) + ": " +
                                                     line.substr(line.find_first_not_of(' ', colon + 1)));
    }
    return out;
  };
  std::map<std::string, int> carried;
  for (const char* name : {"corsair-27qhd240-eeodb.bin", "dell-s3422dwg.bin", "denver-xq315.bin",
                           "samsung-odyssey-g85sb.bin", "hisense-h9g-hdmi.bin", "samsung-lc49g95t.bin"}) {
    SCOPED_TRACE(name);
    const fs::path file = SamplePath(name);
    const std::string theirs = RunEdidDecode("'" + file.string() + "'");
    const CliResult show = RunCli(edidcli::CmdShow, {file.string()});
    ASSERT_EQ(show.code, 0) << show.err;
    for (const auto& [kind, headings] : kinds) {
      const std::vector<std::string> expected = under(theirs, headings.first);
      // Run for both kinds on each file, also where the block is absent: then both lists must be
      // empty.
      EXPECT_EQ(under(show.out, headings.second), expected) << kind;
      if (!expected.empty()) ++carried[kind];
    }
    const Json json = Json::Parse(RunCli(edidcli::CmdShow, {"--json", file.string()}).out);
    for (const Json& b : json["blocks"].items) {
      if (b["type"].text != "CEA-861") continue;
      if (const Json& a = b["amdFreeSync"]; !a.IsNull()) {
        const std::vector<std::string> lines = under(theirs, kinds.at("amd").first);
        const auto has = [&](const std::string& line) {
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has("Version: " + a["version"].text));
        EXPECT_TRUE(has("Minimum Refresh Rate: " + Fixed(a["minRefreshHz"].number, 0) + " Hz"));
        EXPECT_TRUE(has("Maximum Refresh Rate: " + Fixed(a["maxRefreshHz"].number, 0) + " Hz"));
        // The line is matched by its label at the start and the value in brackets at the end,
        // which leaves free what edid-decode prints between them. A luminance that is null in the
        // JSON has no value to look for, so found stays false, as expected for it.
        for (const auto& [key, text] : std::map<std::string, std::string>{
                 {"maxLuminance", "Maximum luminance: "},
                 {"minLuminance", "Minimum luminance: "},
                 {"maxLuminanceNoLocalDimming", "Maximum luminance (without local dimming): "},
                 {"minLuminanceNoLocalDimming", "Minimum luminance (without local dimming): "}}) {
          const std::string value = a[key].IsNull() ? "" : "(" + Fixed(a[key].number, 3) + " cd/m^2)";
          bool found = false;
          for (const std::string& line : lines)
            found = found || (line.rfind(text, 0) == 0 && !value.empty() && line.size() > value.size() &&
                              line.substr(line.size() - value.size()) == value);
          EXPECT_EQ(found, !a[key].IsNull()) << key;
        }
      }
      if (const Json& h = b["hdr10Plus"]; !h.IsNull()) {
        // The whole list must be this one line, so a further line under the heading would fail as
        // well.
        EXPECT_EQ(
            under(theirs, kinds.at("hdr10+").first),
            std::vector<std::string>{"Application Version: " + Fixed(h["applicationVersion"].number, 0)});
      }
    }
  }
  // Fixes how many of the six files carry each block; one file may count for both. Without it, a
  // changed heading would leave every comparison empty and passing.
  EXPECT_EQ(carried, (std::map<std::string, int>{{"amd", 4}, {"hdr10+", 3}}));
}
