// vexmora-cli edit on real monitor EDIDs: each change is read back by our
// decoder and by edid-decode, touches only its own bytes, and leaves every
// checksum right; a change that cannot be made writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "CliCommands.h"
#include "base/Base.h"
#include "cta/Cea.h"
#include "edid_decode.h"
#include "report/Diff.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"
#include "test_shell.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

// Runs the edit command on sample images and judges each result from several sides. The fixture
// gives every test its own temporary directory. One test walks a table of edits that must succeed,
// checking the output's size, checksums, changed bytes, decoded fields and edid-decode text;
// another walks a table of refusals and lists the directory to show that no output appeared. The
// rows of a table share that directory and the name out.bin, so a result has to be removed before
// the next row runs. The remaining tests cover output onto the input, a dry run and a shell
// pipeline.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unique per run: other builds on the machine may run the same suite.
    dir_ = fs::temp_directory_path() /
           ("vexmora-edit-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(std::random_device{}()));
    // A random number can repeat, so a leftover directory of the same name is cleared first;
    // remove_all does not fail when there is nothing to remove.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  // Gives bare names in a sorted set, so a test can compare the whole directory in one
  // expectation, whatever order the iterator returns.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  fs::path dir_;
};

// Each char is converted to an unsigned byte, so a negative char such as -1 becomes 0xff and
// compares correctly with EDID data.
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An unset field is not checked at all. That differs from an empty value: .name = "" demands that
// the decoder finds an empty name.
struct Expect {
  std::optional<std::string> manufacturer = {};
  std::optional<unsigned> product = {};
  std::optional<std::uint32_t> serial = {};
  std::optional<int> week = {}, year = {};
  std::optional<std::string> name = {}, serialText = {};
  std::optional<std::string> preferred = {};  // as show prints it
  std::optional<bool> basicAudio = {};        // every CEA block's flag and audio data block
  // Size of the output in 128-byte blocks; when unset, the output must be as long as the input.
  std::optional<std::size_t> blocks = {};
};

struct EditCase {
  const char* sample;
  Args setters;
  // Bytes allowed to change besides the checksums, as [from, to) ranges.
  std::vector<std::pair<std::size_t, std::size_t>> touches;
  Expect expect;
  // Plain substrings, searched for in the whole edid-decode output and not tied to one block or
  // line.
  std::vector<std::string> oracleSays = {}, oracleNeverSays = {};
};

// The expectation is non-fatal, so one run reports every wrong field of a row. T and U are
// separate because the decoder's field need not have the exact type that Expect uses.
template <class T, class U>
void ExpectIfGiven(const std::optional<T>& want, const U& got, const char* what) {
  if (want) {
    EXPECT_EQ(got, *want) << what;
  }
}

// Whether a CEA block offers audio: its flag, and an audio data block.
std::pair<bool, bool> CeaAudio(const std::uint8_t* block) {
  const CeaInfo cea = DecodeCea(ParseCtaBlock(block));
  bool dataBlock = false;
  for (const CeaDataBlock& db : cea.dataBlocks) dataBlock = dataBlock || db.tag == 1;
  return {(block[3] & 0x40) != 0, dataBlock};
}

TEST_F(EditTest, SettersOnRealSamples) {
  const EditCase cases[] = {
      {"dell-u2414h-badck.bin",
       {"--name", "LAB 7"},
       {{90, 108}},
       {.name = "LAB 7"},
       {"Display Product Name: 'LAB 7'"},
       {"DELL U2414H"}},
      {"dell-u2414h-badck.bin",
       {"--manufacturer", "abc", "--product", "0x1234", "--serial", "4242"},
       {{8, 16}},
       {.manufacturer = "ABC", .product = 0x1234, .serial = 4242},
       {"Manufacturer: ABC", "Model: 4660", "Serial Number: 4242"}},
      {"hp-vh240a.bin",
       {"--week", "12", "--year", "2021"},
       {{16, 18}},
       {.week = 12, .year = 2021},
       {"Made in: week 12 of 2021"}},
      // The serial text takes the first dummy descriptor.
      {"apple-color-lcd-displayid.bin",
       {"--serial-string", "C02XK1ABJGH5"},
       {{90, 108}},
       {.serialText = "C02XK1ABJGH5"},
       {"Display Product Serial Number: 'C02XK1ABJGH5'"}},
      // An empty name leaves a dummy descriptor.
      {"dell-u2414h-badck.bin",
       {"--name", ""},
       {{90, 108}},
       {.name = ""},
       {"Dummy Descriptor"},
       {"Product Name"}},
      // The monitor's ranges (to 83 kHz and 170 MHz) widen for the new
      // timing, and VIC 16 (1080p) is no longer native beside it.
      {"dell-u2414h-badck.bin",
       {"--preferred", "2560x1440@60,rb"},
       {{54, 72}, {108, 126}, {128 + 5, 128 + 6}},
       {.preferred = "2560x1440 @ 59.95 Hz (241.50 MHz)"},
       {"DTD 1:  2560x1440   59.950550 Hz  16:9     88.787 kHz    241.500000 MHz (527 mm x 296 mm)",
        "Hfront   48 Hsync  32 Hback   80 Hpol P", "Vfront    3 Vsync   5 Vback   33 Vpol N"}},
      // A listed mode without a standard is the DMT one; the size comes from
      // the base block's centimetres when descriptor 1 has none.
      {"dell-u2312hm.bin",
       {"--preferred", "1366x768@60"},
       {{54, 72}},
       {.preferred = "1366x768 @ 59.79 Hz (85.50 MHz)"},
       {"DTD 1:  1366x768    59.789541 Hz"}},
      {"dell-u2312hm.bin",
       {"--preferred", "1920x1080i@60,gtf"},
       {{54, 72}},
       {.preferred = "1920x1080i @ 60.00 Hz (81.64 MHz)"},
       {"Hfront   64 Hsync 192 Hback  256 Hpol N",
        "Vfront    1 Vsync   3 Vback   15 Vpol P Vfront +0.5 Odd Field"}},
      // Two CEA blocks: both flags cleared, the audio and speaker blocks of
      // the first removed and its timings moved up.
      {"samsung-odyssey-g85sb.bin",
       {"--audio", "off"},
       {{128 + 2, 256}, {256 + 3, 256 + 4}},
       {.basicAudio = false},
       {},
       {"Basic audio support", "Audio Data Block", "Speaker Allocation Data Block"}},
      {"dell-p2719h.bin",
       {"--audio", "on"},
       {{128 + 2, 256}},
       {.basicAudio = true},
       {"Basic audio support", "Audio Data Block:", "Max channels: 2",
        "Supported sample rates (kHz): 48 44.1 32"}},
      {"lg-hdr-5k.bin", {"--drop-extensions"}, {{126, 127}}, {.blocks = 1}, {}, {"Block 1"}},
  };
  for (const EditCase& c : cases) {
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

    const Bytes before = ToBytes(ReadAll(in));
    const Bytes after = ToBytes(ReadAll(out));
    ASSERT_EQ(after.size(), c.expect.blocks.value_or(before.size() / 128) * 128);
    for (std::size_t at = 0; at < after.size(); at += 128)
      EXPECT_TRUE(ChecksumOk(&after[at])) << "block " << at / 128;
    for (const ByteDiff& d : DiffEdid(edid::Image(before), edid::Image(after))) {
      const bool allowed = d.offset % 128 == 127 || d.newValue < 0 ||
                           std::any_of(c.touches.begin(), c.touches.end(),
                                       [&](auto& r) { return d.offset >= r.first && d.offset < r.second; });
      EXPECT_TRUE(allowed) << "byte " << d.offset << " (" << d.field << ") changed";
    }

    const BaseInfo base = DecodeBase(Parse(edid::Image(after)));
    const Expect& e = c.expect;
    ExpectIfGiven(e.manufacturer, base.manufacturer, "manufacturer");
    ExpectIfGiven(e.product, base.productCode, "product code");
    ExpectIfGiven(e.serial, base.serialNumber, "serial number");
    ExpectIfGiven(e.week, base.week, "week");
    ExpectIfGiven(e.year, base.year, "year");
    ExpectIfGiven(e.name, base.monitorName, "monitor name");
    ExpectIfGiven(e.serialText, base.serialText, "serial text");
    if (e.preferred) {
      ASSERT_TRUE(base.preferred);
      EXPECT_EQ(edid::Describe(*edid::DecodeDescriptor(&after[54])), *e.preferred);
    }
    if (e.basicAudio) {
      int ceaBlocks = 0;
      for (std::size_t at = 128; at < after.size(); at += 128) {
        if (!IsCeaBlock(&after[at])) continue;
        ++ceaBlocks;
        const auto [flag, dataBlock] = CeaAudio(&after[at]);
        EXPECT_EQ(flag, *e.basicAudio) << "block " << at / 128;
        if (!*e.basicAudio || at == 128) {
          EXPECT_EQ(dataBlock, *e.basicAudio) << "block " << at / 128;
        }
      }
      EXPECT_GT(ceaBlocks, 0);
      // The descriptors a CEA block carried are all still there.
      EXPECT_EQ(DecodeCea(ParseCtaBlock(&after[128])).descriptorOffsets.size(),
                DecodeCea(ParseCtaBlock(&before[128])).descriptorOffsets.size());
    }

    const std::string oracle = RunEdidDecode("'" + out + "'");
    for (const std::string& line : c.oracleSays) EXPECT_NE(oracle.find(line), std::string::npos) << line;
    for (const std::string& line : c.oracleNeverSays) EXPECT_EQ(oracle.find(line), std::string::npos) << line;
    EXPECT_EQ(oracle.find("should be 0x"), std::string::npos) << "edid-decode finds a wrong checksum";
  }
}

// A full CEA block: data blocks up to three bytes before the checksum.
std::string FullCeaImage() {
  std::string image = ReadAll(SamplePath("dell-u2412m.bin")).substr(0, 128);
  // Byte 126 is the extension count. Neither checksum is recomputed here, so the edit has to reach
  // its space check regardless of them.
  image[126] = 1;
  std::string cea(128, '\0');
  cea[0] = 0x02;
  cea[1] = 0x03;
  // Byte 2 says where the data blocks end. With 124, only bytes 124 to 126 are left before the
  // checksum at 127: the 3 free bytes the refusal reports.
  cea[2] = 124;
  // A header holds the tag in its top three bits and the length in the low five. Blocks at 4, 36
  // and 68 take 1 + 31 bytes each and end at 99; the last one takes 1 + 23 from 100 and ends at
  // 123.
  for (int at = 4; at < 100; at += 32) cea[at] = static_cast<char>(0x40 | 31);  // video, 31 bytes
  cea[100] = static_cast<char>(0x40 | 23);
  return image + cea;
}

TEST_F(EditTest, RefusalsWriteNothing) {
  WriteAll(P("full-cea.bin"), FullCeaImage());
  struct Refusal {
    std::string sample;
    Args setters;
    // Null marks a row that must succeed.
    const char* reason;
  };
  const std::string u2414h = SamplePath("dell-u2414h-badck.bin").string();
  // Several limits come from the EDID fields: the pixel clock has 16 bits in 10 kHz steps (65535 *
  // 10 kHz = 655.35 MHz), the active width 12 bits (up to 4095), the product code 16 bits, and
  // years count from 1990.
  const Refusal refusals[] = {
      {u2414h, {"--name", "LABORATORY 07"}, nullptr},  // 13 fit: the control case
      {u2414h, {"--name", "LABORATORY 007"}, "at most 13"},
      {u2414h, {"--name", "caf\xc3\xa9"}, "printable ASCII"},
      {SamplePath("lg-oled-c9-hdmi.bin").string(), {"--serial-string", "X1"}, "no descriptor slot is free"},
      {u2414h, {"--preferred", "3840x2160@120,rb2"}, "655.35 MHz"},
      {u2414h, {"--preferred", "4096x2160@60,rb"}, "horizontal active 4096"},
      {u2414h, {"--preferred", "1921x1080@60,dmt"}, "not a DMT mode"},
      {u2414h, {"--preferred", "1920x1080@60,rb3"}, "unknown timing standard"},
      {SamplePath("dell-u2312hm.bin").string(), {"--audio", "on"}, "no CEA-861 extension"},
      {P("full-cea.bin"), {"--audio", "on"}, "no room for an audio data block (3 bytes free, 4 needed)"},
      {SamplePath("samsung-tv-2020-overrun.bin").string(),
       {"--audio", "off"},
       "run past its descriptor offset"},
      {u2414h, {"--manufacturer", "AB1"}, "three letters"},
      {u2414h, {"--product", "65536"}, "out of range"},
      {u2414h, {"--serial", "-1"}, "not a number"},
      {u2414h, {"--week", "55"}, "out of range"},
      {u2414h, {"--year", "1989"}, "out of range"},
      {u2414h, {"--audio", "maybe"}, "on, off, stereo, 5.1 or 7.1"},
      {u2414h, {}, "nothing to change"},
      // One change that fails stops the others too.
      {u2414h, {"--name", "OK", "--serial-string", "FOURTEEN CHARS"}, "at most 13"},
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
      // The control row did write its output, which would make the directory check of the next
      // rows fail.
      fs::remove(P("out.bin"));
      continue;
    }
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_TRUE(r.Says(c.reason)) << r.err;
    // Comparing the full listing also catches a temporary file left under another name.
    EXPECT_EQ(Files(), std::set<std::string>{"full-cea.bin"});
  }
}

TEST_F(EditTest, SameFileAndDryRunLeaveFilesAlone) {
  const std::string original = ReadAll(SamplePath("dell-u2414h-badck.bin"));
  WriteAll(P("u2414h.bin"), original);
  // The link gives the input a second path, so comparing the two path strings would not notice
  // that they are one file.
  fs::create_symlink(P("u2414h.bin"), P("link.bin"));

  CliResult r = RunCli(CmdEdit, {P("u2414h.bin"), P("link.bin"), "--name", "LAB 7"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_TRUE(r.Says("is the input file")) << r.err;

  r = RunCli(CmdEdit, {P("u2414h.bin"), P("out.bin"), "--name", "LAB 7", "--preferred", "2560x1440@60,rb",
                       "--dry-run"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_FALSE(fs::exists(P("out.bin")));
  EXPECT_EQ(ReadAll(P("u2414h.bin")), original);
  // The descriptor bytes, the widened range limits (H rate and clock), VIC
  // 16's native mark, both checksums (block 1's was wrong), nothing else.
  EXPECT_TRUE(r.Says("0x036  block 0  byte  54  02 -> 56  descriptor 1")) << r.out;
  // The name's text starts at byte 95, so byte 96 is its second letter: E (45) becomes A (41).
  EXPECT_TRUE(r.Says("0x060  block 0  byte  96  45 -> 41  descriptor 3")) << r.out;
  // The highest horizontal rate in kHz: 0x53 is 83 and 0x59 is 89, the new timing's 88.787 rounded
  // up.
  EXPECT_TRUE(r.Says("0x074  block 0  byte 116  53 -> 59  descriptor 4")) << r.out;
  // The highest pixel clock in steps of 10 MHz: 0x11 is 170 MHz and 0x19 is 250 MHz, the first
  // step that covers 241.50.
  EXPECT_TRUE(r.Says("0x075  block 0  byte 117  11 -> 19  descriptor 4")) << r.out;
  // Bit 7 is the native mark and the rest is the VIC: 0x90 is VIC 16 marked native, 0x10 is VIC 16
  // alone.
  EXPECT_TRUE(r.Says("0x085  block 1  byte   5  90 -> 10  data block 1 (Video)")) << r.out;
  // The right checksum for the old bytes was 0x69. Byte 5 drops by 0x80, so the checksum rises by
  // 0x80 to 0xe9.
  EXPECT_TRUE(r.Says("0x0ff  block 1  byte 127  37 -> e9  checksum")) << r.out;
  EXPECT_TRUE(r.Says("29 byte(s) would change")) << r.out;
  EXPECT_TRUE(r.Says("edit: range limits widened from 56-76,30-83,170 to 56-76,30-89,250")) << r.err;
}

// Standard input to standard output, the note on stderr.
TEST_F(EditTest, WorksInAPipe) {
  const ShellResult r =
      RunShell("cat '" + SamplePath("dell-u2414h-badck.bin").string() +
               "' | vexmora-cli edit - - --name 'LAB 7' --to bin | vexmora-cli show - | grep 'Monitor name'");
  // A pipeline normally returns the status of its last command, here grep, so zero means that the
  // line was found. The exact match on stderr below catches complaints from the other stages.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "    Monitor name:  LAB 7\n");
  EXPECT_EQ(r.err, "wrote standard output (raw binary)\n");
}

}  // namespace
