// The window record and what the layer does with it on every back end: the
// objects a window's messages reach, controls by number, the keyboard rules
// of a dialog, the modal run and the dialog's first steps.
#include <algorithm>
#include <utility>

#include "afxlayer_p.h"

// ---------------------------------------------------------------- records
AfxWndRecord* AfxWndRecord::FindControl(int id) const {
  // The first match in template order wins. Labels share IDC_STATIC, so looking that number up
  // finds just the first of them.
  for (AfxWndRecord* c : controls)
    if (c->nID == id) return c;
  return nullptr;
}

void AfxWndRecord::Unlink(HWND hWnd) {
  // The wrapper lets go of the font first, so that its destructor has no handle to delete.
  fontWrapper.Detach();
  // The handles are compared because an object may have moved to another window since; it then
  // keeps its new handle.
  if (pWnd && pWnd->m_hWnd == hWnd) pWnd->m_hWnd = nullptr;
  if (pDefaultWnd && pDefaultWnd->m_hWnd == hWnd) pDefaultWnd->m_hWnd = nullptr;
  if (pOwner) std::erase(pOwner->controls, this);
  // Controls can outlast the dialog's record; with no owner, AfxDialogKey leaves their Enter and
  // Escape alone instead of following a dangling pointer.
  for (AfxWndRecord* c : controls) c->pOwner = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  AfxWndRecord* r = hWnd ? AfxRecordContaining(hWnd) : nullptr;
  return r ? r->pWnd : nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  AfxWndRecord* r = hWnd ? AfxRecordOf(hWnd) : nullptr;
  // An object serves one window at a time: it must be unsubclassed before it can take another.
  if (!r || m_hWnd) return FALSE;
  // Record and handle are both set before the two hooks run, so PreSubclassWindow can already use
  // the window.
  r->pWnd = this;
  m_hWnd = hWnd;
  AfxAttached(r);
  PreSubclassWindow();
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  m_hWnd = nullptr;
  if (AfxWndRecord* r = AfxRecordOf(h)) {
    r->pWnd = r->pDefaultWnd.get();
    if (r->pWnd) r->pWnd->m_hWnd = h;
  }
  return h;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  AfxWndRecord* r = m_hWnd ? AfxRecordOf(m_hWnd) : nullptr;
  AfxWndRecord* c = r ? r->FindControl(nID) : nullptr;
  return c ? c->pWnd : nullptr;
}

int CWnd::GetDlgCtrlID() const {
  AfxWndRecord* r = m_hWnd ? AfxRecordOf(m_hWnd) : nullptr;
  return r ? r->nID : 0;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  AfxWndRecord* r = m_hWnd ? AfxRecordOf(m_hWnd) : nullptr;
  CWnd* pTarget = r && r->pWnd ? r->pWnd : this;
  return AfxCallWndProc(pTarget, message, wParam, lParam);
}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  AfxWndRecord* r = m_pDlgWnd->m_hWnd ? AfxRecordOf(m_pDlgWnd->m_hWnd) : nullptr;
  AfxWndRecord* c = r ? r->FindControl(nIDC) : nullptr;
  if (!c) {
    TRACE("Error: no data exchange control with ID %d.\n", nIDC);
    ASSERT(FALSE);
    throw AfxDataExchangeFailure{};
  }
  m_idLastControl = nIDC;
  m_bEditLastControl = FALSE;
  return AfxHandleOf(c);
}

// ---------------------------------------------------------------- keyboard
bool AfxDialogKey(AfxWndRecord* c, AfxDlgKey key) {
  if (!c || !c->pWnd) return false;
  if (key == AfxDlgKey::Tab || key == AfxDlgKey::BackTab) {
    AfxWndRecord* pPage = c->pOwner;
    // Only a child page's controls go on; a top-level dialog's Tab is left to the caller.
    if (c->bDialog || !pPage || !(AfxRecordStyle(pPage) & WS_CHILD)) return false;
    const std::vector<AfxWndRecord*>& all = pPage->controls;
    const auto it = std::find(all.begin(), all.end(), c);
    if (it == all.end()) return false;
    const bool bBack = key == AfxDlgKey::BackTab;
    const int n = static_cast<int>(all.size());
    const int from = static_cast<int>(it - all.begin());
    for (int step = 1; step <= n; ++step) {
      // Adding n before the second % keeps a backward index from going negative: with n = 5, from
      // = 0 and step = 1, -1 becomes 4. Step n comes back to the control itself.
      AfxWndRecord* next = all[static_cast<size_t>(((bBack ? from - step : from + step) % n + n) % n)];
      if ((AfxRecordStyle(next) & WS_TABSTOP) && AfxRecordReachable(next)) {
        AfxTabFocus(next, bBack);
        return true;
      }
    }
    // With no stop to go to, the key is still used up, so it doesn't reach the control.
    return true;
  }
  // The mask leaves the button's type: 0 and 1 are push buttons, while a check box (3) falls
  // through and Enter means OK.
  if (key == AfxDlgKey::Enter && c->kind == AfxCtl::Button && !c->bDialog &&
      (AfxRecordStyle(c) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
    AfxPressButton(c);
    return true;
  }
  AfxWndRecord* pDlg = c->bDialog ? c : c->pOwner;
  if (!pDlg || !pDlg->pWnd) return false;
  const int id = key == AfxDlgKey::Enter ? IDOK : IDCANCEL;
  AfxWndRecord* pButton = pDlg->FindControl(id);
  AfxCallWndProc(pDlg->pWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(pButton ? AfxHandleOf(pButton) : nullptr));
  return true;
}

// ---------------------------------------------------------------- dialogs
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {}

CDialog::CDialog(const AfxDlgTemplate* pTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_nIDTemplate(pTemplate ? pTemplate->nID : 0), m_pTemplate(pTemplate) {}

INT_PTR CDialog::DoModal() {
  const AfxDlgTemplate* t = GetTemplate();
  ASSERT(t != nullptr);
  if (!t || m_hWnd) return -1;
  AfxModalLoop state;
  // Set before the window is created, so that an EndDialog called from OnInitDialog finds it. The
  // state lives on this stack frame, so the former pointer is put back before returning. Its
  // result stays -1 when creation fails.
  AfxModalLoop* pPrev = std::exchange(m_pModal, &state);
  // OnInitDialog may already have ended it.
  if (CreateDlgWindow(t, m_pParentWnd, TRUE) && !state.bEnded) AfxRunModalLoop(this, &state);
  DestroyWindow();
  m_pModal = pPrev;
  return state.nResult;
}

void CDialog::EndDialog(int nResult) {
  if (m_pModal) {
    m_pModal->nResult = nResult;
    m_pModal->bEnded = true;
    AfxWakeModalLoop(m_pModal);
  }
  // The window is only hidden here; DoModal destroys it once its loop has returned. A modeless
  // dialog is hidden and still exists.
  if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
  if (AfxWndRecord* r = m_hWnd ? AfxRecordOf(m_hWnd) : nullptr) {
    for (AfxWndRecord* c : r->controls) {
      // The lists are filled before UpdateData below, so an index set by the data exchange finds
      // its item.
      if (c->kind != AfxCtl::ComboBox || !c->pItem) continue;
      for (const char* item : c->pItem->items) AfxComboAppend(c, item);
    }
  }
  UpdateData(FALSE);
  return TRUE;
}
