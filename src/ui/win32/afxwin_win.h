// Inside the window layer on Win32: the record kept for every window the
// layer made, and what its sources share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afxlayer_p.h"
#include "afxwin.h"
// After <windows.h>, which afxwin.h brings in with the program's settings.
#ifdef _WIN32
#include <commctrl.h>
#endif

struct AfxWinRecord : AfxWndRecord {
  HWND hWnd = nullptr;
  WNDPROC pfnSuper = nullptr;     // a control's own window procedure
  int nSysMenuSynced = 0;         // the system menu's items already in the real menu
  int nLimit = 0;                 // the character limit set by the program
  std::vector<std::string> tips;  // a combo's item tips
  HWND hTip = nullptr;            // the tool tip window of a combo's list
  HWND hTipList = nullptr;        // that list
  int nTipItem = -1;

  static AfxWinRecord* Find(HWND h);
  // The record of the window, or of the combo whose edit field it is.
  static AfxWinRecord* Containing(HWND h);
  AfxWinRecord* FindControl(int nID) const { return Of(AfxWndRecord::FindControl(nID)); }
  static AfxWinRecord* Of(AfxWndRecord* pRecord) { return static_cast<AfxWinRecord*>(pRecord); }
  void Register(HWND h);
  ~AfxWinRecord();
};

// UTF-8 inside, wide for the system.
std::wstring AfxWinWide(const char* psz);
CString AfxWinText(HWND h);

// Dispatch of a message that came from the system. Default() inside a
// handler runs the control's own procedure (a control) or leaves the
// message to the dialog manager (a dialog: *pbDefault turns true).
LRESULT AfxWinCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, WNDPROC pfnSuper,
                          bool* pbDefault);
// The program's module, which holds the dialog images and icons.
HINSTANCE AfxWinInstance();
// One message through the layer's keyboard rules and the dialog manager.
void AfxWinPumpMessage(MSG& msg);
// The window a box or chooser belongs to.
HWND AfxWinActiveWindow();
// ShellExecuteW with "open" (a source of its own: the system's shell header
// renames the layer's ShellExecute).
INT_PTR AfxWinShellOpen(const std::wstring& strFile);
