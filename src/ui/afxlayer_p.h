// Inside the dialog layer: what its back-end-neutral sources ask of the back
// end that carries the windows. The program never includes this.
#pragma once

#include <memory>

#include "afxwin.h"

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
