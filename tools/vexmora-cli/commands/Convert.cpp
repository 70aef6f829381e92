// vexmora-cli convert: an EDID from one form into another.
#include "CliCommands.h"
#include "FileIo.h"

namespace edidcli {

const CommandDeclaration& ConvertDeclaration() {
  static const CommandDeclaration decl = {
      .name = "convert",
      .operands = "IN OUT",
      .summary = "between the forms the tool reads and writes (- is stdin/stdout)",
      .sets = kOutputOptions,
  };
  return decl;
}

int CmdConvert(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(ConvertDeclaration(), args, p, out, err, 2, 2)) return *code;
  const std::string &in = p.operands[0], &outPath = p.operands[1];
  ImportResult image;
  if (!ReadImage(in, kMaxReadBlocks, image, err, Notes(p.quiet, err))) return kExitUsage;
  const std::optional<EdidFormat> format = OutputFormat(in, outPath, p.Value("--to"), std::nullopt, err);
  if (!format) return kExitUsage;
  if (!WriteImage(outPath, image, *format, err)) return kExitUsage;
  Notes(p.quiet, err) << in << " (" << FormatName(image.format) << ", " << image.image.Blocks()
                      << " block(s)) -> " << outPath << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
