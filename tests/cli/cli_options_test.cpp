// The one option table: every command words each kind of mistake alike and
// takes --opt=value wherever it takes --opt value.
#include <gtest/gtest.h>

#include "Subcommands.h"
#include "test_cli.h"
#include "test_data.h"

using namespace edidcli;

namespace {

// A value the option takes, for the forms below.
std::string GoodValue(const Option& o) {
  if (o.number) return std::to_string(o.min);
  if (!o.choices.empty()) return o.choices.back();
  if (o.accepts) return std::string(o.name) == "--audio" ? "stereo" : "hex";
  return "x";
}

}  // namespace

TEST(CliOptions, EveryCommandWordsItsMistakesAlike) {
  for (const Subcommand& sub : Subcommands()) {
    SCOPED_TRACE(sub.name);
    const std::string usage = "usage: vexmora-cli " + std::string(sub.name);
    CliResult r = RunCli(sub.handler, {"--no-such-option", "a"});
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_EQ(0u, r.err.rfind("unknown option --no-such-option\n" + usage, 0)) << r.err;
    EXPECT_EQ("", r.out);
    r = RunCli(sub.handler, {"-q=1"});
    EXPECT_EQ(kExitUsage, r.code);
    EXPECT_EQ(0u, r.err.rfind("unknown option -q=1\n", 0)) << r.err;
    for (const Option& o : AllOptions(*sub.decl)) {
      SCOPED_TRACE(o.name);
      if (!o.value) {
        if (std::string(o.name).rfind("--", 0) != 0) continue;
        r = RunCli(sub.handler, {std::string(o.name) + "=1"});
        EXPECT_EQ(kExitUsage, r.code);
        EXPECT_EQ(0u, r.err.rfind(std::string(o.name) + " takes no value\n" + usage, 0)) << r.err;
        continue;
      }
      // Missing: the option is the last word.
      r = RunCli(sub.handler, {"a", o.name});
      EXPECT_EQ(kExitUsage, r.code);
      EXPECT_EQ(0u, r.err.rfind(std::string(o.name) + " needs a value (" + o.value + ")\n" + usage, 0))
          << r.err;
      // Both forms of a long option's value read the same.
      if (std::string(o.name).rfind("--", 0) != 0) continue;
      const std::string value = GoodValue(o);
      Parsed spaced, joined;
      std::string error;
      ASSERT_TRUE(ParseOptions(*sub.decl, {o.name, value, "op"}, spaced, error)) << error;
      ASSERT_TRUE(ParseOptions(*sub.decl, {std::string(o.name) + "=" + value, "op"}, joined, error)) << error;
      EXPECT_EQ(spaced.Value(o.name), value);
      EXPECT_EQ(joined.Value(o.name), value);
      EXPECT_EQ(joined.operands, Args{"op"});
      if (o.number) {
        r = RunCli(sub.handler, {std::string(o.name) + "=x1"});
        EXPECT_EQ(kExitUsage, r.code);
        EXPECT_EQ(0u, r.err.rfind(std::string(o.name) + " x1: not a number", 0)) << r.err;
      }
    }
  }
}

TEST(CliOptions, NumbersAreReadByOneParserWithRanges) {
  const struct {
    const char* text;
    long long min, max;
    bool ok;
    long long value;
    const char* error;
  } kCases[] = {
      {"9", 1, 9, true, 9, ""},
      {"0x9", 1, 9, true, 9, ""},
      {"10", 1, 9, false, 0, "--n 10: not a number from 1 to 9"},
      {"0", 1, -1, false, 0, "--n 0: not a number of at least 1"},
      {"-1", 0, -1, false, 0, "--n -1: not a number"},
      {"+1", 0, -1, false, 0, "--n +1: not a number"},
      {" 1", 0, -1, false, 0, "--n  1: not a number"},
      {"", 0, -1, false, 0, "--n : not a number"},
      {"99999999999999999999", 0, -1, false, 0, "--n 99999999999999999999: not a number"},
      {"9999999999", 0, 9999999999, true, 9999999999, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    long long value = -7;
    std::string error;
    EXPECT_EQ(c.ok, ParseNumber("--n", c.text, c.min, c.max, value, error));
    EXPECT_EQ(c.ok ? c.value : -7, value);
    EXPECT_EQ(c.error, error);
  }
}

// The names and values people type: aliases, = forms, "--" and a value that
// looks like an option.
TEST(CliOptions, FormsOfOneCommandLine) {
  const std::string sample = SamplePath("dell-u2412m.bin").string();
  // The value of an option is the next word, whatever it looks like.
  Parsed p;
  std::string error;
  ASSERT_TRUE(ParseOptions(EditDeclaration(), {"--name", "-q", "in", "out"}, p, error)) << error;
  EXPECT_EQ("-q", p.Value("--name"));
  EXPECT_FALSE(p.quiet);
  // An alias is the option it stands for; messages use the name typed.
  Parsed produce;
  ASSERT_TRUE(ParseOptions(ProduceDeclaration(), {"--to=monitor", "img"}, produce, error)) << error;
  EXPECT_EQ("monitor", produce.Value("--target"));
  EXPECT_EQ("--to", produce.Typed("--target"));
  Parsed bad;
  EXPECT_FALSE(ParseOptions(ProduceDeclaration(), {"--to", "tape"}, bad, error));
  EXPECT_EQ("--to tape: box or monitor", error);
  // Repeated options keep every value in order; others keep the last.
  Parsed many;
  ASSERT_TRUE(ParseOptions(EditDeclaration(), {"--add-vic=4", "--add-vic", "16*", "--name=A", "--name=B"},
                           many, error));
  EXPECT_EQ((std::vector<std::string>{"4", "16*"}), many.Values("--add-vic"));
  EXPECT_EQ("B", many.Value("--name"));
  // After "--" everything is an operand; help stands anywhere before it.
  Parsed tail;
  ASSERT_TRUE(ParseOptions(ShowDeclaration(), {"--json", "--", "--help", "-"}, tail, error));
  EXPECT_FALSE(tail.help);
  EXPECT_EQ((Args{"--help", "-"}), tail.operands);
  EXPECT_EQ(kExitOk, RunCli(CmdShow, {"--frob", "--help"}).code);
  // The box options: one of --port and --device.
  CliResult r = RunCli(CmdRead, {"--device=/dev/null", "--port=2"});
  EXPECT_EQ(kExitUsage, r.code);
  EXPECT_TRUE(r.Says("--device and --port name the same thing")) << r.err;
  r = RunCli(CmdShow, {"--json", sample});
  const CliResult joined = RunCli(CmdShow, {"--json", sample, "--baud=19200"});
  EXPECT_EQ(r.out, joined.out);
}
