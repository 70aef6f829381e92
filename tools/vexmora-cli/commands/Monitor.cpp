// vexmora-cli monitor: the box writes an EDID file into the connected monitor.
#include "BoxIo.h"

namespace edidcli {

const CommandSpec& MonitorSpec() {
  static const CommandSpec spec = {
      .name = "monitor",
      .operands = "FILE",
      .summary = "the box writes the image into the connected monitor",
      .options = {{.name = "--yes", .help = "no question before the monitor is written"},
                  {.name = "--verify", .help = "read the box's image back and compare"},
                  {.name = "--force", .help = "send an image whose checksums are wrong"}},
      .sets = kBoxOptions,
  };
  return spec;
}

int CmdMonitor(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(MonitorSpec(), args, p, out, err, 1, 1)) return *code;
  return SendToBox(p, true, err);
}

}  // namespace edidcli
