// vexmora-cli show: what EDID files, or the box's image, say.
#include <algorithm>

#include "BoxIo.h"
#include "FileIo.h"
#include "report/Json.h"
#include "report/Modelines.h"
#include "report/Summary.h"

namespace edidcli {

// Prints what EDID files or the box's image contain, as a summary, JSON or modelines.
// ForEachOperandImage supplies the images and calls back for each, so the output code here is the
// same for either source.
const CommandDeclaration& ShowDeclaration() {
  static const CommandDeclaration decl = {
      .name = "show",
      .operands = "FILE...|box",
      .summary = "summary of EDID files or of the box's image",
      .options = {{.name = "--json", .help = "one JSON document a line, one line a file"},
                  {.name = "--modelines", .help = "Xorg modelines of the timings instead of the summary"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdShow(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(ShowDeclaration(), args, p, out, err, 1, -1)) return *code;
  const bool json = p.Has("--json"), modelines = p.Has("--modelines");
  return ForEachOperandImage(
      ShowDeclaration(), p, err,
      [&](const std::string& source, const std::string& format, const ImportResult& image) {
        // JSON wins if both forms are asked for. Modelines get their source on a line starting
        // with #, which Xorg configuration files treat as a comment.
        if (json)
          out << ShowJson(source, format, image.image);
        else if (modelines)
          out << "# " << source << "\n" << Modelines(image.image);
        else
          out << source << ": " << (format.empty() ? "" : format + ", ") << image.image.Blocks()
              << " block(s)\n"
              << Summarize(image.image);
        // Each image's output is complete before the next operand is taken up, so it keeps its
        // place among messages on err.
        out << std::flush;
        return int(kExitOk);
      });
}

}  // namespace edidcli
