// The application object and the program's global objects.
#pragma once

#include "afxfile.h"
#include "afxwin.h"
#include "io/ImageFile.h"
#include "serialport.h"

class CVexmoraApp : public CWinApp {
 public:
  CVexmoraApp();
  ~CVexmoraApp() override;
  BOOL InitInstance() override;
  DECLARE_MESSAGE_MAP()
};

extern CVexmoraApp theApp;
// The window's image and port; the tool and the simulator keep their own.
extern CEdidData g_edidData;
extern CSerialPort g_serialPort;
// Used only by the file commands, to try the chosen file before the image does.
extern CFile g_testFile;
