#include "Vexmora.h"

#include "DialogEDIDCode.h"
#include "VexmoraDlg.h"
#include "io/ImageFile.h"
#include "serialport.h"

BEGIN_MESSAGE_MAP(CVexmoraApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CVexmoraApp::CVexmoraApp() : CWinApp(nullptr) {}

CVexmoraApp::~CVexmoraApp() = default;

// All the global objects, in one file so that they are built in this order
// and destroyed in the reverse one: the port is closed after everything
// that could still use it is gone.
CVexmoraApp theApp;
CEdidCodeDlg g_dlgEdidCode(g_edidData);
CEdidData g_edidData;
CSerialPort g_serialPort;
CFile g_testFile;

BOOL CVexmoraApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();
  CVexmoraDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // Closing the main dialog ends the program.
  return FALSE;
}
