// vexmora-cli read: the box's image, as hex on stdout or into a file.
#include "BoxIo.h"
#include "io/Import.h"

namespace edidcli {

const CommandDeclaration& ReadDeclaration() {
  static const CommandDeclaration decl = {
      .name = "read",
      .operands = "",
      .summary = "the box's image (hex on stdout without -o)",
      .options = {{.name = "-o", .value = "FILE", .help = "into FILE (.edd unless the name says otherwise)"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdRead(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(ReadDeclaration(), args, p, out, err, 0, 0)) return *code;
  const std::string output = p.Value("-o");
  // Refused before the box is asked.
  if (std::string refused; RefuseDisplayOutput(output, refused)) {
    err << refused << "\n";
    return kExitUsage;
  }
  Image image;
  if (const int code = ReadBoxImage(BoxFrom(p), image, err, p.quiet)) return code;
  // The image is the data: on stdout, or in the file -o names.
  if (!p.Has("-o")) {
    out << FormatHexText(image) << std::flush;
    return kExitOk;
  }
  std::size_t blocks = 0;
  if (!SaveBoxImage(output, image, err, &blocks)) return kExitUsage;
  Notes(p.quiet, err) << "wrote " << output << " (" << blocks << " block(s))\n";
  return kExitOk;
}

}  // namespace edidcli
