// vexmora-cli monitor: the box writes an EDID file into the connected monitor.
#include "BoxIo.h"

namespace edidcli {

// Sends one EDID file through the box into the connected monitor, leaving the transfer and the
// handling of --yes, --verify and --force to SendToBox, which gets the parsed options whole.
const CommandDeclaration& MonitorDeclaration() {
  static const CommandDeclaration decl = {
      .name = "monitor",
      .operands = "FILE",
      .summary = "the box writes the image into the connected monitor",
      .options = {{.name = "--yes", .help = "no question before the monitor is written"},
                  {.name = "--verify", .help = "read the box's image back and compare"},
                  {.name = "--force", .help = "send an image whose checksums are wrong"}},
      .sets = kBoxOptions,
  };
  return decl;
}

// Exactly one FILE is asked for. The true handed to SendToBox selects the monitor as the
// destination; the write command makes the same call with false to stop at the box.
int CmdMonitor(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(MonitorDeclaration(), args, p, out, err, 1, 1)) return *code;
  return SendToBox(p, true, err);
}

}  // namespace edidcli
