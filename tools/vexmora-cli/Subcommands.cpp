#include "Subcommands.h"

#include "DeviceCli.h"
#include "DisplaysCli.h"
#include "PortsCli.h"
#include "ProduceCli.h"

namespace edidcli {

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> table = {
      {"show", CmdShow, "  show FILE|box [--json]         summary of an EDID file or of the box's image\n"},
      {"check", CmdCheck,
       "  check FILE|box [--json]        checksums, header, extension count, CEA layout\n"},
      {"fix-checksums", CmdFixChecksums,
       "  fix-checksums IN OUT [--to F]  recompute byte 127 of every block\n"},
      {"diff", CmdDiff,
       "  diff A B [--json]              differing bytes with the fields they belong to (A or B may be "
       "box)\n"},
      {"convert", CmdConvert,
       "  convert IN OUT [--to F]        between .edd, raw binary and hex (F: edd, bin, hex)\n"},
      // Fields by name, no hexadecimal.
      {"edit", CmdEdit,
       "  edit IN OUT SETTERS [--dry-run] name, serial, maker, date, preferred mode, audio (edit --help)\n"},
      {"read", CmdRead, "  read [-o FILE]                 the box's image (hex on stdout without -o)\n"},
      {"write", CmdWrite, "  write FILE [--verify] [--backup OLD]  the image into the box\n"},
      {"monitor", CmdMonitor,
       "  monitor FILE [--yes] [--verify]       the box writes the image into the connected monitor\n"},
      {"scan", CmdScan, "  scan                           the port the box answers on, COM 1 to COM 9\n"},
      {"ports", CmdPorts,
       "  ports [--json]                 the device behind each COM number and whether it can be opened\n"
       "  ports --assign N DEVICE | --unassign N   pin COM N to a device, or let it be numbered again\n"},
      {"produce", CmdProduce,
       "  produce IMAGE [--serial-from N] [--serial-text FMT|--scan] [--made auto|WW/YYYY] [--to "
       "box|monitor]\n"
       "          [--units K] [--yes] [--ledger PATH|postgresql://...] [--station NAME]\n"
       "                                 program unit after unit, each with its own serial, into the "
       "ledger\n"},
      {"ledger", CmdLedger,
       "  ledger [--json|--csv] [--ledger PATH|postgresql://...] [--product ABC:1234]   every unit "
       "programmed\n"
       "  ledger --release SERIAL --product ABC:1234 [--yes]   clear a reservation whose run is gone\n"},
      {"displays", CmdDisplays,
       "  displays [--json]              this machine's display connectors and their monitors' EDIDs\n"},
  };
  return table;
}

const Subcommand* FindSubcommand(const std::string& name) {
  for (const Subcommand& sub : Subcommands())
    if (name == sub.name) return &sub;
  return nullptr;
}

std::string UsageText() {
  std::string text = "usage: vexmora-cli COMMAND ARGS\n";
  for (const Subcommand& sub : Subcommands()) text += sub.usage;
  text +=
      "The box: --port N (COM N, default 1) or --device PATH, --baud B (9600, 19200, 28800, 57600;\n"
      "default 9600). COM N is VEXMORA_COM<N> when set, else a pinned number, else the N-th port found\n"
      "(ttyS ports with a UART, then USB adapters by the socket they are in).\n"
      "Inputs: .edd, raw binary (also /sys/class/drm/*/edid), hex text, C arrays, xxd dumps, and\n"
      "display:NAME, the EDID of a connected display (display: alone: the one connected display).\n"
      "Every command takes -h/--help, -q (no progress or notes) and -- (only operands after it); a file\n"
      "operand of - is stdin or stdout; options may also stand before the command (vexmora-cli -q read).\n"
      "Data goes to stdout, messages to stderr.\n"
      "vexmora-cli --version prints the version.\n"
      "Exit: 0 ok, 1 difference or fault found, box not ready or nothing to write, 2 bad usage or "
      "unreadable\n"
      "input, 3 port error, 130/143 interrupted.\n";
  return text;
}

}  // namespace edidcli
