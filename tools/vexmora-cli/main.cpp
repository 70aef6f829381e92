// vexmora-cli: EDID files from the command line; the subcommands and the
// usage text are those of Subcommands.h.
#include <cstring>
#include <exception>
#include <iostream>

#include "CliCommands.h"
#include "Subcommands.h"
#include "afxbase.h"
#include "afxmain.h"
#include "version.h"

int main(int argc, char** argv) {
  AfxInitCommandLine(argc, argv);
  // Options may stand before the command and are its own: `-q read` is
  // `read -q`. The command is the first word that names one; the tool's own
  // -h, --help and --version may stand before it too.
  int at = 1;
  while (at < argc && !edidcli::FindSubcommand(argv[at]) && std::strcmp(argv[at], "--") != 0) {
    if (std::strcmp(argv[at], "-h") == 0 || std::strcmp(argv[at], "--help") == 0) {
      std::cout << edidcli::UsageText();
      return edidcli::kExitOk;
    }
    if (std::strcmp(argv[at], "--version") == 0) {
      std::cout << "vexmora-cli " << VEXMORA_VERSION << "\n";
      return edidcli::kExitOk;
    }
    if (argv[at][0] != '-' && (at == 1 || argv[at - 1][0] != '-')) break;  // neither option nor its value
    ++at;
  }
  const edidcli::Subcommand* found = at < argc ? edidcli::FindSubcommand(argv[at]) : nullptr;
  if (!found) {
    // The first word that is neither an option nor a number (a value).
    const char* word = nullptr;
    for (int i = 1; !word && i < argc; ++i)
      if (argv[i][0] != '-' && std::strspn(argv[i], "0123456789") != std::strlen(argv[i])) word = argv[i];
    if (argc >= 2)
      std::cerr << "vexmora-cli: " << (word ? "unknown command " : "no command") << (word ? word : "")
                << "\n";
    std::cerr << edidcli::UsageText();
    return edidcli::kExitUsage;
  }
  const edidcli::Subcommand& sub = *found;
  edidcli::Args args(argv + 1, argv + at);
  args.insert(args.end(), argv + at + 1, argv + argc);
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
