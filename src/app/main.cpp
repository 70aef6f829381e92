#include "Vexmora.h"

int main(int argc, char** argv) {
  CAfxDesktop desktop(argc, argv);
  AfxSetAppName(argv[0]);
  AfxInstallQtPresenters();
  theApp.InitInstance();
  return 0;
}
