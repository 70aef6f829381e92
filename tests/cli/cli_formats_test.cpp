// The forms other tools give an EDID in, read by content, and the forms the
// tool writes, each read back; images of any length where a form holds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "CliCommands.h"
#include "io/Import.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

std::string Sample(const std::string& name) { return ReadAll(SamplePath(name)); }

// 16 bytes a line in lowercase hex, each line led by `indent`.
std::string HexLines(const std::string& bytes, const std::string& indent, bool upper = false) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    text += indent;
    for (std::size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      char pair[3];
      std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", static_cast<unsigned char>(bytes[j]));
      text += pair;
    }
    text += "\n";
  }
  return text;
}

class CliFormats : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return (dir / name).string(); }
  int Shell(const std::string& command) const {
    return std::system(("cd '" + dir.string() + "' && " + command).c_str());
  }
  TestFolder dir;
};

TEST_F(CliFormats, TheFormsOtherToolsWriteAreReadByTheirContent) {
  const std::string asus = Sample("asus-vp247.bin"), dell = Sample("dell-u2412m.bin");
  // xrandr --verbose with two connected outputs and one without a monitor.
  WriteAll(P("xrandr.txt"),
           "Screen 0: minimum 320 x 200, current 3840 x 1080, maximum 16384 x 16384\n"
           "HDMI-1 connected primary 1920x1080+0+0 (0x47) normal (normal left inverted right x axis y axis) "
           "521mm x 293mm\n\tIdentifier: 0x42\n\tTimestamp:  1234\n\tEDID: \n" +
               HexLines(asus, "\t\t") +
               "\tBorderDimensions: 4 \n  1920x1080 (0x47) 148.500MHz +HSync +VSync *current +preferred\n"
               "DP-1 disconnected (normal left inverted right x axis y axis)\n"
               "DP-2 connected 1920x1200+1920+0 (0x50) normal 518mm x 324mm\n\tEDID: \n" +
               HexLines(dell, "\t\t") + "\tnon-desktop: 0 \n");
  // An Xorg log: the modesetting driver names the output before the dump.
  std::string xorg =
      "[    25.101] (II) modeset(0): EDID for output HDMI-1\n"
      "[    25.101] (II) modeset(0): Manufacturer: AUS  Model: 24ca  Serial#: 11304\n"
      "[    25.102] (II) modeset(0): EDID (in hex):\n";
  for (std::size_t i = 0; i < asus.size(); i += 16)
    xorg += "[    25.102] (II) modeset(0): \t" + HexLines(asus.substr(i, 16), "");
  xorg +=
      "[    25.102] (II) modeset(0): Printing probed modes for output HDMI-1\n"
      "[    25.103] (II) modeset(0): EDID (in hex):\n";
  for (std::size_t i = 0; i < dell.size(); i += 16)
    xorg += "[    25.103] (II) modeset(0): \t" + HexLines(dell.substr(i, 16), "");
  xorg += "[    25.104] (II) modeset(0): Output DP-2 connected\n";
  WriteAll(P("Xorg.0.log"), xorg);
  // Quantum Data XML as edid-decode writes it, base64 as base64(1) does.
  ASSERT_EQ(0, Shell("edid-decode -o xml '" + SamplePath("asus-vp247.bin").string() + "' qd.xml"));
  ASSERT_EQ(0, Shell("base64 '" + SamplePath("asus-vp247.bin").string() + "' > edid.b64"));
  WriteAll(P("one-line.b64"),
           ReadAll(P("edid.b64")).substr(0, 76) + "\r\n" + ReadAll(P("edid.b64")).substr(77));
  const struct {
    std::string input;
    EdidFormat format;
    std::string bytes;
    const char* note;  // what the note names, when there are several
  } kCases[] = {
      {P("xrandr.txt"), EdidFormat::Xrandr, asus, "2 EDIDs in it (#1 HDMI-1, #2 DP-2); this is #1 HDMI-1"},
      {P("xrandr.txt#2"), EdidFormat::Xrandr, dell, "this is #2 DP-2"},
      {P("Xorg.0.log"), EdidFormat::XorgLog, asus, "(#1 HDMI-1, #2 modeset(0)); this is #1 HDMI-1"},
      {P("Xorg.0.log#2"), EdidFormat::XorgLog, dell, "this is #2 modeset(0)"},
      // Made by wxEDID 0.0.21's "Export EDID as HEX (ASCII)" from dell-u2412m.bin.
      {VEXMORA_FIXTURES "/inputs/wxedid-dell-u2412m.txt", EdidFormat::WxEdid, dell, ""},
      {P("qd.xml"), EdidFormat::QuantumDataXml, asus, ""},
      {P("edid.b64"), EdidFormat::Base64, asus, ""},
      {P("one-line.b64"), EdidFormat::Base64, asus, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    ImportResult image;
    std::string error;
    ASSERT_TRUE(ReadEdidFile(c.input, kMaxReadBlocks, image, error)) << error;
    EXPECT_EQ(c.format, image.format);
    EXPECT_EQ(c.bytes, std::string(image.image.bytes().begin(), image.image.bytes().end()));
    EXPECT_NE(image.note.find(c.note), std::string::npos) << image.note;
    EXPECT_EQ(*c.note == 0, image.note.empty()) << image.note;
  }
  // The note says how to choose, with the file's own name.
  const CliResult r = RunCli(CmdShow, {P("xrandr.txt")});
  EXPECT_EQ(kExitOk, r.code);
  EXPECT_TRUE(r.Says(P("xrandr.txt") + ": 2 EDIDs in it")) << r.err;
  EXPECT_TRUE(r.Says(P("xrandr.txt") + "#N takes another")) << r.err;
  EXPECT_EQ("", RunCli(CmdShow, {"-q", P("xrandr.txt")}).err);
  // A choice past the last, or of a form that holds one, is refused.
  for (const std::string& bad :
       {P("xrandr.txt#3"), P("qd.xml#2"), SamplePath("dell-u2412m.bin").string() + "#2"}) {
    SCOPED_TRACE(bad);
    const CliResult refused = RunCli(CmdShow, {bad});
    EXPECT_EQ(kExitUsage, refused.code);
    EXPECT_TRUE(refused.Says(bad + ": #")) << refused.err;
  }
}

TEST_F(CliFormats, EveryOutputFormatReadsBackAndImagesOfAnyLengthFitWhereTheFormHoldsThem) {
  // Five blocks: one more than the box and an .edd hold.
  std::string five = Sample("asus-vp247.bin");
  five[126] = 4;
  const std::string ext = five.substr(128);
  five += ext + ext + ext;
  std::uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + five[i]);
  five[127] = static_cast<char>(-sum);
  WriteAll(P("five.bin"), five);
  const std::string two = SamplePath("asus-vp247.bin").string();
  for (const char* to : {"edd", "bin", "hex", "carray", "xml", "base64"}) {
    for (const std::string& input : {two, P("five.bin")}) {
      SCOPED_TRACE(std::string(to) + " " + input);
      const std::string out = P(std::string("out.") + to);
      fs::remove(out);
      const CliResult r = RunCli(CmdConvert, {input, out, "--to=" + std::string(to)});
      const bool holds = std::string(to) != "edd" || input == two;
      ASSERT_EQ(holds ? kExitOk : kExitUsage, r.code) << r.err;
      if (!holds) {
        EXPECT_TRUE(r.Says("an .edd file holds at most 4 blocks")) << r.err;
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      ImportResult back;
      std::string error;
      ASSERT_TRUE(ReadEdidFile(out, kMaxReadBlocks, back, error)) << error;
      EXPECT_EQ(ReadAll(input), std::string(back.image.bytes().begin(), back.image.bytes().end()));
    }
  }
  // Byte for byte what edid-decode and base64(1) write for the same image.
  ASSERT_EQ(0, RunCli(CmdConvert, {P("five.bin"), P("mine.c"), "--to", "carray"}).code);
  ASSERT_EQ(0, RunCli(CmdConvert, {P("five.bin"), P("mine.xml")}).code);
  ASSERT_EQ(0, RunCli(CmdConvert, {P("five.bin"), P("mine.b64")}).code);
  EXPECT_EQ(0, Shell("edid-decode -o carray five.bin ref.c >/dev/null && cmp ref.c mine.c"));
  EXPECT_EQ(0, Shell("edid-decode -o xml five.bin ref.xml >/dev/null && cmp ref.xml mine.xml"));
  EXPECT_EQ(0, Shell("base64 -w0 five.bin > ref.b64 && echo >> ref.b64 && cmp ref.b64 mine.b64"));
  // show and fix-checksums take the long image as convert does.
  EXPECT_EQ(kExitOk, RunCli(CmdShow, {P("mine.b64")}).code);
  EXPECT_EQ(kExitOk, RunCli(CmdFixChecksums, {P("mine.xml"), P("fixed.bin")}).code);
  EXPECT_EQ(five, ReadAll(P("fixed.bin")));
}

}  // namespace
