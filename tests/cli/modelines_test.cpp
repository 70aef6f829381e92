// show --modelines against edid-decode: every modeline it prints is one
// edid-decode -L -X prints for the same EDID, and none of edid-decode -X's
// (the detailed timings) is missing.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "CliCommands.h"
#include "edid_decode.h"
#include "test_cli.h"
#include "test_data.h"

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

TEST(Modelines, EveryOneIsEdidDecodesAndNoDetailedTimingIsMissing) {
  // A garbled DTD (an interlaced 4095x8190 whose porches overrun its
  // blanking): edid-decode takes its rate from the blanking field, we from
  // the porches it prints; the numbers of the line agree.
  const std::set<std::string> kKnown = {
      "Modeline \"4095x8190_9.77i\" 655.350  4095 5373 6396 8190  8190 8508 8571 12286  +HSync +VSync "
      "Interlace",
      "Modeline \"4095x8190_10.42i\" 655.350  4095 5373 6396 8190  8190 8508 8571 12286  +HSync +VSync "
      "Interlace"};
  int samples = 0;
  std::size_t lines = 0;
  for (const auto& path : SampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    const CliResult r = RunCli(CmdShow, {"--modelines", path.string()});
    ASSERT_EQ(kExitOk, r.code) << r.err;
    const std::set<std::string> ours = ModelineLines(r.out);
    const std::set<std::string> every = ModelineLines(RunEdidDecode("-L -X '" + path.string() + "'"));
    const std::set<std::string> detailed = ModelineLines(RunEdidDecode("-X '" + path.string() + "'"));
    for (const std::string& line : ours)
      EXPECT_TRUE(every.count(line) || kKnown.count(line)) << "not edid-decode's: " << line;
    for (const std::string& line : detailed)
      EXPECT_TRUE(ours.count(line) || kKnown.count(line)) << "missing: " << line;
    // Each modeline follows a comment naming its timing.
    std::istringstream in(r.out);
    std::string previous;
    for (std::string line; std::getline(in, line); previous = line) {
      if (line.rfind("Modeline", 0) == 0) {
        EXPECT_EQ(0u, previous.rfind("# ", 0)) << line;
      }
    }
    lines += ours.size();
    ++samples;
  }
  EXPECT_GT(samples, 50);
  EXPECT_GT(lines, 500u);
  std::printf("%zu distinct modelines on %d samples\n", lines, samples);
}
