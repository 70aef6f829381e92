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
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    (argc < 2 ? std::cerr : std::cout) << edidcli::UsageText();
    return argc < 2 ? edidcli::kExitUsage : edidcli::kExitOk;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::cout << "vexmora-cli " << VEXMORA_VERSION << "\n";
    return edidcli::kExitOk;
  }
  if (const edidcli::Subcommand* found = edidcli::FindSubcommand(argv[1])) {
    const edidcli::Subcommand& sub = *found;
    // Whatever a reader meets, it reports; nothing ends the program unasked.
    try {
      return sub.handler(edidcli::Args(argv + 2, argv + argc), std::cout, std::cerr);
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
  std::cerr << "vexmora-cli: unknown command " << argv[1] << "\n" << edidcli::UsageText();
  return edidcli::kExitUsage;
}
