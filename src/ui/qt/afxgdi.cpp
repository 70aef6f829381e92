/*
 * Puts Qt fonts, colours, icons, cursors and painters behind MFC-style handles and device
 * contexts. Handles point to small structs that hold the Qt value and are cast back where they are
 * used. A device context keeps its font, text colour and background mode in fields even without a
 * painter, so a caller can read afterwards what a handler chose; a painter exists only in a
 * CPaintDC built during a paint event. Font objects own their handle, while icons and cursors
 * belong to caches that last as long as the process.
 */
#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPixmap>
#include <cstring>
#include <map>

#include "afxwin_p.h"

// The dynamic_cast tells fonts from other GDI objects, so a null handle or a brush yields the
// application font.
QFont AfxFontFromHandle(HFONT hFont) {
  auto* p = dynamic_cast<AfxGdiFont*>(static_cast<AfxGdiHandle*>(hFont));
  return p ? p->font : QApplication::font();
}

// Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0.
QColor AfxColorFromRef(COLORREF cr) { return QColor(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF); }

// ---------------------------------------------------------------- GDI objects
CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  delete static_cast<AfxGdiHandle*>(m_hObject);
  // Clearing the handle makes a later call, such as the destructor's, return FALSE instead of
  // deleting twice.
  m_hObject = nullptr;
  return TRUE;
}

// The caller takes over ownership; the destructor then finds nothing to delete.
HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

int CGdiObject::GetObject(int nCount, void* pObject) const {
  auto* font = dynamic_cast<AfxGdiFont*>(static_cast<AfxGdiHandle*>(m_hObject));
  if (!font || !pObject || nCount < static_cast<int>(sizeof(LOGFONT))) return 0;
  LOGFONT lf{};
  const QFontInfo info(font->font);
  // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
  // The minus sign marks a character height in LOGFONT terms.
  lf.lfHeight = -info.pixelSize();
  lf.lfWeight = font->font.weight();
  lf.lfItalic = font->font.italic();
  lf.lfUnderline = font->font.underline();
  lf.lfStrikeOut = font->font.strikeOut();
  const QByteArray face = font->font.family().toUtf8();
  std::strncpy(lf.lfFaceName, face.constData(), sizeof lf.lfFaceName - 1);
  std::memcpy(pObject, &lf, sizeof lf);
  return sizeof lf;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (!lpLogFont || m_hObject) return FALSE;
  auto* p = new AfxGdiFont;
  // The extra zero byte ends a face name that fills the whole array.
  char face[sizeof lpLogFont->lfFaceName + 1] = {};
  std::memcpy(face, lpLogFont->lfFaceName, sizeof lpLogFont->lfFaceName);
  p->font = QFont(QString::fromUtf8(face));
  // Only the magnitude counts: -13 and 13 both give 13 pixels, and 0 keeps Qt's default size.
  if (lpLogFont->lfHeight != 0) p->font.setPixelSize(std::abs(static_cast<int>(lpLogFont->lfHeight)));
  if (lpLogFont->lfWeight > 0)
    p->font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lpLogFont->lfWeight, 1, 1000)));
  p->font.setItalic(lpLogFont->lfItalic);
  p->font.setUnderline(lpLogFont->lfUnderline);
  p->font.setStrikeOut(lpLogFont->lfStrikeOut);
  m_hObject = static_cast<AfxGdiHandle*>(p);
  return TRUE;
}

HGDIOBJ GetStockObject(int nIndex) {
  // PaintStatic recognises this brush by its address, so the same object must be returned each
  // time.
  static AfxGdiHandle nullBrush;
  return nIndex == NULL_BRUSH ? &nullBrush : nullptr;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- device contexts
struct CDC::Impl {
  QPainter painter;
};

CDC::CDC() = default;
CDC::~CDC() = default;

CFont* CDC::SelectObject(CFont* pFont) {
  // The font is not owned and must outlive its selection. Null is recorded too, but leaves the
  // painter's font alone.
  CFont* old = std::exchange(m_pFont, pFont);
  if (m_pImpl && pFont) m_pImpl->painter.setFont(AfxFontFromHandle(pFont->m_hObject));
  return old;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
  if (m_pImpl) m_pImpl->painter.setPen(AfxColorFromRef(crColor));
  return std::exchange(m_crText, crColor);
}

int CDC::SetBkMode(int nBkMode) {
  if (m_pImpl)
    m_pImpl->painter.setBackgroundMode(nBkMode == TRANSPARENT ? Qt::TransparentMode : Qt::OpaqueMode);
  return std::exchange(m_nBkMode, nBkMode);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
  if (!hIcon) return FALSE;
  if (m_pImpl) m_pImpl->painter.drawPixmap(x, y, static_cast<AfxIconHandle*>(hIcon)->icon.pixmap(32, 32));
  return TRUE;
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  QWidget* w = pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->widget : nullptr;
  // Qt lets a widget be painted only inside its paint event; at other times the context just
  // records state.
  if (w && w->testAttribute(Qt::WA_WState_InPaintEvent)) {
    m_pImpl = std::make_unique<Impl>();
    m_pImpl->painter.begin(w);
    m_hDC = &m_pImpl->painter;
  }
}

CPaintDC::~CPaintDC() {
  if (m_pImpl) m_pImpl->painter.end();
}

// ---------------------------------------------------------------- icons and cursors
namespace {
HCURSOR g_hCursor = nullptr;
}  // namespace

// Images live in the resource bundle as :/res/icon<n>.png (with a 16-pixel
// icon<n>-16.png), bitmap<n>.png and cursor<n>.png (hot spot top left).
HICON CWinApp::LoadIcon(UINT nIDResource) const {
  static std::map<UINT, std::unique_ptr<AfxIconHandle>> cache;
  // A failed load leaves the slot empty, so the next call tries again. Callers must not delete the
  // handle.
  auto& slot = cache[nIDResource];
  if (!slot) {
    QIcon icon;
    icon.addFile(QString(":/res/icon%1.png").arg(nIDResource));
    icon.addFile(QString(":/res/icon%1-16.png").arg(nIDResource));
    if (icon.availableSizes().isEmpty()) return nullptr;
    slot = std::make_unique<AfxIconHandle>();
    slot->icon = icon;
  }
  return slot.get();
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  static std::map<UINT, std::unique_ptr<AfxCursorHandle>> cache;
  auto& slot = cache[nIDResource];
  if (!slot) {
    const QPixmap pm(QString(":/res/cursor%1.png").arg(nIDResource));
    if (pm.isNull()) return nullptr;
    slot = std::make_unique<AfxCursorHandle>();
    slot->cursor = QCursor(pm, 0, 0);
  }
  return slot.get();
}

HCURSOR SetCursor(HCURSOR hCursor) {
  // The cursor goes to the window whose message is being handled (the one
  // under the mouse for WM_SETCURSOR).
  HCURSOR old = std::exchange(g_hCursor, hCursor);
  // Without a current message window, or with a null cursor, the change is only remembered for
  // GetCursor.
  if (CWnd* pWnd = AfxCurrentMessageWnd(); hCursor && pWnd && pWnd->m_hWnd)
    pWnd->m_hWnd->widget->setCursor(static_cast<AfxCursorHandle*>(hCursor)->cursor);
  return old;
}

HCURSOR GetCursor() { return g_hCursor; }
