/*
 * Prints the machine's display connectors as text, or as JSON when --json is the sole argument;
 * finding none is still a success.
 */
#include "DisplaysCli.h"

#include "io/Displays.h"
#include "report/Json.h"

namespace edidcli {

int CmdDisplays(const Args& allArgs, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vexmora-cli displays [-q] [--json]\n";
  const Common common = TakeCommon(allArgs);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  // What follows "--" is joined to the options, so it meets the same test: no argument at all or
  // one --json.
  Args args = common.options;
  args.insert(args.end(), common.tail.begin(), common.tail.end());
  const bool json = args.size() == 1 && args[0] == "--json";
  if (!args.empty() && !json) {
    err << usage;
    return kExitUsage;
  }
  const std::vector<DisplayInfo> displays = DescribeDisplays(DiscoverDisplays());
  if (json) {
    out << DisplaysJson(displays);
    return kExitOk;
  }
  if (displays.empty()) {
    Notes(common, err) << "no display connectors found\n";
    return kExitOk;
  }
  out << FormatDisplays(displays);
  return kExitOk;
}

}  // namespace edidcli
