// vexmora-cli write: an EDID file into the box.
#include "BoxIo.h"

namespace edidcli {

// Sends one EDID file into the box, leaving --verify, --backup and --force to SendToBox, which
// finds them in the parsed options.
const CommandDeclaration& WriteDeclaration() {
  static const CommandDeclaration decl = {
      .name = "write",
      .operands = "FILE",
      .summary = "the image into the box",
      .options = {{.name = "--verify", .help = "read the image back and compare"},
                  {.name = "--backup", .value = "OLD", .help = "save the box's image in OLD first"},
                  {.name = "--force", .help = "send an image whose checksums are wrong"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdWrite(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(WriteDeclaration(), args, p, out, err, 1, 1)) return *code;
  // The false keeps the image in the box; the monitor command passes true to have it written on
  // into the monitor.
  return SendToBox(p, false, err);
}

}  // namespace edidcli
