/*
 * Makes a static control act as a link. SetLink stores the address and colours, the mouse handlers
 * set the hover and visited flags and invalidate the control, and the next painting turns those
 * flags into a text colour in CtlColor. The font is built once, at the first painting, so the
 * underline choice has to be set before then.
 */
#include "HyperLinker.h"

#include "resource.h"

BOOL g_bHyperLinkCapture = FALSE;

BEGIN_MESSAGE_MAP(CHyperLinker, CStatic)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CHyperLinker::CHyperLinker()
    : m_crNormal(0), m_crVisited(0), m_crHover(0), m_bHover(FALSE), m_bVisited(FALSE), m_bUnderline(FALSE) {}

CHyperLinker::~CHyperLinker() { m_font.DeleteObject(); }

void CHyperLinker::SetLink(CString strAddress, COLORREF crNormal, COLORREF crVisited, COLORREF crHover,
                           BOOL bUnderline) {
  m_strAddress = strAddress;
  m_crNormal = crNormal;
  m_crVisited = crVisited;
  m_crHover = crHover;
  m_bUnderline = bUnderline;
}

void CHyperLinker::PreSubclassWindow() {
  // A static control gets mouse messages only with the notify style.
  SetWindowLong(GWL_STYLE, static_cast<LONG>(GetStyle() | SS_NOTIFY));
  CStatic::PreSubclassWindow();
}

// Reached by message reflection: the parent's colour request comes back to the control. A null
// return hands the request on to the parent, so other static types keep their usual look.
HBRUSH CHyperLinker::CtlColor(CDC* pDC, UINT nCtlColor) {
  ASSERT(nCtlColor == CTLCOLOR_STATIC);
  const DWORD dwStyle = GetStyle();
  if (!(dwStyle & SS_NOTIFY)) SetWindowLong(GWL_STYLE, static_cast<LONG>(dwStyle | SS_NOTIFY));
  // Only a plain text static (left, centred or right) is drawn as a link.
  if ((dwStyle & 0xFF) > SS_RIGHT) return nullptr;
  if (!m_font.GetSafeHandle()) {
    LOGFONT lf;
    GetFont()->GetObject(sizeof(lf), &lf);
    lf.lfUnderline = static_cast<BYTE>(m_bUnderline);
    m_font.CreateFontIndirect(&lf);
  }
  pDC->SelectObject(&m_font);
  // Visited is tested first, so a clicked link no longer changes colour under the mouse.
  if (m_bVisited)
    pDC->SetTextColor(m_crVisited);
  else if (m_bHover)
    pDC->SetTextColor(m_crHover);
  else
    pDC->SetTextColor(m_crNormal);
  pDC->SetBkMode(TRANSPARENT);
  // The hollow brush paints nothing, so the parent's background stays visible behind the text.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CHyperLinker::OnMouseMove(UINT nFlags, CPoint point) {
  CRect rect;
  GetClientRect(&rect);
  // The capture brings the move that leaves the control; repaint only when it changes hands.
  if (rect.PtInRect(point)) {
    m_bHover = TRUE;
    if (!g_bHyperLinkCapture) {
      SetCapture();
      g_bHyperLinkCapture = TRUE;
      Invalidate();
    }
  } else {
    m_bHover = FALSE;
    if (g_bHyperLinkCapture) {
      ReleaseCapture();
      g_bHyperLinkCapture = FALSE;
      Invalidate();
    }
  }
  CStatic::OnMouseMove(nFlags, point);
}

void CHyperLinker::OnLButtonDown(UINT nFlags, CPoint point) {
  OpenLink();
  // Set whatever OpenLink returned; nothing in this class clears it again.
  m_bVisited = TRUE;
  Invalidate();
  CStatic::OnLButtonDown(nFlags, point);
}

BOOL CHyperLinker::OpenLink() {
  CWnd* pParent = GetParent();
  const INT_PTR nResult = ShellExecute(pParent ? pParent->GetSafeHwnd() : nullptr, "open", m_strAddress,
                                       nullptr, nullptr, SW_SHOW);
  // ShellExecute reports success by a value above 32; a missing file, for example, gives 2.
  if (nResult > 32) return TRUE;
  AfxMessageBox("提供的超級鏈接或者製定的檔案無法執行", MB_OK);
  return FALSE;
}

BOOL CHyperLinker::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(AfxGetApp()->LoadCursor(IDC_HAND));
  // TRUE ends the cursor handling here; otherwise the default cursor would replace the hand.
  return TRUE;
}
