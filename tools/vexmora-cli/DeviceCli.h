// The device subcommands of vexmora-cli: the same command code as the main
// window's buttons, with the terminal as its window.
#pragma once

#include "CliCommands.h"
#include "report/Summary.h"

namespace edidcli {

int CmdRead(const Args& args, std::ostream& out, std::ostream& err);
int CmdWrite(const Args& args, std::ostream& out, std::ostream& err);
int CmdMonitor(const Args& args, std::ostream& out, std::ostream& err);
int CmdScan(const Args& args, std::ostream& out, std::ostream& err);

// Where the box is: --port N (COM N, 1 to 9) or --device PATH, and --baud B.
struct BoxOptions {
  int port = 1;
  int baud = 9600;
  std::string device;  // named with --device: used as COM `port`
};
// Takes --port, --device and --baud out of args; false with the reason on err.
bool TakeBoxOptions(Args& args, BoxOptions& box, std::ostream& err);

// Reads the box's image with the read command: the blocks the box announced,
// without the padding the read adds to a one-block image. Returns an exit
// code; the command's messages go to err (its notes nowhere when bQuiet), so
// out keeps only what the caller prints.
int ReadBoxImage(const BoxOptions& box, Bytes& image, std::ostream& err, bool bQuiet = false);

}  // namespace edidcli
