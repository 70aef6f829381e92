// The file subcommands end to end on real monitor EDIDs: conversions between
// every format, refusals that write nothing, checksum repair, named diffs and
// the exit codes of check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliCommands.h"
#include "edid_decode.h"
#include "io/Import.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

std::string Sample(const std::string& name) { return ReadAll(SamplePath(name)); }

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id too: suites of two build trees may run at once.
    dir_ = fs::temp_directory_path() /
           ("vexmora-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The same bytes as hexadecimal text the way people type it: capitals,
// uneven spacing, a line break inside the data.
std::string MessyHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
    text += i % 7 == 6 ? "\n" : (i % 2 ? "   " : "");
  }
  return text;
}

}  // namespace

TEST_F(CliTest, ConvertRoundTripsBetweenEveryFormatOnTheSamples) {
  int samples = 0, conversions = 0;
  for (const fs::path& path : SampleFiles()) {
    const std::string original = ReadAll(path);
    if (original.size() > kImageBlocks * kBlockSize) continue;  // refused; see the refusal test
    SCOPED_TRACE(path.filename().string());
    ++samples;
    const std::string bin = path.string();

    // Sources in every readable form: xxd and xxd -i make the dumps and arrays.
    WriteAll(P("src.hex"), MessyHex(original));
    // Eight bytes to a CRLF line, as an .edd body without its header.
    std::string crlf;
    for (std::size_t i = 0; i < original.size(); i += 8)
      crlf +=
          FormatHexText(edid::Image(Bytes(original.begin() + i, original.begin() + i + 8))).substr(0, 23) +
          "\r\n";
    crlf.erase(std::remove(crlf.begin(), crlf.end(), ' '), crlf.end());
    WriteAll(P("src.txt"), crlf);
    ASSERT_EQ(0, std::system(("xxd '" + bin + "' > '" + P("src.xxd") + "'").c_str()));
    ASSERT_EQ(0, std::system(("xxd -i '" + bin + "' > '" + P("src.c") + "'").c_str()));
    ASSERT_EQ(0, RunCli(CmdConvert, {bin, P("src.edd")}).code);
    // edid-decode's text as collections keep it: with its heading, and
    // without it, starting at the dump. The decode's numbers are no data.
    const std::string decoded = RunEdidDecode("'" + bin + "'");
    ASSERT_EQ(0u, decoded.rfind("edid-decode (hex):\n", 0)) << decoded.substr(0, 200);
    WriteAll(P("src.ed"), decoded);
    WriteAll(P("src.ed2"), decoded.substr(decoded.find('\n') + 2));
    const std::vector<std::pair<std::string, EdidFormat>> sources = {{bin, EdidFormat::Binary},
                                                                     {P("src.hex"), EdidFormat::Hex},
                                                                     {P("src.txt"), EdidFormat::Hex},
                                                                     {P("src.xxd"), EdidFormat::Xxd},
                                                                     {P("src.c"), EdidFormat::CArray},
                                                                     {P("src.edd"), EdidFormat::Edd},
                                                                     {P("src.ed"), EdidFormat::EdidDecode},
                                                                     {P("src.ed2"), EdidFormat::EdidDecode}};
    for (const auto& [source, format] : sources) {
      ImportResult read;
      std::string error;
      ASSERT_TRUE(ReadEdidFile(source, kImageBlocks, read, error)) << source << ": " << error;
      EXPECT_EQ(format, read.format) << source;
      for (const char* target : {"out.edd", "out.bin", "out.hex"}) {
        fs::remove(P(target));
        const CliResult r = RunCli(CmdConvert, {source, P(target)});
        ASSERT_EQ(0, r.code) << source << " -> " << target << ": " << r.err;
        fs::remove(P("back.dat"));
        ASSERT_EQ(0, RunCli(CmdConvert, {P(target), P("back.dat"), "--to", "bin"}).code);
        EXPECT_EQ(original, ReadAll(P("back.dat"))) << source << " -> " << target;
        ++conversions;
      }
    }
    // The written forms themselves: an .edd of N blocks is 18 + 288 N bytes
    // with N in byte 0; hex is 16 lowercase bytes a line.
    const std::size_t blocks = original.size() / kBlockSize;
    const std::string edd = ReadAll(P("out.edd"));
    EXPECT_EQ(18 + 288 * blocks, edd.size());
    EXPECT_EQ(blocks, static_cast<unsigned char>(edd[0]));
    const std::string hex = ReadAll(P("out.hex"));
    EXPECT_EQ(original.size() / 16, static_cast<std::size_t>(std::count(hex.begin(), hex.end(), '\n')));
    EXPECT_EQ(hex.find_first_of("ABCDEF"), std::string::npos);
  }
  EXPECT_GT(samples, 50);
  std::printf("%d round trips on %d samples\n", conversions, samples);
}

TEST_F(CliTest, EddToEddKeepsTheFileHeader) {
  // Flags 0x03 and lengths 0x53 turn both overrides on; bytes 3..15 mean
  // nothing to us and must come back as they were.
  const std::string base = Sample("dell-u2414h-badck.bin");
  ImportResult image;
  image.image = edid::Image(Bytes(base.begin(), base.end()));
  std::string edd =
      std::string("\x02\x03\x53", 3) + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f" + "\r\n";
  const std::string hex = FormatHexText(image.image);
  edd += hex;
  WriteAll(P("in.edd"), edd);
  ASSERT_EQ(0, RunCli(CmdConvert, {P("in.edd"), P("out.edd")}).code);
  const std::string out = ReadAll(P("out.edd"));
  ASSERT_EQ(594u, out.size());
  EXPECT_EQ(edd.substr(0, 16), out.substr(0, 16));
  // Fixing the checksums keeps it too.
  ASSERT_EQ(0, RunCli(CmdFixChecksums, {P("in.edd"), P("fixed.edd")}).code);
  EXPECT_EQ(edd.substr(0, 16), ReadAll(P("fixed.edd")).substr(0, 16));
}

TEST_F(CliTest, BadInputsAreRefusedAndNothingIsWritten) {
  const std::string good = Sample("asus-vp247.bin");  // two blocks
  // Five blocks fit every form but .edd (see cli_formats_test); the header
  // that asks for them is what is refused.
  std::string fiveBlocks = good + good + good.substr(0, 128);
  std::string tooManyEdd =
      std::string("\x05", 1) + std::string(15, '\0') + "\r\n" + MessyHex(fiveBlocks);  // claims five blocks
  std::string noBlockEdd = std::string(16, '\0') + "\r\n";
  std::string garbageBinary(256, '\x5a');
  garbageBinary[0] = '\x01';
  const struct {
    const char* name;
    std::string content;
  } kCases[] = {
      {"empty", ""},
      {"odd length", good.substr(0, 200)},
      {"one byte over a block", good.substr(0, 129)},
      {"garbage text", "this is not an EDID at all\n"},
      {"garbage binary", garbageBinary},
      {"odd number of hex digits", MessyHex(good) + "f"},
      {"C array with a decimal item", "unsigned char e[] = { 0x00, 0xff, 12 };"},
      {"C array with a wide item", "{ 0x00ff, 0xff }"},
      {"xxd with a missing line",
       "00000000: 00ff ffff ffff ff00 0000 0000 0000 0000  ................\n"
       "00000020: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"},
      {".edd asking for five blocks", tooManyEdd},
      {".edd with no blocks", noBlockEdd},
      {".edd cut short",
       std::string("\x02", 1) + std::string(15, '\0') + "\r\n" + MessyHex(good.substr(0, 200))},
      {"blank text", " \n\t\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteAll(P("in"), c.content);
    for (const char* out : {"new.bin", "new.edd", "new.hex"}) {
      const CliResult r = RunCli(CmdConvert, {P("in"), P(out)});
      EXPECT_EQ(2, r.code);
      EXPECT_NE(r.err.find(P("in")), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(P(out)));
    }
    // A file already there survives the refusal untouched.
    WriteAll(P("old.bin"), "previous");
    EXPECT_EQ(2, RunCli(CmdConvert, {P("in"), P("old.bin")}).code);
    EXPECT_EQ("previous", ReadAll(P("old.bin")));
  }
  // Nothing but the fixtures is left behind: no temporary files.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(2, files);
}

TEST_F(CliTest, NeverOverwritesItsInputAndKeepsTheOldFileOnAFailedWrite) {
  const std::string original = Sample("dell-u2414h-badck.bin");
  WriteAll(P("in.bin"), original);
  fs::create_hard_link(P("in.bin"), P("alias.bin"));
  for (auto command : {CmdConvert, CmdFixChecksums}) {
    const CliResult r = RunCli(command, {P("in.bin"), P("alias.bin")});
    EXPECT_EQ(2, r.code);
    EXPECT_NE(r.err.find("input"), std::string::npos) << r.err;
    EXPECT_EQ(original, ReadAll(P("in.bin")));
  }
  // The rename over a folder fails: the folder stays and no temporary file
  // is left beside it.
  fs::create_directory(P("target.bin"));
  const CliResult r = RunCli(CmdConvert, {P("in.bin"), P("target.bin")});
  EXPECT_EQ(2, r.code);
  EXPECT_TRUE(fs::is_directory(P("target.bin")));
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(3, files);
  // A new file gets ordinary permissions rather than the temporary file's.
  ASSERT_EQ(0, RunCli(CmdConvert, {P("in.bin"), P("copy.hex")}).code);
  EXPECT_NE(fs::perms::none, fs::status(P("copy.hex")).permissions() & fs::perms::group_read);
}

TEST_F(CliTest, FixChecksumsRepairsTheBadSamplesAndChangesNothingElse) {
  int fixed = 0;
  for (const fs::path& path : SampleFiles()) {
    const std::string name = path.filename().string();
    if (name.find("-badck.bin") == std::string::npos) continue;
    SCOPED_TRACE(name);
    ++fixed;
    const std::string before = ReadAll(path);
    ASSERT_EQ(1, RunCli(CmdCheck, {path.string()}).code);
    const CliResult r = RunCli(CmdFixChecksums, {path.string(), P("fixed.bin")});
    ASSERT_EQ(0, r.code) << r.err;
    // Notes go to stderr: the output may be stdout.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("block 1: checksum"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("block 0:"), std::string::npos) << r.err;
    const std::string after = ReadAll(P("fixed.bin"));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i % 128 == 127) continue;
      ASSERT_EQ(before[i], after[i]) << "byte " << i;
    }
    EXPECT_EQ(0, RunCli(CmdCheck, {P("fixed.bin")}).code);
    // A second pass finds nothing to do.
    const CliResult again = RunCli(CmdFixChecksums, {P("fixed.bin"), P("again.bin")});
    EXPECT_NE(again.err.find("all checksums were right"), std::string::npos) << again.err;
    EXPECT_EQ(after, ReadAll(P("again.bin")));
  }
  EXPECT_EQ(3, fixed);
}

TEST_F(CliTest, DiffNamesTheFieldOfEveryChangedByte) {
  // asus-vp247: a CEA block with Video 4..19, Audio 20..23, Speaker 24..27,
  // HDMI VSDB 28..33 and descriptors from 34.
  const std::string original = Sample("asus-vp247.bin");
  std::string changed = original;
  const struct {
    std::size_t offset;
    const char* field;
  } kChanges[] = {
      {9, "manufacturer ID"},
      {16, "week"},
      {20, "video input"},
      {60, "descriptor 1"},
      {126, "extension count"},
      {128 + 2, "header (descriptor offset)"},
      {128 + 21, "data block 2 (Audio)"},
      {128 + 30, "data block 4 (Vendor-Specific OUI 00-0C-03)"},
      {128 + 40, "descriptor 1"},
      {128 + 120, "padding"},
      {255, "checksum"},
  };
  for (const auto& c : kChanges) changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x01);
  WriteAll(P("a.bin"), original);
  WriteAll(P("b.hex"), MessyHex(changed));
  const CliResult r = RunCli(CmdDiff, {P("a.bin"), P("b.hex")});
  EXPECT_EQ(1, r.code);
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // column titles
  for (const auto& c : kChanges) {
    ASSERT_TRUE(std::getline(lines, line));
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%03zx", c.offset);
    EXPECT_EQ(0u, line.find(offset)) << line;
    EXPECT_NE(line.find(std::string("  ") + c.field), std::string::npos) << line;
    EXPECT_EQ(line.size(), line.find(c.field) + std::strlen(c.field)) << line;
  }
  EXPECT_EQ(0, RunCli(CmdDiff, {P("a.bin"), SamplePath("asus-vp247.bin").string()}).code);
  // Images of different lengths: the extra block is shown against nothing.
  WriteAll(P("one.bin"), original.substr(0, 128));
  const CliResult shorter = RunCli(CmdDiff, {P("one.bin"), P("a.bin")});
  EXPECT_EQ(1, shorter.code);
  EXPECT_NE(shorter.out.find("-- -> 02  header (tag)"), std::string::npos) << shorter.out;
}

TEST_F(CliTest, CheckExitCodes) {
  std::string damagedHeader = Sample("dell-u2412m.bin");
  damagedHeader[3] = '\xfe';
  WriteAll(P("header.bin"), damagedHeader);
  const struct {
    std::string path;
    int code;
    const char* mentions;
  } kCases[] = {
      {SamplePath("dell-u2412m.bin").string(), 0, "checksum 0x"},
      {SamplePath("samsung-lc49g95t.bin").string(), 0, "extension count 3, 3 present"},
      // byte 126 says 1; the HF-EEODB block says 2, and 3 blocks are there.
      {SamplePath("corsair-27qhd240-eeodb.bin").string(), 0, "HF-EEODB 2, 2 present"},
      {SamplePath("acer-h6517st-badck.bin").string(), 1, "block 1: checksum 0xb8 wrong, should be 0x38"},
      {SamplePath("samsung-tv-2020-overrun.bin").string(), 1, "runs past the descriptor offset 78"},
      {SamplePath("samsung-s24d390-truncated.bin").string(), 1, "extension count 1, 0 present"},
      {SamplePath("viewsonic-vx2252-dup512.bin").string(), 1, "extension count 1, 3 present"},
      {P("header.bin"), 1, "header pattern is not"},
      {P("missing.bin"), 2, "cannot open"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const CliResult r = RunCli(CmdCheck, {c.path});
    EXPECT_EQ(c.code, r.code) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.mentions), std::string::npos) << r.out << r.err;
  }
  EXPECT_EQ(2, RunCli(CmdCheck, {}).code);
}

TEST_F(CliTest, ShowGivesTheHumanSummary) {
  const CliResult r = RunCli(CmdShow, {SamplePath("dell-u2412m.bin").string()});
  ASSERT_EQ(0, r.code) << r.err;
  // Values as edid-decode prints them for this monitor, laid out by block and
  // section.
  for (const char* expected :
       {"Block 0: base EDID 1.4\n  Header\n", "  Identity\n    Manufacturer:   DEL\n",
        "Product code:   A07B (41083)", "Serial number:  842221132", "Made:           week 13 of 2013",
        "Video input:  digital, 8 bits per colour, DisplayPort", "Screen size:  52 x 32 cm",
        "  Established timings\n    IBM:       720x400 @ 70 Hz\n",
        "Standard timing 5:  1920x1080 @ 60 Hz (DMT 0x52)",
        "  Descriptor 1: Detailed timing\n    Timing:  1920x1200 @ 59.950 Hz, 154.000 MHz, H 48 32 80 +, V 3 "
        "6 26 -, "
        "518x324 mm\n",
        "Serial string:  0FFXD33R23FL", "Monitor name:  DELL U2412M",
        "  Descriptor 4: Range limits\n    Vertical rate:    50-61 Hz\n    Horizontal rate:  30-83 kHz\n"
        "    Max pixel clock:  170 MHz\n",
        "Checksum:         0xe2 ok"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
  EXPECT_EQ(2, RunCli(CmdShow, {"box", "extra"}).code);
}

TEST_F(CliTest, DiffFieldsNamesEveryChangedFieldAndEachListItemAddedOrRemoved) {
  const std::string asus = SamplePath("asus-vp247.bin").string();
  const struct {
    std::vector<std::string> edit;
    std::vector<std::string> lines;  // each a whole line of the output
  } kCases[] = {
      {{"--serial", "11305"}, {"block 0 Identity: Serial number: 11304 \u2192 11305"}},
      {{"--remove-vic", "19", "--add-vic", "97"},
       {"block 1 Video data block: VIC 19 removed (1280x720 @ 50.000 Hz, 16:9, 74.250 MHz)",
        "block 1 Video data block: VIC 97 added (3840x2160 @ 60.000 Hz, 16:9, 594.000 MHz)"}},
      {{"--name", "LAB 7"}, {"block 0 Descriptor 4: Product name: Monitor name: ASUS VP247 \u2192 LAB 7"}},
      {{"--drop-extensions"},
       {"block 0 Extensions and checksum: Extension count: 1 \u2192 0",
        "block 1: Block 1: CEA-861 revision 3 removed"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.edit[0]);
    fs::remove(P("edited.bin"));
    Args edit = {asus, P("edited.bin"), "-q"};
    edit.insert(edit.end(), c.edit.begin(), c.edit.end());
    ASSERT_EQ(0, RunCli(CmdEdit, edit).code);
    const CliResult r = RunCli(CmdDiff, {"--fields", asus, P("edited.bin")});
    EXPECT_EQ(kExitDifferent, r.code) << r.err;
    for (const std::string& line : c.lines)
      EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << r.out;
    // Nothing but what the edit touched, its checksums and the limits it widened.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      const bool expected = std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
      EXPECT_TRUE(expected || line.find("Checksum") != std::string::npos ||
                  line.find("Range limits") != std::string::npos ||
                  line.find("field(s) differ") != std::string::npos)
          << line;
    }
  }
  const CliResult same = RunCli(CmdDiff, {"--fields", asus, asus});
  EXPECT_EQ(kExitOk, same.code);
  EXPECT_EQ("the images' fields are equal\n", same.out);
}
