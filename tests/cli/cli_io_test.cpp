// vexmora-cli as a Unix program: inputs from pipes, FIFOs and standard input
// with a bound, parse errors as exit 2, data on stdout, the option
// conventions, and readers that do not block each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "CliCommands.h"
#include "Subcommands.h"
#include "afxfile.h"
#include "test_cli.h"
#include "test_data.h"
#include "test_files.h"
#include "test_shell.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace edidcli;

namespace {

class CliIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vexmora-cli-io-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One image (a wrong checksum in block 1) in every form the tool reads.
    fs::copy_file(SamplePath("dell-u2414h-badck.bin"), dir / "a.bin");
    ASSERT_EQ(0, In("xxd a.bin > a.xxd && xxd -i a.bin > a.c && xxd -p a.bin > a.hex && "
                    "vexmora-cli convert -q a.bin a.edd")
                     .code);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A command line run inside the test's folder.
  ShellResult In(const std::string& command) const {
    return RunShell("cd '" + dir.string() + "' && " + command);
  }
  fs::path dir;
};

TEST_F(CliIo, InputsAreReadOnceAsAStreamWithABound) {
  WriteAll(dir / "long-offset.xxd", "123456789abcdef0123456789: 00ff ffff\n");
  WriteAll(dir / "broken.xxd", "00000000: 00ff ffzz ffff ff00  ........\n");
  const struct {
    const char* command;
    int code;
    const char* says;  // on stdout for 0 and 1, on stderr for 2
  } kCases[] = {
      {"cat a.bin | vexmora-cli show -", 0, "-: raw binary, 2 block(s)"},
      {"cat a.hex | vexmora-cli show -", 0, "-: hexadecimal text, 2 block(s)"},
      {"cat a.xxd | vexmora-cli show /dev/stdin", 0, "/dev/stdin: xxd dump, 2 block(s)"},
      {"cat a.c | vexmora-cli check -", 1, "FAULT block 1: checksum 0x37 wrong"},
      // An .edd through a pipe: read once, never opened a second time.
      {"vexmora-cli show <(cat a.edd)", 0, ".edd, 2 block(s)"},
      {"mkfifo f && { cat a.edd > f & } && vexmora-cli show f", 0, "f: .edd, 2 block(s)"},
      {"vexmora-cli diff - a.bin < a.xxd", 0, "the images are equal"},
      {"vexmora-cli convert -q - out.bin < a.edd && cmp out.bin a.bin", 0, ""},
      {"cat a.bin | vexmora-cli fix-checksums -q - - --to hex | vexmora-cli check -", 0,
       "ok    block 1: checksum"},
      // Never read to the end of memory.
      {"vexmora-cli show /dev/zero", 2, "/dev/zero: longer than 1048576 bytes"},
      {"head -c 1048577 /dev/zero | vexmora-cli check -", 2, "-: longer than 1048576 bytes"},
      {"vexmora-cli show long-offset.xxd", 2, "long-offset.xxd: line 1 gives offset"},
      {"vexmora-cli show broken.xxd", 2, "broken.xxd: line 1 has a broken hexadecimal part"},
      {"vexmora-cli show missing.bin", 2, "missing.bin: cannot open"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const ShellResult r = In(c.command);
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_NE((c.code == 2 ? r.err : r.out).find(c.says), std::string::npos) << r.out << r.err;
  }
}

TEST_F(CliIo, ConventionsOfEveryProgramAndCommand) {
  for (const char* program : {"vexmora-cli", "vexmora-sim", "Vexmora"}) {
    const ShellResult r = In(std::string(program) + " --version");
    EXPECT_EQ(0, r.code) << program;
    EXPECT_EQ(std::string(program) + " " VEXMORA_VERSION "\n", r.out);
  }
  // Every subcommand of the table: listed in the tool's usage (where the
  // documentation check finds it) and with help of its own.
  const std::string usage = In("vexmora-cli --help").out;
  for (const Subcommand& sub : Subcommands()) {
    const std::string command = sub.name;
    SCOPED_TRACE(command);
    EXPECT_EQ(0u, std::string(sub.usage).rfind("  " + command + " ", 0)) << sub.usage;
    EXPECT_NE(usage.find(sub.usage), std::string::npos) << usage;
    const ShellResult r = In("vexmora-cli " + command + " --help");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0u, r.out.rfind("usage: vexmora-cli " + command, 0)) << r.out;
    EXPECT_EQ("", r.err);
  }
  // "--" lets a file name start with a dash.
  fs::copy_file(dir / "a.bin", dir / "-q.bin");
  EXPECT_EQ(2, In("vexmora-cli show -q.bin").code);
  EXPECT_NE(In("vexmora-cli show -- -q.bin").out.find("-q.bin: raw binary"), std::string::npos);
  // -q leaves the errors; a note is gone.
  ShellResult r = In("vexmora-cli convert a.bin b.hex");
  EXPECT_EQ("", r.out);
  EXPECT_NE(r.err.find("-> b.hex"), std::string::npos);
  r = In("vexmora-cli convert -q a.bin c.hex");
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.out + r.err);
  r = In("vexmora-cli convert -q missing.bin c.hex");
  EXPECT_EQ(2, r.code);
  EXPECT_NE(r.err.find("missing.bin"), std::string::npos);
}

// Options before the command are the command's own: the same output, error
// and exit code as with the options after it.
TEST_F(CliIo, OptionsBeforeTheCommandAreTheCommands) {
  const struct {
    const char* before;
    const char* after;
  } kCases[] = {
      {"-q convert a.bin q.hex", "convert -q a.bin q.hex"},
      {"--json show a.bin", "show --json a.bin"},
      {"-q --to bin convert a.hex q.out", "convert -q a.hex q.out --to bin"},
      {"--port 0 read", "read --port 0"},
      {"-q show missing.bin", "show -q missing.bin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before);
    const ShellResult before = In(std::string("vexmora-cli ") + c.before);
    const ShellResult after = In(std::string("vexmora-cli ") + c.after);
    EXPECT_EQ(before.code, after.code);
    EXPECT_EQ(before.out, after.out);
    EXPECT_EQ(before.err, after.err);
  }
  EXPECT_EQ(In("vexmora-cli --json show a.bin | jq -r .source").out, "a.bin\n");
  ShellResult r = In("vexmora-cli -q frobnicate a.bin");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("vexmora-cli: unknown command frobnicate\nusage:")) << r.err;
  r = In("vexmora-cli -q");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("vexmora-cli: no command\nusage:")) << r.err;
  r = In("vexmora-cli -q --help");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("usage: vexmora-cli")) << r.out;
}

TEST_F(CliIo, JsonForScripts) {
  ASSERT_EQ(0, In("vexmora-cli fix-checksums -q a.bin fixed.bin").code);
  const struct {
    const char* command;
    int code;
    const char* query;
    const char* answer;
  } kCases[] = {
      {"show --json a.bin", 0, ".source, .format, .blocks[0].manufacturer, .blocks[0].preferred.hActive",
       "a.bin\nraw binary\nDEL\n1920\n"},
      {"show --json a.bin", 0, ".blocks[1].type, .blocks[1].dataBlocks[2].name, .blocks[1].checksumOk",
       "CEA-861\nVendor-Specific OUI 00-0C-03\nfalse\n"},
      {"check --json a.bin", 1,
       ".ok, (.findings[] | select((.ok | not) and .severity != \"warning\") | .block, .text, .code)",
       "false\n1\nchecksum 0x37 wrong, should be 0x69\nchecksum\n"},
      // Warnings name what a source may refuse; they do not fail the image.
      {"check --json fixed.bin", 0,
       ".ok, ([.findings[] | select(.severity == \"warning\") | .code] | unique | .[])",
       "true\nmissing-vcdb\nnative-timings\nout-of-range\nsrgb-chromaticity\n"},
      {"show --json a.bin", 0,
       ".blocks[0].rangeLimits.maxPixelClockMHz, .blocks[0].descriptors[3].kind, .blocks[1].vics[0].vic, "
       ".blocks[1].vics[0].native, .blocks[1].hdmi.physicalAddress, .blocks[1].audio[0].ratesKHz[1]",
       "170\nrangeLimits\n16\ntrue\n1.0.0.0\n44.1\n"},
      {"diff --json a.bin fixed.bin", 1,
       ".equal, (.differences[] | .offset, .block, .byte, .old, .new, .field)",
       "false\n255\n1\n127\n55\n105\nchecksum\n"},
      {"diff --json a.bin a.edd", 0, ".equal, .differences", "true\n[]\n"},
      {"diff --fields --json a.bin fixed.bin", 1,
       ".equal, (.fields[] | .block, .section, .field, .change, .old, .new)",
       "false\n1\nChecksum\nChecksum\nchanged\n0x37 wrong, should be 0x69\n0x69 ok\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const ShellResult r =
        In(std::string("vexmora-cli ") + c.command + " > out.json; echo $? > code; jq -r '" + c.query +
           "' out.json && exit $(cat code)");
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_EQ(c.answer, r.out);
  }
  // A name byte above 0x7E is the code point of that byte, not a dot.
  const ShellResult latin =
      In("cp a.bin e9.bin && printf '\\351' | dd of=e9.bin bs=1 seek=95 conv=notrunc 2>/dev/null && "
         "vexmora-cli show --json e9.bin | grep -o '\"monitorName\": \"[^\"]*\"'");
  EXPECT_EQ(latin.out, "\"monitorName\": \"\\u00e9ELL U2414H\"\n") << latin.err;

  // Every sample's decoding, odd strings and all, is valid JSON.
  const ShellResult r =
      In("for f in '" VEXMORA_SAMPLES
         "'/*.bin; do vexmora-cli show --json \"$f\" | jq -e .blocks "
         ">/dev/null || echo \"$f\"; vexmora-cli check --json \"$f\" | jq -e .findings >/dev/null "
         "|| echo \"$f\"; done");
  EXPECT_EQ("", r.out);
}

// Several files in one process: one report each, in order, and the worst
// exit status of them.
TEST_F(CliIo, SeveralFilesGiveOneReportEachAndTheWorstStatus) {
  ASSERT_EQ(0, In("vexmora-cli fix-checksums -q a.bin fixed.bin").code);
  const struct {
    const char* command;
    int code;
    const char* out;
  } kCases[] = {
      // One valid document a line (jq -c reads each alone), in order.
      {"show --json fixed.bin a.edd a.hex | jq -c '[.source, .format]'", 0,
       "[\"fixed.bin\",\"raw binary\"]\n[\"a.edd\",\".edd\"]\n[\"a.hex\",\"hexadecimal text\"]\n"},
      {"check --json fixed.bin a.bin | jq -c '[.source, .ok]'", 1,
       "[\"fixed.bin\",true]\n[\"a.bin\",false]\n"},
      // A file that cannot be read is said on stderr; the others still come.
      {"show --json a.bin missing.bin fixed.bin | jq -r .source", 2, "a.bin\nfixed.bin\n"},
      {"check -q missing.bin fixed.bin a.bin | grep -c '^[a-z.]*\\.bin:$'", 2, "2\n"},
      {"show fixed.bin a.edd | grep -E '^(fixed.bin|a.edd): '", 0,
       "fixed.bin: raw binary, 2 block(s)\na.edd: .edd, 2 block(s)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const ShellResult r = In(std::string("set -o pipefail; vexmora-cli ") + c.command);
    EXPECT_EQ(c.code, r.code) << r.err;
    EXPECT_EQ(c.out, r.out);
  }
  EXPECT_NE(In("vexmora-cli show --json a.bin missing.bin").err.find("missing.bin: cannot open"),
            std::string::npos);
}

// A message names what it was given, however long: the line is cut and
// says how much it lost.
TEST_F(CliIo, LongMessagesAreCut) {
  const ShellResult r = In("vexmora-cli show \"$(head -c 120000 /dev/zero | tr '\\0' x)\"");
  EXPECT_EQ(r.code, 2);
  ASSERT_FALSE(r.err.empty());
  std::size_t longest = 0;
  for (std::size_t at = 0; at < r.err.size();) {
    const std::size_t end = r.err.find('\n', at);
    longest = std::max(longest, (end == std::string::npos ? r.err.size() : end) - at);
    at = end == std::string::npos ? r.err.size() : end + 1;
  }
  EXPECT_LE(longest, 1100u) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find(" more bytes)"), std::string::npos) << r.err.substr(0, 200);
}

TEST_F(CliIo, TheWindowWithoutADisplaySaysSoAndExits1) {
  const ShellResult r = In("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM Vexmora");
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("Vexmora needs a graphical display; for the command line use vexmora-cli\n", r.err);
  EXPECT_EQ(0, In("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM Vexmora --help").code);
}

// Where an output goes: a long name is written, a link to a file not yet
// there is followed and stays a link, and a refusal names what refused.
TEST_F(CliIo, OutputsGoWhereTheNameLeads) {
  const std::string long249(249, 'l'), long255 = std::string(251, 'm') + ".bin";
  fs::create_directories(dir / "folder");
  fs::create_symlink("made/here.bin", dir / "dangling.bin");
  fs::create_directories(dir / "made");
  fs::create_symlink("nowhere/x.bin", dir / "to-nowhere.bin");
  struct Case {
    const char* what;
    std::string output;
    int code;
    std::string says;     // on stderr
    std::string written;  // the file that holds the image, in the folder
  };
  const Case cases[] = {
      {"a name of 249 characters", long249, 0, "", long249},
      {"a name of 255 characters", long255, 0, "", long255},
      {"a link to a file not yet there", "dangling.bin", 0, "", "made/here.bin"},
      {"a link into a folder that is not there", "to-nowhere.bin", 2, "cannot write", ""},
      {"a directory", "folder", 2, "folder: is a directory", ""},
      // Root may write any folder; /sys refuses even root.
      {"a folder that refuses", "/sys/vexmora-out.bin", 2,
       "/sys/vexmora-out.bin: cannot write: Access to /sys was denied.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShellResult r = In("vexmora-cli convert -q a.bin '" + c.output + "' --to bin");
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (!c.written.empty()) {
      EXPECT_EQ(ReadAll(dir / c.written), ReadAll(dir / "a.bin"));
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.bin"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-nowhere.bin"));
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.path().filename().string()[0] == 'm';
  EXPECT_EQ(files, 2u) << "the long name and the folder made, no temporary file left";
}

TEST_F(CliIo, ReadersShareTheFileWritersDoNot) {
  const std::string path = (dir / "a.edd").string();
  {
    CFile reader;
    ASSERT_EQ(TRUE, reader.Open(path.c_str(), CFile::modeRead));
    const CliResult r = RunCli(CmdShow, {path});
    EXPECT_EQ(kExitOk, r.code) << r.err;
    EXPECT_EQ(kExitDifferent, RunCli(CmdCheck, {path}).code);
  }
  CFile writer;
  ASSERT_EQ(TRUE, writer.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive));
  const CliResult r = RunCli(CmdShow, {path});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_NE(r.err.find(path), std::string::npos);
}

}  // namespace
