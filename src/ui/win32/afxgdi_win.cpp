// Painting on GDI, and the program's icons and cursors from its resources.
#include <cstring>
#include <utility>

#include "afxwide_win.h"
#include "afxwin_win.h"

// ---------------------------------------------------------------- GDI objects
CGdiObject::~CGdiObject() { DeleteObject(); }

// Returns FALSE once the handle is gone, so the destructor can follow an explicit delete or a
// Detach() without deleting anything twice.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return TRUE;
}

// Ownership passes to the caller: the null left behind keeps the destructor from deleting the
// handle.
HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

// Answers for fonts alone. Any other object gives a size different from LOGFONTW and ends in 0,
// and so does a buffer smaller than the narrow LOGFONT.
int CGdiObject::GetObject(int nCount, void* pObject) const {
  LOGFONTW lfw{};
  if (!m_hObject || !pObject || nCount < static_cast<int>(sizeof(LOGFONT))) return 0;
  if (::GetObjectW(m_hObject, sizeof lfw, &lfw) != sizeof lfw) return 0;
  LOGFONT lf{};
  std::memcpy(&lf, &lfw, offsetof(LOGFONTW, lfFaceName));
  const std::string face = AfxUtf8(lfw.lfFaceName);
  std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
  std::memcpy(pObject, &lf, sizeof lf);
  return sizeof lf;
}

// Refuses while a font is already held, since overwriting the handle would leak it; call
// DeleteObject() first to make another.
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (!lpLogFont || m_hObject) return FALSE;
  LOGFONTW lfw{};
  std::memcpy(&lfw, lpLogFont, offsetof(LOGFONT, lfFaceName));
  // One byte longer than the field, so a name that fills it without a terminator still ends in a
  // zero.
  char face[sizeof lpLogFont->lfFaceName + 1] = {};
  std::memcpy(face, lpLogFont->lfFaceName, sizeof lpLogFont->lfFaceName);
  const std::wstring wide = AfxWide(face);
  wcsncpy(lfw.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
  m_hObject = ::CreateFontIndirectW(&lfw);
  return m_hObject != nullptr;
}

// ---------------------------------------------------------------- device contexts
struct CDC::Impl {
  HWND hWnd = nullptr;
  PAINTSTRUCT ps{};
};

CDC::CDC() = default;
CDC::~CDC() = default;

// Returns the wrapper selected before, not the system's handle. A null or empty font is only
// remembered; the real context keeps the font it has.
CFont* CDC::SelectObject(CFont* pFont) {
  CFont* old = std::exchange(m_pFont, pFont);
  if (m_hDC && pFont && pFont->m_hObject) ::SelectObject(static_cast<HDC>(m_hDC), pFont->m_hObject);
  return old;
}

// The colour is kept even without a real context, so the call still returns the previous one.
COLORREF CDC::SetTextColor(COLORREF crColor) {
  if (m_hDC) ::SetTextColor(static_cast<HDC>(m_hDC), crColor);
  return std::exchange(m_crText, crColor);
}

int CDC::SetBkMode(int nBkMode) {
  if (m_hDC) ::SetBkMode(static_cast<HDC>(m_hDC), nBkMode);
  return std::exchange(m_nBkMode, nBkMode);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
  if (!hIcon) return FALSE;
  if (m_hDC) ::DrawIcon(static_cast<HDC>(m_hDC), x, y, hIcon);
  return TRUE;
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd) return;
  m_pImpl = std::make_unique<Impl>();
  m_pImpl->hWnd = pWnd->m_hWnd;
  m_hDC = ::BeginPaint(pWnd->m_hWnd, &m_pImpl->ps);
}

CPaintDC::~CPaintDC() {
  // Runs only if BeginPaint gave a context, with the same window and PAINTSTRUCT, as the system
  // requires of the pair.
  if (m_pImpl && m_hDC) ::EndPaint(m_pImpl->hWnd, &m_pImpl->ps);
}

// ---------------------------------------------------------------- icons and cursors
// The images are resources of the program (src/res/vexmora.rc), by number.
HICON CWinApp::LoadIcon(UINT nIDResource) const {
  // The zero sizes with LR_DEFAULTSIZE take the system's icon size. LR_SHARED leaves the icon with
  // the system, so callers must not destroy it.
  return static_cast<HICON>(::LoadImageW(AfxWinInstance(), MAKEINTRESOURCEW(nIDResource), IMAGE_ICON, 0, 0,
                                         LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return ::LoadCursorW(AfxWinInstance(), MAKEINTRESOURCEW(nIDResource));
}
