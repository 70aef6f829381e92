// vexmora-cli: EDID files from the command line. One table of subcommands,
// one usage text.
#include <cstring>
#include <exception>
#include <iostream>

#include "CliCommands.h"
#include "DeviceCli.h"
#include "PortsCli.h"
#include "afxbase.h"
#include "afxmain.h"
#include "version.h"

namespace {

using Handler = int (*)(const edidcli::Args&, std::ostream&, std::ostream&);

struct Subcommand {
  const char* name;
  Handler handler;
};

const Subcommand kSubcommands[] = {
    {"show", edidcli::CmdShow},
    {"check", edidcli::CmdCheck},
    {"fix-checksums", edidcli::CmdFixChecksums},
    {"diff", edidcli::CmdDiff},
    {"convert", edidcli::CmdConvert},
    {"edit", edidcli::CmdEdit},  // fields by name, no hexadecimal
    {"read", edidcli::CmdRead},
    {"write", edidcli::CmdWrite},
    {"monitor", edidcli::CmdMonitor},
    {"scan", edidcli::CmdScan},
    {"ports", edidcli::CmdPorts},
};

const char kUsage[] =
    "usage: vexmora-cli COMMAND ARGS\n"
    "  show FILE|box [--json]         summary of an EDID file or of the box's image\n"
    "  check FILE [--json]            checksums, header, extension count, CEA layout\n"
    "  fix-checksums IN OUT [--to F]  recompute byte 127 of every block\n"
    "  diff A B [--json]              differing bytes with the fields they belong to (A or B may be box)\n"
    "  convert IN OUT [--to F]        between .edd, raw binary and hex (F: edd, bin, hex)\n"
    "  edit IN OUT SETTERS [--dry-run] name, serial, maker, date, preferred mode, audio (edit --help)\n"
    "  read [-o FILE]                 the box's image (hex on stdout without -o)\n"
    "  write FILE [--verify] [--backup OLD]  the image into the box\n"
    "  monitor FILE [--yes] [--verify]       the box writes the image into the connected monitor\n"
    "  scan                           the port the box answers on, COM 1 to COM 9\n"
    "  ports [--json]                 the device behind each COM number and whether it can be opened\n"
    "  ports --assign N DEVICE | --unassign N   pin COM N to a device, or let it be numbered again\n"
    "The box: --port N (COM N, default 1) or --device PATH, --baud B (9600, 19200, 28800, 57600;\n"
    "default 9600). COM N is VEXMORA_COM<N> when set, else a pinned number, else the N-th port found\n"
    "(ttyS ports with a UART, then USB adapters by the socket they are in).\n"
    "Inputs: .edd, raw binary (also /sys/class/drm/*/edid), hex text, C arrays, xxd dumps.\n"
    "Every command takes -h/--help, -q (no progress or notes) and -- (only operands after it); a file\n"
    "operand of - is stdin or stdout. Data goes to stdout, messages to stderr.\n"
    "vexmora-cli --version prints the version.\n"
    "Exit: 0 ok, 1 difference or fault found, box not ready or nothing to write, 2 bad usage or unreadable\n"
    "input, 3 port error, 130/143 interrupted.\n";

const Subcommand* Find(const char* name) {
  for (const Subcommand& sub : kSubcommands)
    if (std::strcmp(name, sub.name) == 0) return &sub;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  AfxInitCommandLine(argc, argv);
  // Options may stand before the command and are its own: `-q read` is
  // `read -q`. A word there that names no command is an option's value
  // (`--port 2 read`).
  int at = 1;
  while (at < argc && !Find(argv[at]) && std::strcmp(argv[at], "--") != 0) {
    if (std::strcmp(argv[at], "-h") == 0 || std::strcmp(argv[at], "--help") == 0) {
      std::cout << kUsage;
      return edidcli::kExitOk;
    }
    if (std::strcmp(argv[at], "--version") == 0) {
      std::cout << "vexmora-cli " << VEXMORA_VERSION << "\n";
      return edidcli::kExitOk;
    }
    if (argv[at][0] != '-' && (at == 1 || argv[at - 1][0] != '-')) break;  // neither option nor value
    ++at;
  }
  const Subcommand* found = at < argc ? Find(argv[at]) : nullptr;
  if (!found) {
    // The first word that is neither an option nor a number (a value).
    const char* word = nullptr;
    for (int i = 1; !word && i < argc; ++i)
      if (argv[i][0] != '-' && std::strspn(argv[i], "0123456789") != std::strlen(argv[i])) word = argv[i];
    if (argc >= 2)
      std::cerr << "vexmora-cli: " << (word ? "unknown command " : "no command") << (word ? word : "")
                << "\n";
    std::cerr << kUsage;
    return edidcli::kExitUsage;
  }
  {
    const Subcommand& sub = *found;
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
}
