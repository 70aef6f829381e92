// The timing calculator against Debian's edid-decode, field by field, and the
// descriptor it writes read back by edid-decode.
#include "timings/Timings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "edid_decode.h"
#include "test_data.h"
#include "test_files.h"
#include "timings/Modes.h"

namespace fs = std::filesystem;
using edid::TimingStandard;

namespace {

// One row of kModes. The same four values go to our calculator as arguments and to edid-decode as
// text, so both sides answer the same question.
struct Mode {
  TimingStandard standard;
  int width, height;
  double hz;
  bool interlaced;
};

// Builds the edid-decode options for a mode. Plain CVT is the default case; the reduced blanking
// versions differ from it only by rb=1 or rb=2. For example, CvtRb 1920x1080 at 60 interlaced
// gives "--cvt w=1920,h=1080,fps=60,rb=1,interlaced".
std::string OracleArguments(const Mode& m) {
  char hz[32];
  // %g drops trailing zeros and keeps six significant digits, so 60 becomes "60" and 23.976 stays
  // "23.976". A rate with more digits would reach edid-decode rounded while our side used the full
  // value.
  std::snprintf(hz, sizeof hz, "%g", m.hz);
  const std::string size = "w=" + std::to_string(m.width) + ",h=" + std::to_string(m.height) + ",fps=" + hz;
  const std::string il = m.interlaced ? ",interlaced" : "";
  switch (m.standard) {
    case TimingStandard::Gtf:
      return "--gtf " + size + il;
    case TimingStandard::CvtRb:
      return "--cvt " + size + ",rb=1" + il;
    case TimingStandard::CvtRb2:
      return "--cvt " + size + ",rb=2" + il;
    default:
      return "--cvt " + size + il;
  }
}

// The rows mix whole and fractional rates, progressive and interlaced scan, and sizes that need
// rounding: 1366 / 8 = 170.75, so that width does not fill whole 8-pixel cells.
const Mode kModes[] = {
    {TimingStandard::Cvt, 640, 480, 60, false},
    {TimingStandard::Cvt, 1920, 1080, 60, false},
    {TimingStandard::Cvt, 3840, 2160, 30, false},
    {TimingStandard::Cvt, 1366, 768, 60, false},  // not a whole number of cells
    {TimingStandard::Cvt, 1280, 1024, 75, false},
    {TimingStandard::Cvt, 1280, 768, 85, false},  // 15:9
    {TimingStandard::Cvt, 1600, 1200, 59.94, false},
    {TimingStandard::Cvt, 1920, 1080, 60, true},
    {TimingStandard::Cvt, 720, 576, 50, true},
    {TimingStandard::Cvt, 800, 600, 56, false},
    {TimingStandard::Cvt, 1024, 768, 43, false},  // low rate: the duty cycle floor
    {TimingStandard::Cvt, 640, 480, 30, false},   // the shortest back porch
    {TimingStandard::CvtRb, 2560, 1440, 60, false},
    {TimingStandard::CvtRb, 1920, 1200, 60, false},
    {TimingStandard::CvtRb, 3840, 2160, 60, false},
    {TimingStandard::CvtRb, 1366, 768, 60, false},
    {TimingStandard::CvtRb, 1920, 1080, 144, false},
    {TimingStandard::CvtRb, 2560, 1080, 59.94, false},
    {TimingStandard::CvtRb, 1920, 1080, 60, true},
    {TimingStandard::CvtRb, 640, 480, 30, false},
    {TimingStandard::CvtRb2, 640, 480, 30, false},
    {TimingStandard::CvtRb2, 1920, 1080, 60, false},
    {TimingStandard::CvtRb2, 3840, 2160, 60, false},
    {TimingStandard::CvtRb2, 1366, 768, 60, false},
    {TimingStandard::CvtRb2, 2560, 1440, 165, false},
    {TimingStandard::CvtRb2, 1920, 1080, 23.976, false},
    {TimingStandard::Gtf, 640, 480, 60, false},
    {TimingStandard::Gtf, 1920, 1080, 60, false},
    {TimingStandard::Gtf, 1920, 1080, 60, true},
    {TimingStandard::Gtf, 1366, 768, 60, false},
    {TimingStandard::Gtf, 1280, 1024, 85, false},
    {TimingStandard::Gtf, 1024, 768, 72.5, false},
    {TimingStandard::Gtf, 3840, 2160, 30, false},
};

// The timing our calculator gives for a mode request; failures are reported
// with the request's error.
std::optional<edid::Timing> Requested(const std::string& text) {
  // Parsing and calculation share this string, so the message shown belongs to whichever step
  // failed.
  std::string error;
  const std::optional<edid::ModeRequest> request = edid::ParseModeRequest(text, error);
  EXPECT_TRUE(request) << error;
  // EXPECT_TRUE records the failure but does not stop, and the ASSERT macros cannot be used in a
  // function that returns a value. Without this return the next step would dereference an empty
  // optional.
  if (!request) return std::nullopt;
  std::optional<edid::Timing> timing = edid::CalculateTiming(*request, error);
  EXPECT_TRUE(timing) << error;
  return timing;
}

TEST(Timings, FormulasAgreeWithEdidDecode) {
  int agreed = 0;
  for (const Mode& m : kModes) {
    const std::string args = OracleArguments(m);
    SCOPED_TRACE(args);
    const std::vector<OracleTiming> oracle = ParseOracleTimings(RunEdidDecode(args));
    // The comparison below reads oracle[0], so an empty list has to end the test here.
    ASSERT_EQ(oracle.size(), 1u) << "edid-decode printed no timing";
    // GTF has a function of its own; the three CVT kinds share CalculateCvt and are told apart by
    // its last argument.
    const std::optional<edid::Timing> ours =
        m.standard == TimingStandard::Gtf
            ? edid::CalculateGtf(m.width, m.height, m.hz, m.interlaced)
            : edid::CalculateCvt(m.width, m.height, m.hz, m.interlaced, m.standard);
    ASSERT_TRUE(ours);
    EXPECT_SAME_TIMING(*ours, oracle[0].timing);
    const edid::Timing& t = *ours;
    const bool same = t == oracle[0].timing;
    // The bool adds 0 or 1. The count and the word at the end of each row are only printed; the
    // pass or fail comes from the assertions above.
    agreed += same;
    char mode[40];
    std::snprintf(mode, sizeof mode, "%dx%d%s@%g", m.width, m.height, m.interlaced ? "i" : "", m.hz);
    std::printf("%-9s %-17s %8.3f MHz  h %3d %3d %3d %c  v %3d %2d %3d %c  %s\n",
                edid::StandardName(m.standard), mode, t.pixelClockKHz / 1000.0, t.hFront, t.hSync, t.hBack,
                t.hSyncPositive ? '+' : '-', t.vFront, t.vSync, t.vBack, t.vSyncPositive ? '+' : '-',
                same ? "agrees" : "DIFFERS");
  }
  std::printf("timing formulas: %d of %zu modes agree with edid-decode\n", agreed, std::size(kModes));
}

// The ids come from edid-decode's own listing rather than from our table, so a mode that we lack
// shows up as a failed FindDmt.
TEST(Timings, DmtListMatchesEdidDecode) {
  const std::string listing = RunEdidDecode("--list-dmts");
  std::vector<int> ids;
  // Captures the hex digits after "0x" at the start of a line; lines of another form are skipped.
  // "DMT 0x52:" yields "52", which stoi reads in base 16 as 82, and the %02x below turns back into
  // 52.
  static const std::regex kId(R"(^DMT 0x([0-9a-f]+):)");
  std::istringstream in(listing);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, kId)) ids.push_back(std::stoi(m[1], nullptr, 16));
  ASSERT_FALSE(ids.empty()) << listing;
  // The loop below finds ids that we lack; the equal sizes rule out extra entries on our side.
  EXPECT_EQ(ids.size(), edid::DmtModes().size());
  for (int id : ids) {
    char arg[16];
    std::snprintf(arg, sizeof arg, "--dmt 0x%02x", id);
    SCOPED_TRACE(arg);
    const std::vector<OracleTiming> oracle = ParseOracleTimings(RunEdidDecode(arg));
    const edid::DmtMode* ours = edid::FindDmt(id);
    ASSERT_TRUE(ours);
    ASSERT_EQ(oracle.size(), 1u);
    EXPECT_SAME_TIMING(ours->ToTiming(), oracle[0].timing);
  }
}

// What a typed mode turns into, by the standard it names or implies.
TEST(Timings, ModeRequests) {
  struct Case {
    const char* text;
    const char* oracle;  // edid-decode arguments for the same timing
  };
  // Without a suffix a listed size and rate takes the DMT timing, and an unlisted one falls back
  // to CVT. A suffix overrides that choice: 1920x1080@60 is DMT 0x52, but with ",cvt" it must
  // equal the CVT formula.
  const Case cases[] = {
      {"1920x1080@60", "--dmt 0x52"},  // a listed mode without a standard is the DMT one
      {"640x480@60", "--dmt 0x04"},
      {"1280x768@60,dmt", "--dmt 0x17"},  // standard blanking before reduced
      {"1024x768i@87", "--dmt 0x0f"},
      {"1920x1080@60,cvt", "--cvt w=1920,h=1080,fps=60"},
      {"2560x1440@60,rb", "--cvt w=2560,h=1440,fps=60,rb=1"},
      {"2560x1440@60Hz,rb2", "--cvt w=2560,h=1440,fps=60,rb=2"},
      {"1920x1080i@50,gtf", "--gtf w=1920,h=1080,fps=50,interlaced"},
      {"1000x700@60", "--cvt w=1000,h=700,fps=60"},  // not listed: CVT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<edid::Timing> ours = Requested(c.text);
    ASSERT_TRUE(ours);
    const std::vector<OracleTiming> oracle = ParseOracleTimings(RunEdidDecode(c.oracle));
    ASSERT_EQ(oracle.size(), 1u);
    EXPECT_SAME_TIMING(*ours, oracle[0].timing);
  }

  for (const char* bad : {"1920x1080", "1920*1080@60", "1920x1080@60,rb3", "0x1080@60", "1920x1080@0",
                          "1920x1080@60,", "1921x1080@60,dmt"}) {
    SCOPED_TRACE(bad);
    std::string error;
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(bad, error);
    // Either step may refuse the text. If the parser accepts it, the calculation has to fail, and
    // in both cases a message must be left in error.
    if (request) {
      EXPECT_FALSE(edid::CalculateTiming(*request, error));
    }
    EXPECT_FALSE(error.empty());
  }
}

// The one VIC table, code by code, against edid-decode's own listing of it:
// the listing line (size, rate, aspect, line rate, clock) and the porches,
// sync widths and polarities of --vic and --hdmi-vic.
TEST(Timings, VicTablesMatchEdidDecode) {
  const auto listing = [](const std::string& text) {
    std::map<int, std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::size_t colon = line.find(':');
      const std::size_t digits = line.find_first_of("0123456789");
      if (colon == std::string::npos || digits > colon) continue;
      // The columns' widths are edid-decode's layout, not the table's.
      std::istringstream words(line.substr(colon + 1));
      std::string fields;
      for (std::string w; words >> w;) fields += (fields.empty() ? "" : " ") + w;
      lines[std::stoi(line.substr(digits))] = fields;
    }
    return lines;
  };
  const auto ours = [](const edid::Vic& v) {
    char text[128];
    std::snprintf(text, sizeof text, "%dx%s %.6f Hz %s %.3f kHz %.6f MHz", v.mode.hActive,
                  (std::to_string(v.mode.vActive) + (v.mode.interlaced ? "i" : "")).c_str(),
                  v.mode.RefreshHz(), v.mode.aspect, v.mode.HorizontalKHz(), v.mode.pixelClockKHz / 1000.0);
    return std::string(text);
  };
  struct Table {
    std::span<const edid::Vic> table;
    const char* list;
    const char* one;
    std::size_t codes;
  };
  for (const Table& t : {Table{edid::VicTable(), "--list-vics", "--vic ", 154},
                         Table{edid::HdmiVicTable(), "--list-hdmi-vics", "--hdmi-vic ", 4}}) {
    SCOPED_TRACE(t.list);
    const std::map<int, std::string> oracle = listing(RunEdidDecode(t.list));
    EXPECT_EQ(t.codes, oracle.size());
    EXPECT_EQ(oracle.size(), t.table.size());
    for (const edid::Vic& v : t.table) {
      SCOPED_TRACE(v.vic);
      ASSERT_TRUE(oracle.count(v.vic));
      EXPECT_EQ(oracle.at(v.vic), ours(v));
      std::string one = RunEdidDecode(t.one + std::to_string(v.vic));
      if (one.rfind("HDMI ", 0) == 0) one.erase(0, 5);
      const std::vector<OracleTiming> timing = ParseOracleTimings(one);
      ASSERT_EQ(timing.size(), 1u);
      EXPECT_SAME_TIMING(v.timing, timing[0].timing);
    }
  }
}

// 59.94 and its kin are the whole rate's CTA (else DMT) timing with the clock
// slowed by 1000/1001; a rate a mode has of its own, or a named formula,
// keeps its timing.
TEST(Timings, NtscRatesTakeTheWholeRateTimingSlowed) {
  struct Case {
    const char* text;
    const char* wholeRate;  // edid-decode arguments for the timing at the whole rate
    bool slowed;
  };
  // The suffix ",cvt" keeps the typed rate as the formula's input, so those rows ask edid-decode
  // for 59.94 or 59.9 directly and expect no slowing.
  const Case cases[] = {
      {"1920x1080@59.94", "--vic 16", true},
      {"1920x1080@23.976", "--vic 32", true},
      {"1920x1080@23.98", "--vic 32", true},
      {"1920x1080@29.97", "--vic 34", true},
      {"1920x1080@119.88", "--vic 63", true},
      {"1920x1080i@59.94", "--vic 5", true},
      {"3840x2160@59.94Hz", "--vic 97", true},
      {"1280x1024@59.94", "--dmt 0x23", true},  // no CTA mode: the DMT one
      {"640x480@59.94", "--dmt 0x04", false},   // DMT's own 59.94 Hz mode
      {"1920x1080@59.94,cvt", "--cvt w=1920,h=1080,fps=59.94", false},
      {"1920x1080@59.9,cvt", "--cvt w=1920,h=1080,fps=59.9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<edid::Timing> ours = Requested(c.text);
    ASSERT_TRUE(ours);
    const std::vector<OracleTiming> oracle = ParseOracleTimings(RunEdidDecode(c.wholeRate));
    ASSERT_EQ(oracle.size(), 1u);
    edid::Timing expected = oracle[0].timing;
    if (c.slowed) {
      // Only the clock changes; the blanking stays that of the whole rate. For code 16, 148500 kHz
      // * 1000 / 1001 = 148351.6, which rounds to 148352.
      expected.pixelClockKHz =
          static_cast<std::uint32_t>(std::llround(expected.pixelClockKHz * 1000.0 / 1001.0));
      // The tolerance covers the rounding to whole kHz: half a kHz in 148352 moves a 59.94 Hz rate
      // by about 0.0002 Hz.
      EXPECT_NEAR(ours->RefreshHz(), oracle[0].timing.RefreshHz() * 1000.0 / 1001.0, 1e-3);
    }
    EXPECT_SAME_TIMING(*ours, expected);
  }
  // 60 * 1000 / 1001 is 59.9401. A typed 59.94 is close enough to count, 59.95 is about 0.01 off
  // and does not, and 60 is already whole. The 23.98 in the table above passes because it is only
  // 0.004 from 23.976.
  EXPECT_EQ(edid::NtscWholeRate(59.94), 60);
  EXPECT_EQ(edid::NtscWholeRate(60), std::nullopt);
  EXPECT_EQ(edid::NtscWholeRate(59.95), std::nullopt);
}

// The descriptor bytes as edid-decode reads them in a real base block: what
// we encode must come back as the timing we meant, the clock to 10 kHz.
TEST(Timings, DescriptorsReadBackByEdidDecode) {
  // The new descriptor is placed in a real base block, so that edid-decode finds valid
  // surroundings for it.
  const std::string sample = ReadAll(SamplePath("dell-u2414h-badck.bin"));
  ASSERT_GE(sample.size(), 128u);
  const char* modes[] = {"640x480@60",       "2560x1440@60,rb", "1920x1080i@60,cvt",
                         "3840x2160@30,rb2", "1366x768@60,gtf", "1024x768i@87"};
  // The random part keeps test runs that happen at the same time from overwriting each other's
  // file.
  const fs::path file =
      fs::temp_directory_path() / ("vexmora-timing-" + std::to_string(std::random_device{}()) + ".bin");
  for (const char* text : modes) {
    SCOPED_TRACE(text);
    std::string error;
    const std::optional<edid::ModeRequest> request = edid::ParseModeRequest(text, error);
    ASSERT_TRUE(request) << error;
    std::optional<edid::Timing> timing = edid::CalculateTiming(*request, error);
    ASSERT_TRUE(timing) << error;
    // Both sizes are above 255, so they also exercise the upper four bits that the descriptor
    // keeps apart from the low bytes: 597 is 0x255 and 336 is 0x150.
    timing->hImageMm = 597;
    timing->vImageMm = 336;
    const std::optional<edid::Descriptor> dtd = edid::EncodeDescriptor(*timing, error);
    ASSERT_TRUE(dtd) << error;

    std::string block = sample.substr(0, 128);
    // The first of the base block's four descriptors starts at byte 54, which is why the result is
    // looked up below as "DTD 1".
    std::memcpy(block.data() + 54, dtd->data(), dtd->size());
    // Byte 126 counts the extension blocks. Only the base block is written, so a sample's count
    // above zero would promise data that is not in the file.
    block[126] = 0;
    WriteAll(file, block);
    // The single quotes keep a path with spaces together as one argument.
    const std::vector<OracleTiming> oracle =
        ParseOracleTimings(RunEdidDecode(std::string(1, '\'').append(file.string()).append(1, '\'')));
    // The rest of the block can hold other timings, so the descriptor is found by its label and
    // not by its position.
    const auto dtd1 = std::find_if(oracle.begin(), oracle.end(), [](auto& o) { return o.label == "DTD 1"; });
    ASSERT_NE(dtd1, oracle.end());
    edid::Timing expected = *timing;
    // The descriptor stores the clock in units of 10 kHz. Adding 5 before the integer division
    // rounds to the nearest unit: 25175 becomes 25180 / 10 * 10 = 25180.
    expected.pixelClockKHz = (timing->pixelClockKHz + 5) / 10 * 10;
    EXPECT_SAME_TIMING(dtd1->timing, expected);
    EXPECT_EQ(dtd1->timing.hImageMm, 597);
    EXPECT_EQ(dtd1->timing.vImageMm, 336);
    // Our own decoder has to read the same bytes as edid-decode does, including the image size,
    // since expected was copied after that was set.
    EXPECT_EQ(edid::DecodeDescriptor(dtd->data()), expected);
  }
  fs::remove(file);
}

TEST(Timings, DescriptorRefusesWhatItCannotHold) {
  struct Case {
    const char* mode;
    const char* reason;
  };
  // Each reason is a field that is too narrow. The clock has 16 bits of 10 kHz, at most 655.35
  // MHz; the horizontal active has 12 bits, so 4096 is one too many; the vertical front porch has
  // 6 bits, at most 63 lines.
  const Case cases[] = {
      {"3840x2160@120,rb2", "pixel clock"},  // about 1075 MHz
      {"5120x2880@60,rb", "pixel clock"},
      {"4096x2160@60,rb2", "horizontal active"},
      {"1920x1080@240,rb2", "vertical front porch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string error;
    const std::optional<edid::ModeRequest> request = edid::ParseModeRequest(c.mode, error);
    // The request and its timing must both succeed, so that the refusal can come only from the
    // encoder.
    ASSERT_TRUE(request) << error;
    const std::optional<edid::Timing> timing = edid::CalculateTiming(*request, error);
    ASSERT_TRUE(timing) << error;
    EXPECT_FALSE(edid::EncodeDescriptor(*timing, error));
    // A refusal alone is not enough: the message has to name the field that did not fit.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
