// vexmora-cli fix-checksums: byte 127 of every block recomputed.
#include <cstdio>

#include "CliCommands.h"
#include "FileIo.h"

namespace edidcli {

const CommandDeclaration& FixChecksumsDeclaration() {
  static const CommandDeclaration decl = {
      .name = "fix-checksums",
      .operands = "IN OUT",
      .summary = "recompute byte 127 of every block (- is stdin/stdout)",
      .sets = kOutputOptions,
  };
  return decl;
}

int CmdFixChecksums(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(FixChecksumsDeclaration(), args, p, out, err, 2, 2)) return *code;
  std::ostream& notes = Notes(p.quiet, err);
  const std::string &in = p.operands[0], &outPath = p.operands[1];
  ImportResult image;
  if (!ReadImage(in, kMaxReadBlocks, image, err, Notes(p.quiet, err))) return kExitUsage;
  const std::optional<EdidFormat> format =
      OutputFormat(in, outPath, p.Value("--to"), WritableFormat(image.format), err);
  if (!format) return kExitUsage;
  const Bytes before = image.image.bytes();
  const int changed = FixChecksums(image.image.MutableBytes().data(), image.image.Blocks());
  for (std::size_t n = 0; n < image.image.Blocks(); ++n) {
    const std::size_t at = n * kBlockSize + 127;
    if (before[at] == image.image.bytes()[at]) continue;
    char line[80];
    std::snprintf(line, sizeof line, "block %zu: checksum 0x%02x -> 0x%02x\n", n, before[at],
                  image.image.bytes()[at]);
    notes << line;
  }
  if (!WriteImage(outPath, image, *format, err)) return kExitUsage;
  if (changed == 0) notes << "all checksums were right\n";
  notes << "wrote " << OutputName(outPath) << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
