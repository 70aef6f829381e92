// vexmora-cli: EDID files from the command line. One table of subcommands,
// one usage text.
#include <cstring>
#include <iostream>

#include "CliCommands.h"

namespace {

using Handler = int (*)(const edidcli::Args&, std::ostream&, std::ostream&);

struct Subcommand {
  const char* name;
  Handler handler;
};

const Subcommand kSubcommands[] = {
    {"show", edidcli::CmdShow}, {"check", edidcli::CmdCheck},     {"fix-checksums", edidcli::CmdFixChecksums},
    {"diff", edidcli::CmdDiff}, {"convert", edidcli::CmdConvert},
};

const char kUsage[] =
    "usage: vexmora-cli COMMAND ARGS\n"
    "  show FILE                      summary of an EDID file\n"
    "  check FILE                     checksums, header, extension count, CEA layout\n"
    "  fix-checksums IN OUT [--to F]  recompute byte 127 of every block\n"
    "  diff A B                       differing bytes with the fields they belong to\n"
    "  convert IN OUT [--to F]        between .edd, raw binary and hex (F: edd, bin, hex)\n"
    "Inputs: .edd, raw binary (also /sys/class/drm/*/edid), hex text, C arrays, xxd dumps.\n"
    "Exit: 0 ok, 1 difference or fault found, 2 bad usage or unreadable input, 3 port error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    (argc < 2 ? std::cerr : std::cout) << kUsage;
    return argc < 2 ? edidcli::kExitUsage : edidcli::kExitOk;
  }
  for (const Subcommand& sub : kSubcommands) {
    if (std::strcmp(argv[1], sub.name) == 0)
      return sub.handler(edidcli::Args(argv + 2, argv + argc), std::cout, std::cerr);
  }
  std::cerr << "vexmora-cli: unknown command " << argv[1] << "\n" << kUsage;
  return edidcli::kExitUsage;
}
