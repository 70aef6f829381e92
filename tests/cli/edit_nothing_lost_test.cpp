// vexmora-cli edit on images made to trip it: what a change does not touch
// survives it, every descriptor of a kind follows the change, a typed rate is
// taken as typed, and odd option values are answered, never crashed on or
// passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "CliCommands.h"
#include "base/Base.h"
#include "cta/Cea.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"
#include "timings/Timings.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

// The result is 18 bytes, the size of a base block descriptor slot. Two zero bytes where a timing
// keeps its pixel clock mark it as a display descriptor, so `first` must be 0 for the tag in byte
// 3 to count.
std::string Descriptor(std::uint8_t first, std::uint8_t tag, const std::string& text = "") {
  std::string d(18, '\0');
  d[0] = static_cast<char>(first);
  d[1] = static_cast<char>(first);
  d[3] = static_cast<char>(tag);
  if (tag == 0x10) return d;
  // The text field is bytes 5 to 17. Shorter text ends with a newline and is padded with spaces:
  // "OLD A" fills bytes 5 to 9, the newline is byte 10 and seven spaces follow. Text of 13
  // characters gets no newline, and longer text is cut.
  for (std::size_t i = 0; i < 13; ++i) d[5 + i] = i < text.size() ? text[i] : i == text.size() ? '\n' : ' ';
  return d;
}

// The base block of a real monitor with descriptors 2 to 4 replaced.
std::string Base(const std::string& d2, const std::string& d3, const std::string& d4, int extensions) {
  std::string b = ReadAll(SamplePath("dell-u2412m.bin")).substr(0, 128);
  // Each replacement must be exactly 18 bytes, or everything behind it shifts. Descriptor 1, at
  // byte 54, keeps the monitor's own preferred timing.
  b.replace(72, 18, d2);
  b.replace(90, 18, d3);
  b.replace(108, 18, d4);
  // The count must match the number of 128-byte blocks the caller appends.
  b[126] = static_cast<char>(extensions);
  return b;
}

// A CEA block: video and audio data blocks, then a timing, a dummy
// descriptor and another timing.
std::string CeaWithDummyBetween() {
  std::string b(128, '\0');
  b[0] = 0x02;
  b[1] = 0x03;
  const std::string blocks =
      "\x42\x10\x04"
      "\x23\x09\x07\x07";
  b.replace(4, blocks.size(), blocks);
  // Byte 2 holds the offset of the first timing. The data blocks take 3 + 4 = 7 bytes after the
  // 4-byte header, so it is 11, and the three descriptors start at 11, 29 and 47.
  b[2] = static_cast<char>(4 + blocks.size());
  // Bit 6 is the basic audio flag, which turning audio off has to clear along with the audio data
  // block.
  b[3] = 0x40;
  const std::string base = ReadAll(SamplePath("dell-u2412m.bin"));
  b.replace(b[2], 18, base.substr(54, 18));
  // The dummy starts with two zero bytes, so code that takes a zero pixel clock for the end of the
  // timings would lose the one behind it.
  b.replace(b[2] + 18, 18, Descriptor(0, 0x10));
  // The new clock bytes read 0x1D01 = 7425, or 74.25 MHz in 10 kHz units.
  b.replace(b[2] + 36, 18, base.substr(54, 18).replace(0, 2, "\x01\x1d"));
  return b;
}

struct Case {
  const char* what;
  std::string image;
  Args setters;
  int code;
  std::string says;  // in stdout or stderr
  // Runs only after a successful edit, once the size of the output is known to match the input.
  std::function<void(const Bytes& out)> check = {};
};

TEST(EditNothingLost, Cases) {
  const fs::path dir =
      fs::temp_directory_path() / ("vexmora-edit-lost-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string in = (dir / "in.bin").string(), out = (dir / "out.bin").string();
  const std::string free = Descriptor(0, 0x10);
  const std::string twoNames = Base(Descriptor(0, 0xFC, "OLD A"), Descriptor(0, 0xFC, "OLD B"), free, 0);
  const std::string twoSerials = Base(Descriptor(0, 0xFF, "S1"), Descriptor(0, 0xFF, "S2"), free, 0);
  const std::string withCea = Base(free, free, free, 1) + CeaWithDummyBetween();
  const std::string plain = ReadAll(SamplePath("dell-u2412m.bin"));
  // Collects the 13-byte text fields, padding included, of every descriptor with this tag in the
  // four base block slots, so a second one left unchanged shows up.
  const auto tags = [](const Bytes& b, std::uint8_t tag) {
    std::vector<std::string> texts;
    for (int at = 54; at < 126; at += 18)
      if (b[at] == 0 && b[at + 1] == 0 && b[at + 3] == tag)
        texts.emplace_back(b.begin() + at + 5, b.begin() + at + 18);
    return texts;
  };
  const Case cases[] = {
      {"audio off keeps the timing behind a dummy descriptor",
       withCea,
       {"--audio", "off"},
       kExitOk,
       "wrote",
       [](const Bytes& b) {
         const std::string cea = CeaWithDummyBetween();
         const int before = static_cast<unsigned char>(cea[2]);
         // The audio block is gone, the three descriptors move up four bytes.
         EXPECT_EQ(b[128 + 2], before - 4);
         // The 54 bytes are all three 18-byte descriptors, compared from offset 11 in the input
         // with offset 7 in the output.
         EXPECT_EQ(Bytes(cea.begin() + before, cea.begin() + before + 54),
                   Bytes(b.begin() + 128 + before - 4, b.begin() + 128 + before + 50));
         EXPECT_EQ(b[128 + 3] & 0x40, 0);
       }},
      {"every name descriptor takes the new name",
       twoNames,
       {"--name", "NEW"},
       kExitOk,
       "wrote",
       [&](const Bytes& b) { EXPECT_EQ(tags(b, 0xFC), (std::vector<std::string>(2, "NEW\n         "))); }},
      {"an empty serial string removes them all",
       twoSerials,
       {"--serial-string", ""},
       kExitOk,
       "wrote",
       [&](const Bytes& b) { EXPECT_TRUE(tags(b, 0xFF).empty()); }},
      {"59.94 Hz is the 60 Hz mode slowed by 1000/1001",
       plain,
       {"--preferred", "1920x1080@59.94"},
       kExitOk,
       "wrote",
       [](const Bytes& b) {
         const auto t = edid::DecodeDescriptor(&b[54]);
         ASSERT_TRUE(t);
         // 148500 kHz * 1000/1001 is about 148351.6, stored as 148350 because a detailed timing
         // counts its clock in steps of 10 kHz. The totals stay those of the 60 Hz mode.
         EXPECT_EQ(t->pixelClockKHz, 148350u);
         EXPECT_EQ(t->HTotal(), 2200);
         EXPECT_EQ(t->VTotal(), 1125);
       }},
      {"a named formula computes 59.94 Hz as asked",
       plain,
       {"--preferred", "1920x1080@59.94,cvt"},
       kExitOk,
       "wrote",
       [](const Bytes& b) {
         const auto cvt = edid::CalculateCvt(1920, 1080, 59.94, false);
         ASSERT_TRUE(cvt);
         // Rounds the computed clock to the nearest 10 kHz, as the descriptor stores it: 172798
         // would become 172800.
         EXPECT_EQ(edid::DecodeDescriptor(&b[54])->pixelClockKHz, (cvt->pixelClockKHz + 5) / 10 * 10);
       }},
      {"a fractional rate that is the DMT one",
       plain,
       {"--preferred", "640x480@59.94"},
       kExitOk,
       "wrote",
       [](const Bytes& b) { EXPECT_EQ(edid::DecodeDescriptor(&b[54])->pixelClockKHz, 25180u); }},
      {",dmt names the nearest listed mode",
       plain,
       {"--preferred", "1920x1080@59.94,dmt"},
       kExitUsage,
       "not a DMT mode (the nearest is 1920x1080@60.00)"},
      {"a long run of spaces is parsed, not crashed on",
       plain,
       {"--preferred", std::string(30000, ' ') + "1920x1080@60"},
       kExitOk,
       "wrote",
       [](const Bytes& b) { EXPECT_EQ(edid::DecodeDescriptor(&b[54])->pixelClockKHz, 148500u); }},
      {"a long wrong mode is refused, quoted short",
       plain,
       {"--preferred", std::string(30000, ' ') + "x"},
       kExitUsage,
       "'" + std::string(40, ' ') + "...': a mode is"},
      {"an empty mode beside another setter",
       plain,
       {"--name", "X", "--preferred", ""},
       kExitUsage,
       "'': a mode is WIDTHxHEIGHT@HZ"},
      {"the product code as show prints it",
       plain,
       {"--product", "A0A4 (41124)"},
       kExitOk,
       "wrote",
       [](const Bytes& b) { EXPECT_EQ(b[10] | b[11] << 8, 0xA0A4); }},
      {"a product code whose two halves disagree",
       plain,
       {"--product", "A0A4 (41125)"},
       kExitUsage,
       "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(in, c.image);
    // Without this, the output of an earlier case could pass for this one's, or make a refusal
    // look as if it had written a file.
    fs::remove(out);
    Args args = {in, out};
    args.insert(args.end(), c.setters.begin(), c.setters.end());
    const CliResult r = RunCli(CmdEdit, args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(r.Says(c.says)) << r.out << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 2000u) << "a message quotes a whole long value";
    if (c.code != kExitOk) {
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    const std::string written = ReadAll(out);
    const Bytes b(written.begin(), written.end());
    // An edit changes blocks in place and neither adds nor drops one. Stopping here also keeps the
    // fixed offsets in the checks within the buffer.
    ASSERT_EQ(b.size(), c.image.size());
    for (std::size_t at = 0; at < b.size(); at += 128) EXPECT_TRUE(ChecksumOk(&b[at]));
    if (c.check) c.check(b);
  }
  fs::remove_all(dir);
}

}  // namespace
