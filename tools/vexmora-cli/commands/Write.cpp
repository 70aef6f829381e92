// vexmora-cli write: an EDID file into the box.
#include "BoxIo.h"

namespace edidcli {

const CommandSpec& WriteSpec() {
  static const CommandSpec spec = {
      .name = "write",
      .operands = "FILE",
      .summary = "the image into the box",
      .options = {{.name = "--verify", .help = "read the image back and compare"},
                  {.name = "--backup", .value = "OLD", .help = "save the box's image in OLD first"},
                  {.name = "--force", .help = "send an image whose checksums are wrong"}},
      .sets = kBoxOptions,
  };
  return spec;
}

int CmdWrite(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(WriteSpec(), args, p, out, err, 1, 1)) return *code;
  return SendToBox(p, false, err);
}

}  // namespace edidcli
