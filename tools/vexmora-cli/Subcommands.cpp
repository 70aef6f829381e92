#include "Subcommands.h"

namespace edidcli {

namespace {

// "  show FILE...|box [--json]  summary", folded where it grows long.
std::string UsageLines(const CommandDeclaration& decl) {
  constexpr std::size_t kWidth = 100;
  std::vector<std::string> words = {decl.name};
  if (*decl.operands) words.push_back(decl.operands);
  for (const Option& o : decl.options)
    words.push_back("[" + std::string(o.name) + (o.value ? std::string(" ") + o.value : "") + "]");
  if (decl.sets & kOutputOptions) words.push_back("[--to F]");
  std::string text, line = " ";
  for (const std::string& w : words) {
    if (line.size() + 1 + w.size() > kWidth) {
      text += line + "\n";
      line = "     ";
    }
    line += " " + w;
  }
  if (line.size() + 2 + std::string(decl.summary).size() > kWidth) {
    text += line + "\n";
    line = "       ";
  } else {
    line += " ";
  }
  return text + line + " " + decl.summary + "\n";
}

}  // namespace

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> table = [] {
    const std::pair<const CommandDeclaration&, Handler> commands[] = {
        {ShowDeclaration(), CmdShow},
        {CheckDeclaration(), CmdCheck},
        {FixChecksumsDeclaration(), CmdFixChecksums},
        {DiffDeclaration(), CmdDiff},
        {ConvertDeclaration(), CmdConvert},
        {EditDeclaration(), CmdEdit},
        {ReadDeclaration(), CmdRead},
        {WriteDeclaration(), CmdWrite},
        {MonitorDeclaration(), CmdMonitor},
        {ScanDeclaration(), CmdScan},
        {PortsDeclaration(), CmdPorts},
        {ProduceDeclaration(), CmdProduce},
        {LedgerDeclaration(), CmdLedger},
        {DisplaysDeclaration(), CmdDisplays},
    };
    std::vector<Subcommand> rows;
    for (const auto& [decl, handler] : commands)
      rows.push_back({decl.name, handler, &decl, UsageLines(decl)});
    return rows;
  }();
  return table;
}

// Compares whole names, case included: "read" matches, "Read" and "rea" don't. main also tries
// options and their values here, so nullptr is an ordinary result.
const Subcommand* FindSubcommand(const std::string& name) {
  for (const Subcommand& sub : Subcommands())
    if (name == sub.name) return &sub;
  return nullptr;
}

bool TakesValueBeforeCommand(const std::string& arg) {
  std::vector<CommandDeclaration> declarations;
  for (const Subcommand& sub : Subcommands()) declarations.push_back(*sub.decl);
  return TakesValue(declarations, arg);
}

std::string UsageText() {
  std::string text = "usage: vexmora-cli COMMAND ARGS\n";
  for (const Subcommand& sub : Subcommands()) text += sub.usage;
  text +=
      "The box: --port N (COM N, default 1) or --device PATH, --baud B (9600, 19200, 28800, 57600;\n"
      "default 9600). COM N is VEXMORA_COM<N> when set, else a pinned number, else the N-th port found\n"
      "(ttyS ports with a UART, then USB adapters by the socket they are in).\n"
      "Inputs: .edd, raw binary (also /sys/class/drm/*/edid), hex text, C arrays, xxd dumps,\n"
      "edid-decode text, the verbose listing of xrandr, Xorg logs, wxEDID hex exports, Quantum Data XML,\n"
      "base64, and display:NAME, the EDID of a connected display (display: alone: the one connected\n"
      "display). FILE#N is the N-th EDID of a text that holds several.\n"
      "Every command takes -h/--help, -q (no progress or notes) and -- (only operands after it); a file\n"
      "operand of - is stdin or stdout; options may also stand before the command (vexmora-cli -q read),\n"
      "and a value may follow its option as a word or after = (--port=2 is --port 2).\n"
      "Data goes to stdout, messages to stderr.\n"
      "vexmora-cli --version prints the version.\n"
      "Exit: 0 ok, 1 difference or fault found, box not ready or nothing to write, 2 bad usage or "
      "unreadable\n"
      "input, 3 port error, 130/143 interrupted.\n";
  return text;
}

}  // namespace edidcli
