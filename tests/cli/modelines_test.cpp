// show --modelines against edid-decode -L -X: the same modelines, for every
// timing of every sample, but for the differences listed with their reason.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "CliCommands.h"
#include "edid_decode.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"

using namespace edidcli;

namespace {

std::set<std::string> ModelineLines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("Modeline \"");
    if (at != std::string::npos) lines.insert(line.substr(at));
  }
  return lines;
}

}  // namespace

TEST(Modelines, EveryTimingHasEdidDecodesModeline) {
  // Each known difference, in both directions: the line only we print, or
  // only edid-decode does.
  const std::map<std::string, const char*> kKnown = {
      // A garbled DTD (an interlaced 4095x8190 whose porches overrun its
      // blanking): edid-decode takes its rate from the blanking field, we
      // from the porches it prints; the numbers of the line agree.
      {"Modeline \"4095x8190_9.77i\" 655.350  4095 5373 6396 8190  8190 8508 8571 12286  +HSync +VSync "
       "Interlace",
       "garbled DTD"},
      {"Modeline \"4095x8190_10.42i\" 655.350  4095 5373 6396 8190  8190 8508 8571 12286  +HSync +VSync "
       "Interlace",
       "garbled DTD"},
      // A 1.4 EDID's standard timing that no DMT code names is CVT to the
      // decoder (as `show` says), GTF to edid-decode.
      {"Modeline \"1152x864_59.96\" 81.750  1152 1216 1336 1520  864 867 871 897  -HSync +VSync", "CVT"},
      {"Modeline \"1920x1080_74.91\" 220.750  1920 2056 2264 2608  1080 1083 1088 1130  -HSync +VSync",
       "CVT"},
      {"Modeline \"1360x765_59.85\" 84.500  1360 1432 1568 1776  765 768 773 795  -HSync +VSync", "CVT"},
      {"Modeline \"1152x864_60.00\" 81.624  1152 1216 1336 1520  864 865 868 895  -HSync +VSync", "GTF"},
      {"Modeline \"1920x1080_75.00\" 220.637  1920 2056 2264 2608  1080 1081 1084 1128  -HSync +VSync",
       "GTF"},
      {"Modeline \"1360x765_60.00\" 84.396  1360 1424 1568 1776  765 766 769 792  -HSync +VSync", "GTF"},
  };
  int samples = 0;
  std::size_t same = 0, theirs = 0, y420 = 0;
  for (const auto& path : SampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    const CliResult r = RunCli(CmdShow, {"--modelines", path.string()});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    const std::set<std::string> ours = ModelineLines(r.out);
    const std::set<std::string> every = ModelineLines(RunEdidDecode("-L -X '" + path.string() + "'"));
    // edid-decode lists a 4:2:0 video data block's VICs long but gives them
    // no modeline; the same VIC elsewhere gets one, and the VIC table is
    // edid-decode's (Timings.VicTablesMatchEdidDecode).
    std::set<std::string> y420Lines;
    std::istringstream in(r.out);
    std::string previous;
    for (std::string line; std::getline(in, line); previous = line) {
      if (line.rfind("Modeline", 0) != 0) continue;
      // Each modeline follows a comment naming its timing.
      EXPECT_EQ(0u, previous.rfind("# ", 0)) << line;
      if (previous.rfind("# 4:2:0 VIC ", 0) == 0) y420Lines.insert(line);
    }
    for (const std::string& line : ours)
      EXPECT_TRUE(every.count(line) || y420Lines.count(line) || kKnown.count(line))
          << "not edid-decode's: " << line;
    for (const std::string& line : every) {
      EXPECT_TRUE(ours.count(line) || kKnown.count(line)) << "missing: " << line;
      same += ours.count(line);
    }
    theirs += every.size();
    y420 += y420Lines.size();
    ++samples;
  }
  EXPECT_GT(samples, 50);
  EXPECT_GT(same, 1000u);
  std::printf("%zu of edid-decode's %zu distinct modelines on %d samples; %zu more of 4:2:0 VICs\n", same,
              theirs, samples, y420);
}

// No sample has a CVT 3-byte code descriptor: one in place of a sample's
// serial descriptor, every rate bit set, standard and reduced blanking.
TEST(Modelines, CvtCodesGetEdidDecodesModelines) {
  std::string image = ReadAll(SamplePath("asus-vp247.bin")).substr(0, 128);
  const unsigned char cvt[18] = {0, 0, 0, 0xF8, 0, 1, 0x1B, 0x24, 0x3F, 0x7F, 0x21, 0x1E};
  image.replace(72, 18, reinterpret_cast<const char*>(cvt), 18);
  image[126] = 0;
  unsigned sum = 0;
  for (int k = 0; k < 127; ++k) sum += static_cast<unsigned char>(image[k]);
  image[127] = static_cast<char>((256 - sum % 256) % 256);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vexmora-modelines-cvt.bin";
  WriteAll(file, image);
  const CliResult r = RunCli(CmdShow, {"--modelines", file.string()});
  ASSERT_EQ(kExitOk, r.code) << r.err;
  const std::set<std::string> theirs = ModelineLines(RunEdidDecode("-L -X '" + file.string() + "'"));
  std::filesystem::remove(file);
  EXPECT_EQ(ModelineLines(r.out), theirs);
  std::size_t codes = 0;
  for (std::size_t at = 0; (at = r.out.find("# CVT code ", at)) != std::string::npos; ++at) ++codes;
  EXPECT_EQ(codes, 9u);  // four rates of standard blanking for each size, and 60 RB for the first
}
