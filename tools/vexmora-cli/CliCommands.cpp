/*
 * Settles what can end a command before its work starts, handing back an exit code to stop with or
 * nullopt to go on.
 */
#include "CliCommands.h"

namespace edidcli {

std::optional<int> BeginCommand(const CommandDeclaration& decl, const Args& args, Parsed& parsed,
                                std::ostream& out, std::ostream& err, int minOperands, int maxOperands) {
  std::string error;
  if (!ParseOptions(decl, args, parsed, error)) {
    err << error << "\n" << Synopsis(decl);
    return kExitUsage;
  }
  // Tested before the operand count, so help is printed even when a required operand is absent.
  if (parsed.help) {
    out << CommandHelp(decl);
    return kExitOk;
  }
  const int n = static_cast<int>(parsed.operands.size());
  if (n < minOperands || (maxOperands >= 0 && n > maxOperands)) {
    err << Synopsis(decl);
    return kExitUsage;
  }
  return std::nullopt;
}

std::ostream& Notes(bool quiet, std::ostream& err) {
  // A stream without a buffer takes everything and prints nothing.
  static std::ostream s_nowhere(nullptr);
  return quiet ? s_nowhere : err;
}

}  // namespace edidcli
