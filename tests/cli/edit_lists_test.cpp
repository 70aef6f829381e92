// vexmora-cli edit on the lists a source reads (timings, VICs, audio,
// speakers, range limits, HDMI address), on real monitor EDIDs: edid-decode
// reads back each result with only the intended lines changed, checksums
// right and no new warning or failure; a change that cannot be made writes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "CliCommands.h"
#include "cta/Cea.h"
#include "edid_decode.h"
#include "edit/ListEdit.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

class EditListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexmora-lists-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// edid-decode's report without the hex dump and checksums: the lines that
// carry fields.
std::vector<std::string> FieldLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report.substr(std::min(report.size(), report.find("Block 0,"))));
  for (std::string line; std::getline(in, line);) {
    if (line.find("Checksum:") != std::string::npos || line.find("edid-decode SHA") != std::string::npos)
      continue;
    if (line.rfind("Warnings:", 0) == 0 || line.rfind("Failures:", 0) == 0) break;
    lines.push_back(line);
  }
  return lines;
}

// The warnings and failures, each as "section / block: message" without the
// detail lines below a message (the rates of an out-of-range warning).
std::set<std::string> Complaints(const std::string& report) {
  std::set<std::string> found;
  std::istringstream in(report);
  std::string section, block;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Warnings:", 0) == 0 || line.rfind("Failures:", 0) == 0)
      section = line;
    else if (section.empty() || line.empty() || line.rfind("EDID conformity", 0) == 0)
      continue;
    else if (line[0] != ' ')
      block = line;
    else if (line.rfind("    ", 0) != 0)
      found.insert(section + " " + block + line);
  }
  return found;
}

// Lines in one list and not the other, both ways.
std::vector<std::string> ChangedLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::multiset<std::string> left(a.begin(), a.end()), right(b.begin(), b.end());
  std::vector<std::string> changed;
  for (const std::string& line : a)
    if (auto it = right.find(line); it != right.end())
      right.erase(it);
    else
      changed.push_back("- " + line);
  for (const std::string& line : b)
    if (auto it = left.find(line); it != left.end())
      left.erase(it);
    else
      changed.push_back("+ " + line);
  return changed;
}

struct ListCase {
  const char* sample;
  Args setters;
  // Every line edid-decode prints differently must match this.
  const char* changes;
  std::vector<std::string> says = {}, neverSays = {};
  // Read back by our own decoders.
  std::function<void(const Bytes&)> check = {};
  // Complaints the change is meant to end.
  std::vector<std::string> ends = {};
  // And one it may bring.
  std::string brings = {};
};

const char* const kTimingLines =
    R"(VIC|DTD|Hfront|Vfront|DMT|GTF|CVT|IBM|Apple|HDMI VIC|Extended HDMI|3D|Native detailed|YCbCr 4:2:0|)"
    R"(Video Data Block|Established Timings|Standard Timings|Detailed Timing|Monitor ranges)";

std::vector<VicEntry> VicsOf(const Bytes& image, std::size_t block = 1) {
  std::vector<VicEntry> vics;
  const std::uint8_t* b = &image[block * 128];
  for (const CeaDataBlock& db : DecodeCea(ParseCtaBlock(b)).dataBlocks)
    if (db.tag == 2)
      for (int i = 1; i <= db.length; ++i) {
        const int code = b[db.offset + i];
        vics.push_back(code >= 129 && code <= 192 ? VicEntry{code - 128, true} : VicEntry{code, false});
      }
  return vics;
}

// A timing that takes DTD 1 is not marked native: the image may mark
// another mode native, and two natives are a fault.
const char* const kNotNative =
    "Warnings: Block 1, CTA-861 Extension Block:  Video Data Block: For improved preferred timing "
    "interoperability, set 'Native detailed modes' to 1.";

TEST_F(EditListsTest, SettersOnRealSamples) {
  const ListCase cases[] = {
      // A 4K monitor cut down to 1080p: its 4K and 1440p timings, VICs and
      // HDMI VICs go, the 4:2:0 map with them, and the cap mode, listed as
      // VIC 16, takes DTD 1 with its CTA-861 timing, native as the 4K
      // timing it replaces was; the interlaced 1080i timing stays behind it.
      {"dell-p2415q-hdmi2.0.bin",
       {"--max-mode", "1920x1080@60"},
       kTimingLines,
       {"DTD 1:  1920x1080   60.000000 Hz", "DTD 2:  1920x1080i  60.000000 Hz",
        "VIC  16:  1920x1080   60.000000 Hz", "VIC  34:"},
       {"3840x2160", "2560x1440", "2048x1280", "HDMI VIC", "YCbCr 4:2:0 Capability Map",
        "DTD 3:", "overriding the first detailed timings"},
       [](const Bytes& b) {
         for (const Timing& t : DetailedTimings(edid::Image(b))) EXPECT_LE(t.hActive, 1920);
         EXPECT_EQ(VicsOf(b).size(), 19u);
       },
       {},
       kNotNative},
      // A television whose only 1080p60 is VIC 16.
      {"lg-oled-c9-hdmi.bin",
       {"--max-mode", "1920x1080@60"},
       kTimingLines,
       {"DTD 1:  1920x1080   60.000000 Hz"},
       {"3840x2160", "overriding the first detailed timings"},
       {},
       {},
       kNotNative},
      // Given with it, the new preferred timing takes DTD 1.
      {"dell-p2415q-hdmi2.0.bin",
       {"--max-mode", "1920x1080@60", "--preferred", "1920x1080@60"},
       kTimingLines,
       {"DTD 1:  1920x1080   60.000000 Hz", "DTD 2:  1920x1080i"},
       {"3840x2160"}},
      // VIC 16 is the first of the 3D-capable ones: the mask follows the
      // others down the list.
      {"onkyo-tx-nr515.bin",
       {"--remove-vic", "16"},
       kTimingLines,
       {"VIC  31:  1920x1080   50.000000 Hz", "VIC   5:  1920x1080i  60.000000 Hz"},
       {"VIC  16:"},
       [](const Bytes& b) {
         for (const VicEntry& v : VicsOf(b)) EXPECT_NE(v.vic, 16);
       }},
      {"asus-vp247.bin",
       {"--vics", "16*,4,3"},
       kTimingLines,
       {"VIC  16:  1920x1080   60.000000 Hz  16:9     67.500 kHz    148.500000 MHz (native)", "VIC   3:"},
       {"VIC   1:", "VIC  31:"},
       [](const Bytes& b) {
         EXPECT_EQ(VicsOf(b), (std::vector<VicEntry>{{16, true}, {4, false}, {3, false}}));
       }},
      {"dell-p2719h.bin",
       {"--add-vic", "97", "--remove-vic", "1"},
       kTimingLines,
       {"VIC  97:  3840x2160   60.000000 Hz"},
       {"VIC   1:"},
       [](const Bytes& b) {
         EXPECT_EQ(VicsOf(b).back(), (VicEntry{97, false}));
       }},
      {"dell-p2415q-hdmi2.0.bin",
       {"--remove-timing", "1024x768@60"},
       kTimingLines,
       {"DMT 0x12:  1024x768    75.028582 Hz"},
       {"DMT 0x10:"}},
      // A free descriptor takes the new timing; the monitor's ranges widen
      // to hold it.
      {"hp-vh240a.bin",
       {"--add-timing", "2560x1440@60,rb"},
       R"(DTD|Hfront|Vfront|Monitor ranges)",
       {"2560x1440   59.950550 Hz", "Monitor ranges (GTF): 50-60 Hz V, 30-89 kHz H, max dotclock 250 MHz"}},
      // Computed limits hold every timing, so edid-decode's out-of-range
      // warning goes.
      {"asus-vp247.bin",
       {"--range-limits", "auto"},
       R"(Monitor ranges)",
       {"Monitor ranges (Bare Limits): 50-76 Hz V, 28-84 kHz H, max dotclock 170 MHz"},
       {},
       [](const Bytes& b) {
         EXPECT_EQ(FormatRangeLimits(ReadRangeLimits(edid::Image(b)).value()), "50-76,28-84,170");
       },
       {"Warnings: EDID:  Base EDID: Some timings are out of range of the Monitor Ranges:"}},
      {"dell-u2414h-badck.bin",
       {"--range-limits", "24-80,15-140,600"},
       R"(Monitor ranges)",
       {"Monitor ranges (GTF): 24-80 Hz V, 15-140 kHz H, max dotclock 600 MHz"}},
      {"asus-vp247.bin",
       {"--speakers", "FL/FR,LFE1,FC"},
       R"(FL/FR|LFE1|FC)",
       {"LFE1 - Low Frequency Effects 1", "FC - Front Center"}},
      // Eight short audio descriptors give way to one.
      {"onkyo-tx-nr515.bin",
       {"--audio", "5.1"},
       R"(Linear PCM|AC-3|DTS|Dolby|MAT|One Bit|Audio Format Code|Max channels|Supported|Maximum bit rate|)"
       R"(FL/FR|LFE1|FC|BL/BR|RLC/RRC|Audio Data|Speaker)",
       {"Max channels: 6", "Supported sample rates (kHz): 48 44.1 32",
        "Supported sample sizes (bits): 24 20 16", "BL/BR - Back Left/Right"},
       {"AC-3", "DTS", "Max channels: 8", "RLC/RRC"}},
      {"dell-p2719h.bin",
       {"--audio", "7.1"},
       R"(Basic audio|Linear PCM|Max channels|Supported|FL/FR|LFE1|FC|BL/BR|RLC/RRC|Audio Data|Speaker)",
       {"Basic audio support", "Max channels: 8", "RLC/RRC - Rear Left/Right of Center"}},
      {"dell-p2415q-hdmi2.0.bin",
       {"--hdmi-address", "1.2.0.0"},
       R"(Source physical address)",
       {"Source physical address: 1.2.0.0"}},
  };
  for (const ListCase& c : cases) {
    std::string trace = c.sample;
    for (const std::string& arg : c.setters) trace += " '" + arg + "'";
    SCOPED_TRACE(trace);
    const fs::path in = SamplePath(c.sample);
    const std::string out = P("out.bin");
    fs::remove(out);
    Args args = {in.string(), out};
    args.insert(args.end(), c.setters.begin(), c.setters.end());
    const CliResult r = RunCli(CmdEdit, args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const Bytes after = ToBytes(ReadAll(out));
    ASSERT_EQ(after.size(), fs::file_size(in));
    for (std::size_t at = 0; at < after.size(); at += 128)
      EXPECT_TRUE(ChecksumOk(&after[at])) << "block " << at / 128;

    const std::string before = RunEdidDecode("-c '" + in.string() + "'");
    const std::string oracle = RunEdidDecode("-c '" + out + "'");
    const std::regex allowed(c.changes);
    for (const std::string& line : ChangedLines(FieldLines(before), FieldLines(oracle)))
      EXPECT_TRUE(std::regex_search(line, allowed)) << "edid-decode also changed: " << line;
    for (const std::string& line : c.says) EXPECT_NE(oracle.find(line), std::string::npos) << line;
    for (const std::string& line : c.neverSays) EXPECT_EQ(oracle.find(line), std::string::npos) << line;
    const std::set<std::string> old = Complaints(before), now = Complaints(oracle);
    for (const std::string& complaint : now)
      EXPECT_TRUE(old.count(complaint) || complaint == c.brings) << "new: " << complaint;
    if (!c.brings.empty()) {
      EXPECT_TRUE(now.count(c.brings)) << c.brings;
    }
    for (const std::string& complaint : c.ends) {
      EXPECT_TRUE(old.count(complaint)) << "the sample lacks: " << complaint;
      EXPECT_FALSE(now.count(complaint)) << "still: " << complaint;
    }
    if (c.check) c.check(after);
  }
}

// When DTD 1 goes above the cap, the cap mode takes its place where the
// image lists it: its own detailed timing, else its VIC's timing. Else the
// largest timing left does, and the tool says which.
TEST_F(EditListsTest, MaxModePutsTheCapModeFirstOrSaysWhatIsFirst) {
  const struct {
    const char* sample;
    const char* max;
    const char* first;  // DTD 1 afterwards
    int vFront, vBack;
    const char* note;  // empty: none
  } kCases[] = {
      // The 1080p timing the CEA block lists, with its own porches.
      {"dell-p2415q-hdmi1.4.bin", "1920x1080@60", "1920x1080 @ 60.00 Hz (148.50 MHz)", 2, 38, ""},
      // VIC 16 alone: the CTA-861 timing.
      {"lg-oled-c9-hdmi.bin", "1920x1080@60", "1920x1080 @ 60.00 Hz (148.50 MHz)", 4, 36, ""},
      {"asus-vp247.bin", "1600x900@60", "1280x720 @ 60.00 Hz (74.25 MHz)", 5, 20,
       "edit: max mode: 1600x900@60 has no detailed timing or VIC in the image; DTD 1 (the preferred "
       "timing) is now 1280x720 @ 60.00 Hz (74.25 MHz)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.max);
    const CliResult r = RunCli(CmdEdit, {SamplePath(c.sample).string(), P("out.bin"), "--max-mode", c.max});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::vector<Timing> dtds = DetailedTimings(edid::Image(ToBytes(ReadAll(P("out.bin")))));
    ASSERT_FALSE(dtds.empty());
    EXPECT_EQ(Describe(dtds.front()), c.first);
    EXPECT_EQ(dtds.front().vFront, c.vFront);
    EXPECT_EQ(dtds.front().vBack, c.vBack);
    EXPECT_EQ(*c.note != '\0', r.Says("has no detailed timing or VIC")) << r.err;
    if (*c.note) {
      EXPECT_TRUE(r.Says(c.note)) << r.err;
    }
  }
}

// A base block with every descriptor slot taken and a CEA block with 126
// bytes in use: no room for another VIC or timing.
std::string NoRoomImage() {
  std::string image = ReadAll(SamplePath("lg-oled-c9-hdmi.bin")).substr(0, 128);
  image[126] = 1;
  std::string cea(128, '\0');
  cea[0] = 0x02;
  cea[1] = 0x03;
  cea[2] = 126;
  for (int n = 0; n < 3; ++n) {
    cea[4 + 32 * n] = static_cast<char>(0x40 | 31);
    for (int k = 1; k <= 31; ++k) cea[4 + 32 * n + k] = static_cast<char>(31 * n + k);
  }
  cea[100] = static_cast<char>(0x60 | 25);  // vendor-specific, 25 bytes
  return image + cea;
}

TEST_F(EditListsTest, RefusalsWriteNothing) {
  WriteAll(P("no-room.bin"), NoRoomImage());
  const std::string p2415q = SamplePath("dell-p2415q-hdmi2.0.bin").string();
  const std::string u2312hm = SamplePath("dell-u2312hm.bin").string();
  const std::string p2719h = SamplePath("dell-p2719h.bin").string();
  struct Refusal {
    std::string sample;
    Args setters;
    const char* reason;
  };
  const Refusal refusals[] = {
      {p2415q, {"--max-mode", "320x200@60"}, "no timing would be left"},
      // DTD 1 goes with no other detailed timing left: the asked mode takes
      // its place.
      {u2312hm, {"--max-mode", "1280x1024@60"}, nullptr},
      {u2312hm, {"--remove-timing", "1920x1080@60"}, "give a new preferred timing with it"},
      {u2312hm, {"--max-mode", "1280x1024@60", "--preferred", "1280x1024@60"}, nullptr},
      {p2415q, {"--max-mode", "1920x1080@60", "--preferred", "2560x1440@60"}, "above the max mode"},
      {p2415q, {"--max-mode", "1920x1080@60,rb"}, "without a timing standard"},
      {p2415q, {"--vics", "97*"}, "only VICs 1 to 64 can be marked native"},
      {p2415q, {"--vics", "16,300"}, "not in the CTA-861 VIC table"},
      {p2415q, {"--vics", "16,4,16"}, "listed twice"},
      {p2415q, {"--remove-vic", "98"}, "VIC 98 is not in the image"},
      {u2312hm, {"--add-vic", "16"}, "no CEA-861 block"},
      {P("no-room.bin"), {"--add-timing", "1920x1080@60"}, "has no room for another 18 bytes"},
      {P("no-room.bin"), {"--add-vic", "97"}, "has no room"},
      {p2415q, {"--remove-timing", "1234x567@60"}, "lists no timing of that mode"},
      {p2415q, {"--range-limits", "80-24,30-140,600"}, "the smaller first"},
      {p2415q, {"--range-limits", "24-80,30-140,605"}, "multiple of 10"},
      {p2415q, {"--range-limits", "24-300,30-140,600"}, "before EDID 1.4"},
      // Numbers past 32 bits are out of range, not wrapped into it.
      {p2415q, {"--range-limits", "4294967346-4294967356,30-80,4294967466"}, "from 1 up to at most 510"},
      {p2415q, {"--range-limits", "50-60,30-80,4294967466"}, "from 10 to 2550"},
      {p2415q, {"--range-limits", "50-60,30-80,170 "}, "VMIN-VMAX"},
      {p2415q, {"--speakers", "FL/FR,XX"}, "'XX': not a speaker"},
      {p2719h, {"--speakers", "FL/FR"}, "offers no audio"},
      {p2415q, {"--hdmi-address", "1.0.2.0"}, "no digit after a 0"},
      {p2415q, {"--hdmi-address", "1.2.3"}, "A.B.C.D"},
      {SamplePath("hp-omen-25.bin").string(), {"--hdmi-address", "1.0.0.0"}, "no HDMI vendor-specific"},
      {p2415q, {"--audio", "surround"}, "stereo, 5.1 or 7.1"},
      // One refusal stops every other change.
      {p2415q, {"--hdmi-address", "1.0.0.0", "--vics", "97*"}, "only VICs 1 to 64"},
  };
  for (const Refusal& c : refusals) {
    std::string trace = c.sample;
    for (const std::string& arg : c.setters) trace += " '" + arg + "'";
    SCOPED_TRACE(trace);
    Args args = {c.sample, P("out.bin")};
    args.insert(args.end(), c.setters.begin(), c.setters.end());
    const CliResult r = RunCli(CmdEdit, args);
    if (!c.reason) {
      EXPECT_EQ(r.code, kExitOk) << r.err;
    } else {
      EXPECT_EQ(r.code, kExitUsage);
      EXPECT_TRUE(r.Says(c.reason)) << r.err;
      EXPECT_FALSE(fs::exists(P("out.bin")));
    }
    fs::remove(P("out.bin"));
  }
}

// The preview of a new timing: its rates and the limits it crosses.
TEST_F(EditListsTest, DryRunPreviewsNewTimings) {
  const std::string u2312hm = SamplePath("dell-u2312hm.bin").string();
  // Given limits are not widened: the preview names what they leave out.
  CliResult r = RunCli(CmdEdit, {u2312hm, P("out.bin"), "--dry-run", "--preferred", "2560x1440@60,rb",
                                 "--range-limits", "56-61,30-80,200"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_FALSE(fs::exists(P("out.bin")));
  EXPECT_TRUE(
      r.Says("preferred timing (DTD 1) 2560x1440: pixel clock 241.500 MHz, 88.787 kHz horizontal, "
             "59.951 Hz vertical"))
      << r.out;
  EXPECT_TRUE(r.Says("  horizontal:  2560 active  front   48  sync   32  back   80  total  2720  sync +"))
      << r.out;
  EXPECT_TRUE(r.Says("  vertical:    1440 active  front    3  sync    5  back   33  total  1481  sync -"))
      << r.out;
  EXPECT_TRUE(r.Says("horizontal rate 88.787 kHz is above the maximum 80 kHz")) << r.out;
  EXPECT_TRUE(r.Says("pixel clock 241.500 MHz is above the maximum 200 MHz")) << r.out;
  EXPECT_FALSE(r.Says("vertical rate")) << r.out;

  // Without them the limits widen, said on stderr.
  r = RunCli(CmdEdit, {SamplePath("hp-vh240a.bin").string(), P("out.bin"), "--add-timing", "1920x1080@75"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(
      r.Says("edit: range limits widened from 50-60,30-80,170 to 50-75,30-85,230 (Hz, kHz, MHz) for "
             "1920x1080 @ 74.91 Hz (220.75 MHz)"))
      << r.err;
  EXPECT_EQ(FormatRangeLimits(ReadRangeLimits(edid::Image(ToBytes(ReadAll(P("out.bin"))))).value()),
            "50-75,30-85,230");

  // 59.94 is the 60 Hz CTA timing at 1000/1001 of its clock, well inside
  // the same limits: nothing widens.
  r = RunCli(CmdEdit,
             {SamplePath("hp-vh240a.bin").string(), P("ntsc.bin"), "--preferred", "1920x1080@59.94"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_FALSE(r.Says("widened")) << r.err;
  const Bytes ntsc = ToBytes(ReadAll(P("ntsc.bin")));
  EXPECT_EQ(FormatRangeLimits(ReadRangeLimits(edid::Image(ntsc)).value()), "50-60,30-80,170");
  ASSERT_GE(ntsc.size(), 128u);
  EXPECT_EQ(ntsc[54] | ntsc[55] << 8, 14835) << "148.35 MHz in 10 kHz units";
}

}  // namespace
