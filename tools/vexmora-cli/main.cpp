// vexmora-cli: EDID files from the command line; the commands and the usage
// text are those of Subcommands.h.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "CliCommands.h"
#include "LedgerIo.h"
#include "Subcommands.h"
#include "Terminal.h"
#include "afxbase.h"
#include "afxmain.h"
#include "version.h"

int main(int argc, char** argv) {
  AfxInitCommandLine(argc, argv);
  std::streambuf* const stderrBuf = std::cerr.rdbuf();
  edidcli::CStderrLines lines(stderrBuf);
  std::cerr.rdbuf(&lines);
  struct Restore {
    std::streambuf* buf;
    ~Restore() { std::cerr.rdbuf(buf); }
  } restore{stderrBuf};
  // Options may stand before the command and are its own: `-q read` is
  // `read -q`. The command is the first word that is neither an option nor
  // the value of one; the tool's own -h, --help and --version may stand
  // before it too.
  int at = 1;
  const char* word = nullptr;
  for (; at < argc; ++at) {
    const std::string arg = argv[at];
    switch (edidcli::FindToolOption(arg)) {
      case edidcli::ToolOption::Help:
        std::cout << edidcli::UsageText();
        return edidcli::kExitOk;
      case edidcli::ToolOption::Version:
        std::cout << "vexmora-cli " << VEXMORA_VERSION << "\n";
        return edidcli::kExitOk;
      case edidcli::ToolOption::None:
        break;
    }
    if (arg == edidcli::kEndOfOptions) break;
    if (arg.size() > 1 && arg[0] == '-') {
      if (edidcli::TakesValueBeforeCommand(arg)) ++at;
      continue;
    }
    word = argv[at];
    break;
  }
  const edidcli::Subcommand* found = word ? edidcli::FindSubcommand(word) : nullptr;
  if (!found) {
    if (argc >= 2)
      std::cerr << "vexmora-cli: " << (word ? "unknown command " : "no command") << (word ? word : "")
                << "\n";
    std::cerr << edidcli::UsageText();
    return edidcli::kExitUsage;
  }
  const edidcli::Subcommand& sub = *found;
  edidcli::Args args(argv + 1, argv + at);
  args.insert(args.end(), argv + at + 1, argv + argc);
  edidcli::HideLedgerPasswords(argc, argv, std::cerr);
  // Whatever a reader meets, it reports; nothing ends the program unasked.
  try {
    return sub.handler(args, std::cout, std::cerr);
  } catch (CException* e) {
    char text[512] = "";
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    std::cerr << "vexmora-cli " << sub.name << ": " << text << "\n";
  } catch (const std::exception& e) {
    std::cerr << "vexmora-cli " << sub.name << ": " << e.what() << "\n";
  }
  return edidcli::kExitUsage;
}
