// Inside the dialog layer: what its back-end-neutral sources ask of the back
// end that carries the windows. The program never includes this.
#pragma once

#include <memory>
#include <vector>

#include "afxwin.h"

// The layer's record of one window, kept the same way on every back end; the
// back end derives the record it carries the window with from it.
struct AfxWndRecord {
  AfxWndRecord() = default;
  AfxWndRecord(const AfxWndRecord&) = delete;
  AfxWndRecord& operator=(const AfxWndRecord&) = delete;

  AfxWndRecord* FindControl(int nID) const;

  CWnd* pWnd = nullptr;               // the object that receives the messages
  std::unique_ptr<CWnd> pDefaultWnd;  // stand-in of the control's class
  AfxWndRecord* pOwner = nullptr;     // dialog whose template made this control
  AfxCtl kind = AfxCtl::Static;
  bool bDialog = false;
  int nID = 0;
  const AfxDlgItem* pItem = nullptr;
  std::vector<AfxWndRecord*> controls;  // a dialog's controls in template order
  std::unique_ptr<CMenu> sysMenu;       // the system menu as the program sees it
  CFont fontWrapper;                    // GetFont's answer

 protected:
  // The back end's record goes with its window: the objects that reach it
  // through hWnd, its owner and its controls forget it.
  void Unlink(HWND hWnd);
  ~AfxWndRecord() = default;
};

// The back end's primitives beneath the record.
// The window's own record; the record of the combo whose edit field it is.
AfxWndRecord* AfxRecordOf(HWND hWnd);
AfxWndRecord* AfxRecordContaining(HWND hWnd);
HWND AfxHandleOf(const AfxWndRecord* pRecord);
// A program's object has just taken the window's messages (SubclassWindow).
void AfxAttached(AfxWndRecord* pRecord);
// The style as the system keeps it, visible and enabled state included.
DWORD AfxRecordStyle(const AfxWndRecord* pRecord);
// Shown (with its parents) and enabled.
bool AfxRecordReachable(const AfxWndRecord* pRecord);
// The focus as Tab or Shift+Tab puts it there (an edit field's text selected).
void AfxTabFocus(AfxWndRecord* pRecord, bool bBack);
// A push button pressed by the keyboard.
void AfxPressButton(AfxWndRecord* pRecord);
// An item appended to a combo's list.
void AfxComboAppend(AfxWndRecord* pRecord, const char* pszItem);

// Keys a dialog manager keeps to itself. Tab goes round a child page's own
// controls in template order; Enter on a push button presses it; Enter and
// Escape elsewhere are the dialog's OK and Cancel commands, a page's its
// own. False leaves the key to the control; a back end asks for a
// top-level dialog's Tab only where nothing else moves the focus.
enum class AfxDlgKey { Tab, BackTab, Enter, Escape };
bool AfxDialogKey(AfxWndRecord* pControl, AfxDlgKey key);

// The modal loop a back end runs until EndDialog ends it, and its wake-up.
struct AfxModalLoop {
  int nResult = -1;
  bool bEnded = false;
  void* pLoop = nullptr;  // the back end's loop while it runs
};
void AfxRunModalLoop(CDialog* pDlg, AfxModalLoop* pState);
void AfxWakeModalLoop(AfxModalLoop* pState);

// The object a control of a template is reached through when the program
// attaches none of its own (GetDlgItem before or without DDX_Control).
std::unique_ptr<CWnd> AfxStandIn(AfxCtl kind);

// A handler escaping a window procedure, reported as the framework does.
void AfxReportUncaught(CException* e, LRESULT lResult);

// The one dispatch of a message to a window: a handler's exception never
// reaches the system or Qt. The back end's message context is left (leave())
// before the report, whose box runs a loop of its own.
template <class Leave>
LRESULT AfxGuardedWindowProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, Leave leave) {
  const LRESULT lFailed = nMsg == WM_COMMAND ? TRUE : 0;
  CException* pCaught = nullptr;
  try {
    const LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    leave();
    return lResult;
  } catch (CException* e) {
    pCaught = e;
  } catch (...) {
  }
  leave();
  AfxReportUncaught(pCaught, lFailed);
  return lFailed;
}

// Data exchange gives up: the focus is already where the user must look.
struct AfxDataExchangeFailure {};

// The back end's part of the data exchange.
// Text of a control of the dialog, and setting it.
CString AfxGetControlText(HWND hCtl);
void AfxSetControlText(HWND hCtl, const CString& text);
// The character limit of an edit field or a drop-down combo's edit field.
void AfxSetControlLimit(HWND hCtl, int nChars);
// Puts the focus on the control; an edit field gets its text selected.
void AfxFocusFailedControl(HWND hCtl, BOOL bSelectText);

// A chosen path the way the layer hands it on: a typed name without
// extension takes the default one; an existing file chosen for opening is
// taken as it is.
CString AfxApplyDefaultExt(const AfxFileDialogRequest& request, const CString& strPath);
