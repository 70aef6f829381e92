// vexmora-cli scan: the port the box answers on.
#include "BoxIo.h"

namespace edidcli {

// Has ScanForBox look for the port the box answers on and prints that port alone on out, so a
// script can take it directly.
const CommandDeclaration& ScanDeclaration() {
  static const CommandDeclaration decl = {
      .name = "scan",
      .operands = "",
      .summary = "the port the box answers on, COM 1 to COM 9 (on stdout)",
  };
  return decl;
}

int CmdScan(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(ScanDeclaration(), args, p, out, err, 0, 0)) return *code;
  int found = 0;
  const int code = ScanForBox(p.quiet, err, found);
  // The number means something only on success. After a failure out stays empty and the scan's own
  // code is returned.
  if (code == kExitOk) out << "COM " << found << "\n";
  return code;
}

}  // namespace edidcli
