/*
 * Turns option declarations into parsed command lines and help texts. AllOptions joins a command's
 * own options with the common ones and its shared sets, and ParseOptions, CommandHelp and
 * TakesValue all work from that one list. ParseOptions checks each value as it reads it and files
 * it in Parsed under the option's own name, so the getters there neither check again nor know
 * about aliases. The shared lists are function statics, built on first use and unchanged
 * afterwards, which lets pointers to their entries serve as identities.
 */
#include "Options.h"

#include <algorithm>

#include "comports.h"
#include "edit/Edit.h"
#include "io/Import.h"

namespace edidcli {

namespace {

// Help must stay the first entry: IsHelp knows it by its address at the front of this list.
const std::vector<Option>& CommonOptions() {
  static const std::vector<Option> options = {
      {.name = "-h", .help = "this help", .alias = "--help"},
      {.name = "-q", .help = "no progress or notes (errors still go to stderr)", .alias = "--quiet"},
  };
  return options;
}

bool IsOutputFormat(const std::string& name) { return edid::OutputFormatFor("", name).has_value(); }

const std::vector<Option>& BoxOptions() {
  static const std::vector<Option> options = {
      {.name = "--port",
       .value = "N",
       .help = "the box on COM N (default 1)",
       .number = true,
       .min = 1,
       .max = 9},
      {.name = "--device", .value = "PATH", .help = "the box on this serial device, as COM N"},
      {.name = "--baud",
       .value = "B",
       .help = "9600 (default), 19200, 28800 or 57600",
       .number = true,
       .min = 1,
       .max = 4000000},
  };
  return options;
}

const std::vector<Option>& OutputOptions() {
  // A static of its own, made before the list: the option keeps only the c_str() pointer, which
  // must live as long as the list does.
  static const std::string help =
      std::string("the output format: ") + edid::kOutputFormatNames + " (else from the name)";
  static const std::vector<Option> options = {
      {.name = "--to",
       .value = "F",
       .help = help.c_str(),
       .accepts = IsOutputFormat,
       .expects = edid::kOutputFormatNames},
  };
  return options;
}

// The pointer leads into the caller's vector and lasts only as long as that does. Of two options
// with the same name the earlier one wins.
const Option* Find(const std::vector<Option>& options, const std::string& name) {
  for (const Option& o : options)
    if (name == o.name || (o.alias && name == o.alias)) return &o;
  return nullptr;
}

// FindToolOption reads the order here: the front entry is help and whatever else is found counts
// as the version.
const std::vector<Option>& ToolOptions() {
  static const std::vector<Option> options = {
      {.name = "-h", .help = "this help", .alias = "--help"},
      {.name = "--version", .help = "the version"},
  };
  return options;
}

// "a, b or c"
std::string OneOf(const std::vector<const char*>& choices) {
  std::string text;
  // The separator goes before each word: none before the first, " or " before the last, a comma
  // otherwise. A single choice comes out bare, since the test for the first comes first.
  for (std::size_t i = 0; i < choices.size(); ++i)
    text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choices[i]);
  return text;
}

// "[--port N|--device PATH]" reads better than two brackets for one box.
std::string Bracketed(const Option& o) {
  std::string text = o.name;
  if (o.value) text += std::string(" ") + o.value;
  return "[" + text + "]";
}

}  // namespace

// A max below min means no upper bound. With 1 and 9, "10" fails and the message ends "from 1 to
// 9"; with 1 and 0 there is no ceiling and "0" fails with "of at least 1". On failure value is
// left as it was.
bool ParseNumber(const std::string& name, const std::string& text, long long min, long long max,
                 long long& value, std::string& error) {
  long long n = 0;
  const bool bounded = max >= min;
  if (edid::ParseNumber(text, n) && n >= min && (!bounded || n <= max)) {
    value = n;
    return true;
  }
  error = name + " " + text + ": not a number";
  if (bounded)
    error += " from " + std::to_string(min) + " to " + std::to_string(max);
  else if (min > 0)
    error += " of at least " + std::to_string(min);
  return false;
}

std::string Parsed::Value(const std::string& name, const std::string& fallback) const {
  const auto it = m_values.find(name);
  return it == m_values.end() || it->second.empty() ? fallback : it->second.back();
}

// Meant for options declared with number set: ParseOptions let their text through, so the result
// of parsing it again is not looked at.
long long Parsed::Number(const std::string& name, long long fallback) const {
  const auto it = m_values.find(name);
  if (it == m_values.end() || it->second.empty()) return fallback;
  long long n = fallback;
  edid::ParseNumber(it->second.back(), n);  // checked when parsed
  return n;
}

std::vector<std::string> Parsed::Values(const std::string& name) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

std::string Parsed::Typed(const std::string& name) const {
  const auto it = m_typed.find(name);
  return it == m_typed.end() ? name : it->second;
}

// The common options come first, so Find prefers them should a command declare the same name.
std::vector<Option> AllOptions(const CommandDeclaration& decl) {
  std::vector<Option> all = CommonOptions();
  all.insert(all.end(), decl.options.begin(), decl.options.end());
  if (decl.sets & kOutputOptions) all.insert(all.end(), OutputOptions().begin(), OutputOptions().end());
  if (decl.sets & kBoxOptions) all.insert(all.end(), BoxOptions().begin(), BoxOptions().end());
  return all;
}

// On failure parsed may already hold the options read before the mistake, so callers should not
// use it then.
bool ParseOptions(const CommandDeclaration& decl, const Args& args, Parsed& parsed, std::string& error) {
  const std::vector<Option> options = AllOptions(decl);
  // Help is help wherever it stands before "--", whatever else is wrong.
  for (const std::string& a : args) {
    if (a == kEndOfOptions) break;
    if (IsHelp(a)) {
      parsed.help = true;
      return true;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == kEndOfOptions) {
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // An empty word and a lone "-" are both shorter than two characters and so count as operands.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    // Only a word starting with "--" is split at its first "=", so "--ledger=a=b" gives the value
    // "a=b". For a short option eq is npos, substr keeps the whole word, and "-q=1" is reported as
    // unknown.
    const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string typed = arg.substr(0, eq);
    const Option* o = Find(options, typed);
    if (!o) {
      error = "unknown option " + typed;
      return false;
    }
    std::string value;
    if (!o->value) {
      if (eq != std::string::npos) {
        error = typed + " takes no value";
        return false;
      }
    } else if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, even when it starts with a dash.
      value = args[++i];
    } else {
      error = typed + " needs a value (" + o->value + ")";
      return false;
    }
    if (o->value) {
      if (o->number) {
        long long n = 0;
        if (!ParseNumber(typed, value, o->min, o->max, n, error)) return false;
      } else if (!o->choices.empty() &&
                 std::find(o->choices.begin(), o->choices.end(), value) == o->choices.end()) {
        error = typed + " " + value + ": " + OneOf(o->choices);
        return false;
      } else if (o->accepts && !o->accepts(value)) {
        error = typed + " " + value + ": " + (o->expects ? o->expects : "not taken");
        return false;
      } else if (value.empty() && !o->choices.empty()) {
        error = typed + " needs a value (" + o->value + ")";
        return false;
      }
    }
    const std::string name = o->name;
    std::vector<std::string>& values = parsed.m_values[name];
    // Without repeat the last one given wins: "--port 1 --port 2" leaves just "2". A flag stores
    // an empty string, which is enough for Has to find it.
    if (!o->repeat) values.clear();
    values.push_back(value);
    parsed.m_typed[name] = typed;
    if (name == "-q") parsed.quiet = true;
  }
  // Checked after the whole line is read, so the order in which --device and --port were given
  // makes no difference.
  if ((decl.sets & kBoxOptions) && parsed.Has("--device")) {
    if (parsed.Has("--port")) {
      error = "--device and --port name the same thing: give one";
      return false;
    }
    if (parsed.Value("--device").empty()) {
      error = parsed.Typed("--device") + " needs a value (PATH)";
      return false;
    }
    if (!CanNameComPortDevice()) {
      error = "--device: COM N is the system's own port here; use --port N";
      return false;
    }
  }
  return true;
}

std::string Synopsis(const CommandDeclaration& decl) {
  std::vector<std::string> words = {"[-q]"};
  for (const Option& o : decl.options) words.push_back(Bracketed(o));
  if (decl.sets & kOutputOptions) words.push_back("[--to F]");
  if (decl.sets & kBoxOptions) {
    words.push_back("[--port N|--device PATH]");
    words.push_back("[--baud B]");
  }
  if (*decl.operands) words.push_back(decl.operands);
  // Folded to the width of a terminal, continued under the command's name.
  constexpr std::size_t kWidth = 100;
  std::string text, line = std::string("usage: vexmora-cli ") + decl.name;
  for (const std::string& w : words) {
    // The 1 is for the blank before the word. A continued line starts with six blanks and that
    // one, seven in all, as wide as "usage: ". A word too long for any line still goes out whole
    // on its own.
    if (line.size() + 1 + w.size() > kWidth) {
      text += line + "\n";
      line = "      ";
    }
    line += " " + w;
  }
  return text + line + "\n";
}

std::string CommandHelp(const CommandDeclaration& decl) {
  std::string text = Synopsis(decl);
  std::size_t width = 0;
  const std::vector<Option> all = AllOptions(decl);
  const auto label = [](const Option& o) {
    std::string l = o.name;
    if (o.alias) l += std::string(", ") + o.alias;
    if (o.value) l += std::string(" ") + o.value;
    return l;
  };
  // The widest label has to be known before the first line is printed. It also keeps width -
  // l.size() below from wrapping under zero: with "-h, --help" (10) the widest, "--port N" (8) is
  // followed by four blanks.
  for (const Option& o : all) width = std::max(width, label(o).size());
  for (const Option& o : all) {
    std::string l = label(o);
    std::string help = o.help;
    if (!o.choices.empty() && help.empty()) help = OneOf(o.choices);
    text += "  " + l + std::string(width - l.size() + 2, ' ') + help + "\n";
  }
  if (decl.more) text += decl.more;
  return text;
}

bool TakesValue(const std::vector<CommandDeclaration>& declarations, const std::string& arg) {
  // Tested first because "--to=hex" brings its value along, and the word after it is then free to
  // be the command.
  if (arg.find('=') != std::string::npos) return false;
  for (const CommandDeclaration& decl : declarations) {
    const std::vector<Option> options = AllOptions(decl);
    if (const Option* o = Find(options, arg); o && o->value) return true;
  }
  return false;
}

ToolOption FindToolOption(const std::string& arg) {
  const Option* o = Find(ToolOptions(), arg);
  if (!o) return ToolOption::None;
  return o == &ToolOptions().front() ? ToolOption::Help : ToolOption::Version;
}

bool IsHelp(const std::string& arg) { return Find(CommonOptions(), arg) == &CommonOptions().front(); }

}  // namespace edidcli
