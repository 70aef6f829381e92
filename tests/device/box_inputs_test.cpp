// What write sends when its input holds several EDIDs: the one FILE#N
// chooses, with the note naming the others.
#include <gtest/gtest.h>

#include "CliCommands.h"
#include "device_fixture.h"
#include "test_cli.h"
#include "test_files.h"
#include "test_folder.h"

using namespace edidcli;

namespace {

class BoxInputs : public DeviceTest {
 protected:
  TestFolder dir;
};

std::string XrandrEdid(const std::string& output, const VexmoraSim::Bytes& bytes) {
  std::string text = output + " connected 1920x1080+0+0\n\tEDID: \n";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += (i % 16 == 0 ? "\t\t" : "") + std::string(pair) + (i % 16 == 15 ? "\n" : "");
  }
  return text;
}

TEST_F(BoxInputs, WriteSendsTheEdidTheChoiceNames) {
  const VexmoraSim::Bytes asus = Sample("asus-vp247.bin"), dell = Sample("dell-u2412m.bin");
  const std::string text = (dir / "xrandr.txt").string();
  WriteAll(text, XrandrEdid("HDMI-1", asus) + XrandrEdid("DP-2", dell));
  CliResult r = RunCli(CmdWrite, {text + "#2", "--verify"});
  ASSERT_EQ(kExitOk, r.code) << r.err;
  EXPECT_TRUE(r.Says(text + "#2: 2 EDIDs in it (#1 HDMI-1, #2 DP-2); this is #2 DP-2")) << r.err;
  VexmoraSim::Bytes held = sim.Image();
  held.resize(dell.size());
  EXPECT_EQ(dell, held);
  r = RunCli(CmdWrite, {text + "#3"});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_TRUE(r.Says(text + "#3: #3: it holds 2 EDID(s)")) << r.err;
}

}  // namespace
