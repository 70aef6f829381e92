// The application object and the program's global objects.
#pragma once

#include "afxfile.h"
#include "afxwin.h"

class CVexmoraApp : public CWinApp {
 public:
  CVexmoraApp();
  ~CVexmoraApp() override;
  BOOL InitInstance() override;
  DECLARE_MESSAGE_MAP()
};

extern CVexmoraApp theApp;
// Used only by the file commands, to try the chosen file before the image does.
extern CFile g_testFile;
