// The box side of the commands: the same command code as the main window's
// buttons, with the terminal as its window.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "CliCommands.h"
#include "io/Import.h"

namespace edidcli {

// Where the box is: --port N (COM N, 1 to 9) or --device PATH, and --baud B.
struct BoxOptions {
  int port = 1;
  int baud = 9600;
  std::string device;  // named with --device: used as COM `port`
};
// The box options a command line gave (checked by the parser).
BoxOptions BoxFrom(const Parsed& parsed);

// "box on COM 1", or on the device --device named.
std::string BoxSource(const BoxOptions& box);

// Reads the box's image with the read command: the blocks the box announced,
// without the padding the read adds to a one-block image. Returns an exit
// code; the command's messages go to err (its notes nowhere when bQuiet), so
// out keeps only what the caller prints.
int ReadBoxImage(const BoxOptions& box, edid::Image& image, std::ostream& err, bool bQuiet = false);

// Saves an image read from the box; the format follows the name, .edd when
// it says none, and hexadecimal on standard output. `blocks`, when given,
// gets the number of blocks written.
bool SaveBoxImage(const std::string& path, const edid::Image& image, std::ostream& err,
                  std::size_t* blocks = nullptr);

// write and monitor: the input file into the box, or through it into the
// monitor, with --verify, --backup (write) and --yes (monitor).
int SendToBox(const Parsed& parsed, bool bMonitor, std::ostream& err);

// show and check: each operand's image (a file, or the box alone, never
// among files) handed to `each` with its source and its format ("" for the
// box), which returns the image's exit code. Returns the worst of them; an
// operand that cannot be read is reported on err and counts as bad usage.
int ForEachOperandImage(const CommandDeclaration& decl, const Parsed& parsed, std::ostream& err,
                        const std::function<int(const std::string& source, const std::string& format,
                                                const edid::ImportResult& image)>& each);

// The scan over COM 1 to COM 9; the port found (1 to 9) in `found`.
int ScanForBox(bool bQuiet, std::ostream& err, int& found);

}  // namespace edidcli
