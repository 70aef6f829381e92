// The options of vexmora-cli as data: each command declares what it takes,
// and one parser reads every command line from those declarations, with one
// wording for each kind of mistake and one number parser. Usage texts are
// printed from the same declarations.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace edidcli {

using Args = std::vector<std::string>;

struct Option {
  const char* name;                       // "--json", or "-o" for a short one
  const char* value = nullptr;            // what the value is called in the usage; nullptr for a flag
  const char* help = "";                  // one line for the command's --help
  const char* alias = nullptr;            // another name for it ("--to" for produce's --target)
  std::vector<const char*> choices = {};  // the values it takes, when it takes only a few
  // Or a test of the value, with what it expects for the message.
  bool (*accepts)(const std::string&) = nullptr;
  const char* expects = nullptr;
  bool number = false;         // read by the number parser, within [min, max]
  long long min = 0, max = 0;  // max < min: no upper bound
  bool repeat = false;         // each one given is kept, in order
};

// What ends the options: every word after it is an operand.
inline constexpr const char* kEndOfOptions = "--";

// The tool's own options, taken before any command.
enum class ToolOption { None, Help, Version };
ToolOption FindToolOption(const std::string& arg);
// Whether arg is the help option every command takes.
bool IsHelp(const std::string& arg);

// Options every command takes, and the sets several commands share.
enum OptionSet : unsigned { kBoxOptions = 1, kOutputOptions = 2 };

// The number parser of the tool: decimal or 0x hexadecimal, no sign. False
// with the reason ("--port 10: not a number from 1 to 9") otherwise.
bool ParseNumber(const std::string& name, const std::string& text, long long min, long long max,
                 long long& value, std::string& error);

// What a command line said, by the options' own names (an alias counts as
// the option it stands for).
class Parsed {
 public:
  bool Has(const std::string& name) const { return m_values.count(name) != 0; }
  // The last value given, or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  long long Number(const std::string& name, long long fallback) const;
  // Every value given, in order (for repeatable options).
  std::vector<std::string> Values(const std::string& name) const;
  // The name the user typed for it ("--to" for --target), for messages.
  std::string Typed(const std::string& name) const;

  Args operands;
  bool help = false;
  bool quiet = false;

 private:
  friend bool ParseOptions(const struct CommandDeclaration&, const Args&, Parsed&, std::string&);
  std::map<std::string, std::vector<std::string>> m_values;
  std::map<std::string, std::string> m_typed;
};

struct CommandDeclaration {
  const char* name;
  const char* operands;  // "FILE...|box", "IN OUT"
  const char* summary;   // what it does, for the tool's usage
  std::vector<Option> options = {};
  unsigned sets = 0;           // OptionSet bits
  const char* more = nullptr;  // further lines of its --help
};

// Every option the command takes, its own and those of its sets, the common
// ones first.
std::vector<Option> AllOptions(const CommandDeclaration& decl);

// Reads `args` by the command's declaration. "--" ends the options; "-" is an
// operand; values come as "--opt value" or "--opt=value". False with one line
// saying what was wrong.
bool ParseOptions(const CommandDeclaration& decl, const Args& args, Parsed& parsed, std::string& error);

// "usage: vexmora-cli show [-q] [--json] ... FILE...|box"
std::string Synopsis(const CommandDeclaration& decl);
// The synopsis, then a line per option, then the command's further lines.
std::string CommandHelp(const CommandDeclaration& decl);

// Whether `arg` is an option of any command that takes a value and does not
// carry it with "=": the word after it is then its value, not a command.
bool TakesValue(const std::vector<CommandDeclaration>& declarations, const std::string& arg);

}  // namespace edidcli
