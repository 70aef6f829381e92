// vexmora-cli diff: where two EDIDs differ, named by the fields.
#include "report/Diff.h"

#include "BoxIo.h"
#include "FileIo.h"
#include "report/FieldDiff.h"
#include "report/Json.h"

namespace edidcli {

const CommandDeclaration& DiffDeclaration() {
  static const CommandDeclaration decl = {
      .name = "diff",
      .operands = "A B",
      .summary = "differing bytes with the fields they belong to (A or B may be box)",
      .options = {{.name = "--json", .help = "the differences as one JSON document"},
                  {.name = "--fields", .help = "field by field: old -> new, list items added or removed"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdDiff(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(DiffDeclaration(), args, p, out, err, 2, 2)) return *code;
  const Args& names = p.operands;
  ImportResult a, b;
  // Files first, so a bad name is found before the box is asked.
  for (int i = 0; i < 2; ++i) {
    ImportResult& image = i == 0 ? a : b;
    if (names[i] != kBoxOperand && !ReadImage(names[i], kMaxReadBlocks, image, err, Notes(p.quiet, err)))
      return kExitUsage;
  }
  for (int i = 0; i < 2; ++i) {
    ImportResult& image = i == 0 ? a : b;
    if (names[i] == kBoxOperand)
      if (const int code = ReadBoxImage(BoxFrom(p), image.image, err, p.quiet)) return code;
  }
  if (p.Has("--fields")) {
    const std::vector<FieldChange> changes = DiffFields(a.image, b.image);
    if (p.Has("--json"))
      out << FieldChangesJson(names[0], names[1], changes);
    else if (changes.empty())
      out << "the images' fields are equal\n";
    else
      out << FormatFieldChanges(changes) << changes.size() << " field(s) differ\n";
    return changes.empty() ? kExitOk : kExitDifferent;
  }
  const std::vector<ByteDiff> diffs = DiffEdid(a.image, b.image);
  if (p.Has("--json")) {
    out << DiffJson(names[0], names[1], a.image.Size(), b.image.Size(), diffs);
    return diffs.empty() ? kExitOk : kExitDifferent;
  }
  if (diffs.empty()) {
    out << "the images are equal (" << a.image.Size() << " bytes)\n";
    return kExitOk;
  }
  out << "offset block    byte      old->new  field\n" << FormatDiffs(diffs);
  out << diffs.size() << " byte(s) differ\n";
  return kExitDifferent;
}

}  // namespace edidcli
