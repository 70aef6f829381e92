#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vexmora.h"
#include "version.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt aborts when it finds no display; say what to do instead. A platform
// named on the command line or in QT_QPA_PLATFORM (offscreen, say) is left
// to Qt.
bool HasDisplay(int argc, char** argv) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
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
          "Right-click the window for EDID Summary... and About Vexmora...\n"
          "For the command line: vexmora-cli --help.\n");
      return 0;
    }
  }
  if (!HasDisplay(argc, argv)) {
    std::fputs("Vexmora needs a graphical display; for the command line use vexmora-cli\n", stderr);
    return 1;
  }
  CAfxDesktop desktop(argc, argv);
  AfxSetAppName(argv[0]);
  AfxInstallQtPresenters();
  theApp.InitInstance();
  return 0;
}
