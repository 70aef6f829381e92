/*
 * Answers the version and help options from the arguments alone, else sets up the desktop and runs
 * the main dialog through theApp.
 */
#include <cstdio>
#include <cstring>

#include "Vexmora.h"
#include "version.h"

int main(int argc, char** argv) {
  // Scanned ahead of the display check, so both options also work without a display; the first
  // match ends the program.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Vexmora %s\n", VEXMORA_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: Vexmora [Qt options]\n"
          "Prepares EDID data and moves it between this computer and the Vexmora box on a serial port.\n"
          "COM n is the device named by VEXMORA_COM<n>, else the device pinned to it\n"
          "(vexmora-cli ports --assign), else the n-th port found: ttyS ports with a UART,\n"
          "then USB adapters by the socket they are in. vexmora-cli ports lists them.\n"
          "The menu bar opens EDID Summary, Production, Load from Display and About Vexmora.\n"
          "For the command line: vexmora-cli --help.\n");
      return 0;
    }
  }
  if (!CAfxDesktop::HasDisplay(argc, argv)) {
    std::fputs("Vexmora needs a graphical display; for the command line use vexmora-cli\n", stderr);
    return 1;
  }
  CAfxDesktop desktop(argc, argv);
  AfxSetAppName(argv[0]);
  AfxInstallPresenters();
  // Blocks until the modal main dialog closes; its FALSE is the normal end, so the exit code stays
  // 0.
  theApp.InitInstance();
  return 0;
}
