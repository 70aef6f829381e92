// Dialogs on the system's dialog manager: the layer's templates become
// DLGTEMPLATEs in memory, one dialog procedure hands the messages to the
// message maps, and the controls are the system's own.
#include <algorithm>
#include <cstring>
#include <utility>

#include "afxlayer_p.h"
#include "afxwide_win.h"
#include "afxwin_win.h"

// ---------------------------------------------------------------- templates
namespace {
// Words of a DLGTEMPLATE: header, menu, class, title, font; then each item
// DWORD-aligned with its class, title and creation data.
class TemplateWriter {
 public:
  void Word(WORD w) { m_words.push_back(w); }
  // The low word goes first, as a DWORD lies in memory on Windows: 0x00010002 is written as
  // 0x0002, then 0x0001.
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const std::wstring& s) {
    for (wchar_t c : s) Word(static_cast<WORD>(c));
    Word(0);
  }
  // A word is two bytes, so an odd count would start the next DWORD off its boundary: after 13
  // words one zero is added, after 14 none. It has to run just before an item's first word.
  void Align() {
    if (m_words.size() % 2) Word(0);
  }
  std::vector<WORD> Take() { return std::move(m_words); }

 private:
  std::vector<WORD> m_words;
};

// Builds the system's template; the dialog's own style decides modal or page.
std::vector<WORD> BuildTemplate(const AfxDlgTemplate& t, bool bModal) {
  TemplateWriter w;
  // DS_SETFONT is forced on because the point size and face name are written below in every case;
  // without it the system would read them as part of the first item. WS_VISIBLE is taken off so
  // that a modal dialog stays hidden until AfxRunModalLoop shows it.
  DWORD style = (t.dwStyle | DS_SETFONT) & ~WS_VISIBLE;
  if (bModal) style |= DS_CENTER;  // the window manager's placement elsewhere
  if (!bModal && (t.dwStyle & WS_VISIBLE)) style |= WS_VISIBLE;
  w.Dword(style);
  // WS_EX_CONTROLPARENT lets the Tab key go on into a page's controls from the dialog around it.
  w.Dword(t.dwExStyle | (bModal ? 0 : WS_EX_CONTROLPARENT));
  w.Word(static_cast<WORD>(t.items.size()));
  w.Word(static_cast<WORD>(t.x));
  w.Word(static_cast<WORD>(t.y));
  w.Word(static_cast<WORD>(t.cx));
  w.Word(static_cast<WORD>(t.cy));
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(AfxWinWide(t.pszCaption));
  // The fallbacks, 8 points and MS Sans Serif, are repeated in TemplateBaseUnits. The two must
  // agree, or sizes worked out before the window exists would differ from the real ones.
  w.Word(static_cast<WORD>(t.nPointSize > 0 ? t.nPointSize : 8));
  w.Text(AfxWinWide(t.pszFont && *t.pszFont ? t.pszFont : "MS Sans Serif"));
  for (const AfxDlgItem& it : t.items) {
    w.Align();
    DWORD itemStyle = it.dwStyle | WS_CHILD;
    if (it.kind == AfxCtl::Tab) itemStyle |= WS_CLIPCHILDREN;  // the pages inside it paint themselves
    w.Dword(itemStyle);
    w.Dword(it.dwExStyle);
    w.Word(static_cast<WORD>(it.x));
    w.Word(static_cast<WORD>(it.y));
    w.Word(static_cast<WORD>(it.cx));
    w.Word(static_cast<WORD>(it.cy));
    w.Word(static_cast<WORD>(it.nID));
    // 0xFFFF announces that the next word is the number of a system class; the common controls
    // have no such number and go by name. A new kind of control needs a case here, since an item
    // without its class would shift what the system reads next.
    switch (it.kind) {
      case AfxCtl::Button:
        w.Word(0xFFFF), w.Word(0x0080);
        break;
      case AfxCtl::Edit:
        w.Word(0xFFFF), w.Word(0x0081);
        break;
      case AfxCtl::Static:
        w.Word(0xFFFF), w.Word(0x0082);
        break;
      case AfxCtl::ComboBox:
        w.Word(0xFFFF), w.Word(0x0085);
        break;
      case AfxCtl::Progress:
        w.Text(PROGRESS_CLASSW);
        break;
      case AfxCtl::Tab:
        w.Text(WC_TABCONTROLW);
        break;
      case AfxCtl::ListView:
        w.Text(WC_LISTVIEWW);
        break;
      case AfxCtl::TreeView:
        w.Text(WC_TREEVIEWW);
        break;
    }
    const DWORD type = it.dwStyle & SS_TYPEMASK;
    if (it.kind == AfxCtl::Static && (type == SS_ICON || type == SS_BITMAP) && it.pszText &&
        it.pszText[0] == '#') {
      // An image of the program's resources, by number.
      w.Word(0xFFFF);
      // "#102" is written as 0xFFFF, 102: the text after the sign is read as a decimal number.
      w.Word(static_cast<WORD>(std::strtoul(it.pszText + 1, nullptr, 10)));
    } else {
      w.Text(AfxWinWide(it.pszText));
    }
    w.Word(0);  // no creation data
  }
  return w.Take();
}

// Mouse, cursor and paint messages of a control reach its message map; the
// handler's Default() runs the control's own procedure.
bool Routed(UINT nMsg) {
  return nMsg == WM_LBUTTONDOWN || nMsg == WM_MOUSEMOVE || nMsg == WM_SETCURSOR || nMsg == WM_PAINT;
}

// AttachControls puts this procedure on each control. A message goes to the control's object only
// if Routed names it and the object's map has an entry for it; the rest go straight to the
// procedure the control had before.
LRESULT CALLBACK ControlProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  AfxWinRecord* r = AfxWinRecord::Find(h);
  if (!r) return ::DefWindowProcW(h, nMsg, wParam, lParam);
  // Copied out because the WM_NCDESTROY branch deletes the record and still needs the procedure
  // for its last call.
  const WNDPROC pfnSuper = r->pfnSuper;
  if (nMsg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
    // WM_NCDESTROY is the last message a window gets. Deleting the record at WM_DESTROY would be
    // too early, as messages still arrive after it.
    delete r;
    return ::CallWindowProcW(pfnSuper, h, nMsg, wParam, lParam);
  }
  if (r->pWnd && Routed(nMsg) && r->pWnd->FindMessageEntry(nMsg))
    return AfxWinCallWndProc(r->pWnd, h, nMsg, wParam, lParam, pfnSuper, nullptr);
  return ::CallWindowProcW(pfnSuper, h, nMsg, wParam, lParam);
}

// A combo's item tips: a tool tip over its open list that names the item
// under the mouse.
LRESULT CALLBACK ComboListProc(HWND hList, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The open list is a window of its own that AttachTips does not register, so the combo's record
  // and the list's former procedure travel on it as window properties.
  auto* r = reinterpret_cast<AfxWinRecord*>(::GetPropW(hList, L"AfxCombo"));
  const auto pfnSuper = reinterpret_cast<WNDPROC>(::GetPropW(hList, L"AfxComboSuper"));
  if (nMsg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
    ::RemovePropW(hList, L"AfxCombo");
    ::RemovePropW(hList, L"AfxComboSuper");
    return ::CallWindowProcW(pfnSuper, hList, nMsg, wParam, lParam);
  }
  if (nMsg == WM_MOUSEMOVE && r && r->hTip) {
    const LRESULT hit = ::SendMessageW(hList, LB_ITEMFROMPOINT, 0, lParam);
    // A non-zero high word means that the point is outside the list's client area, which counts as
    // no item.
    const int item = HIWORD(hit) ? -1 : LOWORD(hit);
    // Mouse moves come in quick succession, so the tip is touched only when the item under the
    // mouse changes.
    if (item != r->nTipItem) {
      r->nTipItem = item;
      // There may be fewer tips than items: with 3 tips, item 5 gets an empty string, and
      // TTM_ACTIVATE below then switches the tip off.
      const std::wstring tip = item >= 0 && item < static_cast<int>(r->tips.size())
                                   ? AfxWide(r->tips[static_cast<size_t>(item)])
                                   : std::wstring();
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.hwnd = hList;
      ti.uId = 1;
      ti.lpszText = const_cast<wchar_t*>(tip.c_str());
      ::SendMessageW(r->hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
      ::SendMessageW(r->hTip, TTM_ACTIVATE, !tip.empty(), 0);
    }
  }
  return ::CallWindowProcW(pfnSuper, hList, nMsg, wParam, lParam);
}

// Makes the tool tip when SetItemTip first needs it; later calls find hTip set and leave.
// ComboListProc goes on the open list and not on the combo, because the items under the mouse are
// the list's. The tool's window and uId have to match those ComboListProc uses to change its text.
void AttachTips(AfxWinRecord* r) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!::GetComboBoxInfo(r->hWnd, &info) || !info.hwndList || r->hTip) return;
  r->hTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, r->hWnd, nullptr,
                              AfxWinInstance(), nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = info.hwndList;
  ti.uId = 1;
  ti.lpszText = const_cast<wchar_t*>(L"");
  ::GetClientRect(info.hwndList, &ti.rect);
  // The list's size may change after this, so the tool covers far more than the present one and
  // needs no update.
  ti.rect.right = ti.rect.bottom = 0x7FFF;
  ::SendMessageW(r->hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  ::SetPropW(info.hwndList, L"AfxCombo", r);
  r->hTipList = info.hwndList;
  ::SetPropW(info.hwndList, L"AfxComboSuper",
             reinterpret_cast<HANDLE>(::SetWindowLongPtrW(info.hwndList, GWLP_WNDPROC,
                                                          reinterpret_cast<LONG_PTR>(&ComboListProc))));
}

// A label one line high keeps to one line, as it was laid out to, and grows
// to its text rather than clip it where this system's font is wider than
// the one the templates were measured with (as on the other back end).
void KeepToOneLine(HWND h) {
  ::SetWindowLongW(h, GWL_STYLE, (::GetWindowLongW(h, GWL_STYLE) & ~SS_TYPEMASK) | SS_LEFTNOWORDWRAP);
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  while (!text.empty() && text.back() == L' ') text.pop_back();
  HDC hdc = ::GetDC(h);
  HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(::SendMessageW(h, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(hdc, old);
  ::ReleaseDC(h, hdc);
  RECT rc{};
  ::GetClientRect(h, &rc);
  // Only a label that is too narrow is touched: text 85 pixels wide in a label of 80 makes it 86
  // wide, with its height kept.
  if (size.cx > rc.right)
    ::SetWindowPos(h, nullptr, 0, 0, size.cx + 1, rc.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog manager maps a control's size apart from its position, so one
// that ends at the template's edge could end a pixel past the client area;
// mapped by its edges it ends where the other back end puts it.
void PlaceByEdges(HWND hDlg, HWND hCtl, const AfxDlgItem& it) {
  // Both edges are mapped, then subtracted. With 4 units to 6 pixels and halves rounded up, x 5
  // and cx 5 give edges 8 and 15, so a width of 7; the size mapped alone would be 8 and end at 16.
  RECT want{it.x, it.y, it.x + it.cx, it.y + it.cy};
  ::MapDialogRect(hDlg, &want);
  RECT now{};
  ::GetWindowRect(hCtl, &now);
  ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&now), 2);
  // An image static takes its image's size.
  const DWORD type = it.dwStyle & SS_TYPEMASK;
  if (it.kind == AfxCtl::Static && (type == SS_ICON || type == SS_BITMAP)) return;
  // A combo's window is its closed field; the template's height is its open list's.
  if (it.kind == AfxCtl::ComboBox) want.bottom = want.top + (now.bottom - now.top);
  if (std::memcmp(&want, &now, sizeof want) == 0) return;
  ::SetWindowPos(hCtl, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The records of a dialog's controls, in template order: the dialog manager
// makes the children in that order, each below the one before.
void AttachControls(AfxWinRecord* pDlg, const AfxDlgTemplate& t) {
  HWND child = ::GetWindow(pDlg->hWnd, GW_CHILD);
  for (const AfxDlgItem& it : t.items) {
    if (!child) break;
    auto* r = new AfxWinRecord;
    // Registered before ControlProc is put on the window, because that procedure looks the record
    // up and treats a window without one as a plain window.
    r->Register(child);
    r->pOwner = pDlg;
    r->kind = it.kind;
    r->nID = it.nID;
    // Points into the template, so the template has to outlive the record.
    r->pItem = &it;
    r->pDefaultWnd = AfxStandIn(it.kind);
    r->pWnd = r->pDefaultWnd.get();
    r->pWnd->m_hWnd = child;
    r->pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    pDlg->controls.push_back(r);
    // Placing comes before KeepToOneLine; the other way round, a label widened to its text would
    // be set back to its template width.
    PlaceByEdges(pDlg->hWnd, child, it);
    // Eight vertical units are one line of the dialog's font, so a height under 16 has no room for
    // a second line. Centred, right-aligned and image statics are left alone.
    if (it.kind == AfxCtl::Static && (it.dwStyle & SS_TYPEMASK) == SS_LEFT && it.cy < 16)
      KeepToOneLine(child);
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
}

// The link label's font: a static ignores a font chosen while it asks for its
// colours, so it gets the font as its own.
void ApplyChosenFont(HWND hCtl, const CDC& dc) {
  CFont* pFont = dc.GetCurrentFont();
  if (!pFont || !pFont->m_hObject) return;
  // A new font repaints the label, which asks for its colours again and leads back here. This
  // comparison ends the cycle, since by then the font matches.
  if (reinterpret_cast<HGDIOBJ>(::SendMessageW(hCtl, WM_GETFONT, 0, 0)) == pFont->m_hObject) return;
  ::SendMessageW(hCtl, WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), FALSE);
  ::InvalidateRect(hCtl, nullptr, TRUE);
}

INT_PTR ReflectCtlColor(HDC hDC, HWND hCtl);

// The menu bar from its table. The window grows by it, so the client area
// and the controls in it stay as the template lays them out.
void AttachMenuBar(HWND h, std::span<const AfxMenuEntry> entries) {
  // The entries form a flat list: text with ID 0 opens a drop-down, the entries after it fill it,
  // and null text is a separator. File/0, Open/101, null, Exit/102, Help/0 gives File with three
  // entries and an empty Help. Entries before the first heading are passed over.
  HMENU bar = ::CreateMenu();
  HMENU menu = nullptr;
  std::wstring heading;
  const auto close = [&] {
    if (menu) ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), heading.c_str());
  };
  for (const AfxMenuEntry& e : entries) {
    if (e.pszText && e.nID == 0) {
      close();
      menu = ::CreatePopupMenu();
      heading = AfxWinWide(e.pszText);
    } else if (menu) {
      if (e.pszText)
        ::AppendMenuW(menu, MF_STRING, e.nID, AfxWinWide(e.pszText).c_str());
      else
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
  }
  // A drop-down joins the bar only when the next heading closes it, so the last one needs this
  // call.
  close();
  // The client size is read before SetMenu, because the bar takes its room from the client area.
  // Adding frame, caption and bar to that size gives the new window size; left and top turn
  // negative on the way, hence the subtractions below.
  RECT rc{};
  ::GetClientRect(h, &rc);
  ::SetMenu(h, bar);
  ::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLongW(h, GWL_STYLE)), TRUE,
                       static_cast<DWORD>(::GetWindowLongW(h, GWL_EXSTYLE)));
  ::SetWindowPos(h, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Copies entries from the layer's menu object to the real system menu. nSysMenuSynced counts those
// already copied, so a repeated call adds only the rest: with 2 copied and 3 in the list, the loop
// starts at index 2.
void SyncSystemMenu(AfxWinRecord* r) {
  if (!r->sysMenu) return;
  HMENU hMenu = ::GetSystemMenu(r->hWnd, FALSE);
  if (!hMenu) return;
  const auto& items = r->sysMenu->GetItems();
  for (size_t i = static_cast<size_t>(r->nSysMenuSynced); i < items.size(); ++i) {
    if (items[i].nFlags & MF_SEPARATOR)
      ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuW(hMenu, MF_STRING, items[i].nID, AfxWide(items[i].strText.str()).c_str());
  }
  r->nSysMenuSynced = static_cast<int>(items.size());
}

INT_PTR CALLBACK DialogProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // CreateDlgWindow hands the dialog object to the create call, and it arrives here as lParam.
  // Messages sent before this one find no record and are left to the system.
  if (nMsg == WM_INITDIALOG) {
    auto* pDlg = reinterpret_cast<CDialog*>(lParam);
    auto* r = new AfxWinRecord;
    r->Register(h);
    r->bDialog = true;
    r->nID = static_cast<int>(pDlg->GetTemplate() ? pDlg->GetTemplate()->nID : 0);
    r->pWnd = pDlg;
    pDlg->m_hWnd = h;
    if (const AfxDlgTemplate* t = pDlg->GetTemplate()) {
      // Controls and menu are attached before the program's WM_INITDIALOG handler runs, so that
      // the handler finds them ready to bind and fill.
      AttachControls(r, *t);
      if (!t->menu.empty() && !(t->dwStyle & WS_CHILD)) AttachMenuBar(h, t->menu);
    }
    const auto result = static_cast<INT_PTR>(AfxCallWndProc(pDlg, WM_INITDIALOG, wParam, 0));
    // The handler may have destroyed the dialog and its record with it, so r is used only if the
    // window still leads to it.
    if (AfxWinRecord::Find(h) == r) SyncSystemMenu(r);
    return result;
  }
  AfxWinRecord* r = AfxWinRecord::Find(h);
  if (!r) return FALSE;
  if (nMsg == WM_NCDESTROY) {
    delete r;
    return FALSE;
  }
  CWnd* pWnd = r->pWnd;
  if (!pWnd) return FALSE;
  // The system asks the dialog for a static's colours, but the control's own object decides them.
  // The answer is a brush, so it is returned directly.
  if (nMsg == WM_CTLCOLORSTATIC)
    return ReflectCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
  if (nMsg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // A notification passes only if the map has an entry for its code and sender, other messages
    // only if it has one for the message. WM_COMMAND skips this test, and bDefault tells
    // afterwards whether it was left to the system.
    if (!hdr || !pWnd->FindMessageEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom))) return FALSE;
  } else if (nMsg != WM_COMMAND && !pWnd->FindMessageEntry(nMsg)) {
    return FALSE;
  }
  bool bDefault = false;
  const LRESULT lResult = AfxWinCallWndProc(pWnd, h, nMsg, wParam, lParam, nullptr, &bDefault);
  // FALSE has the dialog manager do its own processing. A dialog procedure has no former procedure
  // to call, which is why null was passed for it above.
  if (bDefault) return FALSE;
  // These few answer through the return value itself.
  if (nMsg == WM_QUERYDRAGICON) return static_cast<INT_PTR>(lResult);
  return TRUE;
}

// Wraps the system's DC in a CDC and runs the control's reflected colour handler, so what the
// handler sets acts on the DC the control paints with. FALSE, for no handler or no brush, leaves
// the colours to the system. The DC is only lent, so the CDC lets go of it at the end.
INT_PTR ReflectCtlColor(HDC hDC, HWND hCtl) {
  AfxWinRecord* c = AfxWinRecord::Find(hCtl);
  if (!c || !c->pWnd || !c->pWnd->FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR)) return FALSE;
  CDC dc;
  dc.m_hDC = hDC;
  // Set before the handler runs, so black is the default and a colour the handler chooses wins.
  dc.SetTextColor(RGB(0, 0, 0));
  const auto hbr = reinterpret_cast<HBRUSH>(
      AfxCallWndProc(c->pWnd, WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), CTLCOLOR_STATIC));
  ApplyChosenFont(hCtl, dc);
  dc.m_hDC = nullptr;
  if (!hbr) return FALSE;  // the control paints as usual
  // No brush: the dialog's own background shows through, as on the other back end.
  if (hbr == ::GetStockObject(NULL_BRUSH))
    return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(hbr);
}

// Base units of a template's font, for a dialog that has no window yet.
void TemplateBaseUnits(const AfxDlgTemplate& t, int* pcx, int* pcy) {
  HDC hdc = ::GetDC(nullptr);
  // A negative height asks for the height of the characters, not of the whole line. 8 points at 96
  // dots per inch give 8 * 96 / 72 = 10.67, so -11.
  const int height = -::MulDiv(t.nPointSize > 0 ? t.nPointSize : 8, ::GetDeviceCaps(hdc, LOGPIXELSY), 72);
  HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                             AfxWinWide(t.pszFont && *t.pszFont ? t.pszFont : "MS Sans Serif").c_str());
  HGDIOBJ old = ::SelectObject(hdc, font);
  // The base width is the rounded average of 52 letters: a total of 312 pixels gives 312 / 26 =
  // 12, then (12 + 1) / 2 = 6. The base height is the font's full height.
  SIZE size{};
  TEXTMETRICW tm{};
  ::GetTextExtentPoint32W(hdc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
  ::GetTextMetricsW(hdc, &tm);
  ::SelectObject(hdc, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, hdc);
  *pcx = (size.cx / 26 + 1) / 2;
  *pcy = tm.tmHeight;
}
}  // namespace

// ---------------------------------------------------------------- CDialog

CRect CDialog::MapDialogRect(const CRect& rc) const {
  // A window converts by its own font; without one the template's font is measured instead. With
  // neither, the rectangle comes back unchanged.
  RECT r{rc.left, rc.top, rc.right, rc.bottom};
  if (m_hWnd) {
    ::MapDialogRect(m_hWnd, &r);
  } else if (const AfxDlgTemplate* t = GetTemplate()) {
    int cx = 0, cy = 0;
    TemplateBaseUnits(*t, &cx, &cy);
    // Four horizontal units make one base width and eight vertical units one base height. With
    // base units of 6 by 13, (7, 7, 107, 57) becomes (11, 11, 161, 93).
    r = {::MulDiv(rc.left, cx, 4), ::MulDiv(rc.top, cy, 8), ::MulDiv(rc.right, cx, 4),
         ::MulDiv(rc.bottom, cy, 8)};
  }
  return CRect(r.left, r.top, r.right, r.bottom);
}

BOOL CDialog::CreateDlgWindow(const AfxDlgTemplate* t, CWnd* pParentWnd, BOOL bModal) {
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  if (bModal) {
    if (!parent) parent = AfxWinActiveWindow();
    // An owner has to be a top-level window, so a page or control passed as the parent is replaced
    // by the window around it.
    if (parent) parent = ::GetAncestor(parent, GA_ROOT);
    // A window of its own on the task bar, or one that belongs to its owner.
    if (t->dwExStyle & WS_EX_APPWINDOW) parent = nullptr;
  } else if (!(t->dwStyle & WS_CHILD)) {
    // A modeless window of its own: its owner is the top-level window, so it
    // stays above it, hides when it is minimised and goes when it is destroyed.
    if (!parent)
      if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd) parent = pApp->m_pMainWnd->m_hWnd;
    if (parent) parent = ::GetAncestor(parent, GA_ROOT);
  }
  const std::vector<WORD> words = BuildTemplate(*t, bModal);
  // The create call sends WM_INITDIALOG before it returns, so the template is stored first. One
  // already set on the object is kept.
  m_pTemplate = m_pTemplate ? m_pTemplate : t;
  HWND h = ::CreateDialogIndirectParamW(AfxWinInstance(), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                        parent, &DialogProc, reinterpret_cast<LPARAM>(this));
  return h && m_hWnd == h;
}

void AfxRunModalLoop(CDialog* pDlg, AfxModalLoop* pState) {
  HWND h = pDlg->m_hWnd;
  // Every other window of the program waits, as the other back end's
  // application-modal dialogs make them.
  std::vector<HWND> disabled;
  std::pair<HWND, std::vector<HWND>*> walk{h, &disabled};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL {
        auto* list = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(p);
        // Only windows that were visible and enabled are noted for enabling again. When one modal
        // dialog opens over another, the main window is already disabled, so the inner loop does
        // not list it and cannot enable it too early.
        if (w != list->first && ::IsWindowVisible(w) && ::IsWindowEnabled(w)) {
          ::EnableWindow(w, FALSE);
          list->second->push_back(w);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  ::ShowWindow(h, SW_SHOW);
  ::SetForegroundWindow(h);
  MSG msg;
  // The handle is tested as well as the flag, so the loop also stops once the object no longer
  // holds this window.
  while (!pState->bEnded && pDlg->m_hWnd == h) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // WM_QUIT is posted again, so enclosing loops end too, one after another. The break still
    // leads to the line that enables the other windows.
    if (got <= 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    AfxWinPumpMessage(msg);
  }
  for (HWND w : disabled) ::EnableWindow(w, TRUE);
}

// With a null window the message goes to the calling thread's own queue. It only makes GetMessageW
// return so that the loop tests bEnded again, so call this on the loop's thread.
void AfxWakeModalLoop(AfxModalLoop*) { ::PostMessageW(nullptr, WM_NULL, 0, 0); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- data exchange
void AfxFocusFailedControl(HWND h, BOOL bSelectText) {
  if (!h) return;
  ::SetFocus(h);
  if (!bSelectText) return;
  AfxWinRecord* r = AfxWinRecord::Find(h);
  // The range 0 to -1 selects the whole text. Controls of other kinds only get the focus.
  if (r && r->kind == AfxCtl::Edit)
    ::SendMessageW(h, EM_SETSEL, 0, -1);
  else if (r && r->kind == AfxCtl::ComboBox)
    ::SendMessageW(h, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

CString AfxGetControlText(HWND h) { return AfxWinText(h); }

void AfxSetControlText(HWND h, const CString& text) {
  AfxWinRecord* r = AfxWinRecord::Find(h);
  const LONG style = ::GetWindowLongW(h, GWL_STYLE);
  std::wstring wide = AfxWinWide(text);
  // The upper-case styles hold for text the program sets too.
  if (r && ((r->kind == AfxCtl::Edit && (style & ES_UPPERCASE)) ||
            (r->kind == AfxCtl::ComboBox && (style & CBS_UPPERCASE)))) {
    if (!wide.empty()) ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  }
  ::SetWindowTextW(h, wide.c_str());
}

void AfxSetControlLimit(HWND h, int nChars) {
  AfxWinRecord* r = AfxWinRecord::Find(h);
  if (!r) return;
  r->nLimit = nChars;
  // The system's limit stops typing only; text set by the program is never cut.
  ::SendMessageW(h, r->kind == AfxCtl::ComboBox ? CB_LIMITTEXT : EM_LIMITTEXT, static_cast<WPARAM>(nChars),
                 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An exchange can run many times for one dialog; an object that is already bound is left as it
  // is.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  AfxWinRecord* r = AfxWinRecord::Find(h);
  // The stand-in gives the window up to the program's object.
  if (r->pWnd) r->pWnd->m_hWnd = nullptr;
  r->pWnd = nullptr;
  rControl.SubclassWindow(h);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // With nothing selected the index is CB_ERR, -1, and putting -1 back clears the selection.
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Only two states pass in either direction: an indeterminate box reads as unchecked, and a value
  // other than BST_CHECKED clears the box.
  if (pDX->m_bSaveAndValidate)
    value = ::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  else
    ::SendMessageW(h, BM_SETCHECK, value == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------- controls
int CButton::GetCheck() const {
  return m_hWnd && ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck) {
  if (m_hWnd) ::SendMessageW(m_hWnd, BM_SETCHECK, nCheck == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CEdit::LimitText(int nChars) { AfxSetControlLimit(m_hWnd, nChars); }

int CEdit::GetLimitText() const {
  AfxWinRecord* r = m_hWnd ? AfxWinRecord::Find(m_hWnd) : nullptr;
  // This is the limit set through the layer, or 0 if none was; the control itself is not asked.
  return r ? r->nLimit : 0;
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  if (!m_hWnd) return;
  ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
  if (!bNoScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}

namespace {
// Answers 0 when there is no window. Where 0 would be a valid index, the callers test m_hWnd
// themselves and return CB_ERR or -1.
LRESULT Send(HWND h, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return h ? ::SendMessageW(h, nMsg, wParam, lParam) : 0;
}
}  // namespace

int CComboBox::GetCount() const { return static_cast<int>(Send(m_hWnd, CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return m_hWnd ? static_cast<int>(Send(m_hWnd, CB_GETCURSEL)) : CB_ERR; }
int CComboBox::SetCurSel(int nSelect) {
  return m_hWnd ? static_cast<int>(Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(nSelect))) : CB_ERR;
}

int CComboBox::AddString(LPCTSTR lpszString) {
  if (!m_hWnd) return CB_ERR;
  return static_cast<int>(
      Send(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AfxWinWide(lpszString).c_str())));
}

int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
  if (!m_hWnd) return CB_ERR;
  return static_cast<int>(Send(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                               reinterpret_cast<LPARAM>(AfxWinWide(lpszString).c_str())));
}

void CComboBox::ResetContent() { Send(m_hWnd, CB_RESETCONTENT); }

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  rString.Empty();
  const LRESULT n = Send(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex));
  if (!m_hWnd || n < 0) return;
  // One more than the reported length, for the ending NUL. The resize below goes by what was
  // really copied, and a failed copy leaves an empty string.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got =
      Send(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  rString = CString(AfxUtf8(text));
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
  if (!m_hWnd) return CB_ERR;
  return static_cast<int>(Send(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                               reinterpret_cast<LPARAM>(AfxWinWide(lpszFind).c_str())));
}

void CComboBox::SetItemTip(int nIndex, LPCTSTR lpszTip) {
  AfxWinRecord* r = m_hWnd ? AfxWinRecord::Find(m_hWnd) : nullptr;
  if (!r || nIndex < 0 || nIndex >= GetCount()) return;
  if (r->tips.size() < static_cast<size_t>(GetCount())) r->tips.resize(static_cast<size_t>(GetCount()));
  r->tips[static_cast<size_t>(nIndex)] = lpszTip ? lpszTip : "";
  // Makes the next mouse move over an item renew the tip, even on the item it showed last.
  r->nTipItem = -1;
  AttachTips(r);
}

CString CComboBox::GetItemTip(int nIndex) const {
  AfxWinRecord* r = m_hWnd ? AfxWinRecord::Find(m_hWnd) : nullptr;
  // Items added after the last SetItemTip can lie past the end of the tips.
  if (!r || nIndex < 0 || static_cast<size_t>(nIndex) >= r->tips.size()) return CString();
  return CString(r->tips[static_cast<size_t>(nIndex)]);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
  Send(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  PBRANGE range{};
  Send(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}

int CProgressCtrl::SetPos(int nPos) {
  if (!m_hWnd) return 0;
  const int old = static_cast<int>(Send(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos)));
  // The serial commands block the message loop; paint now.
  ::UpdateWindow(m_hWnd);
  return old;
}

int CProgressCtrl::GetPos() const { return static_cast<int>(Send(m_hWnd, PBM_GETPOS)); }

int CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  if (!m_hWnd) return -1;
  std::wstring text = AfxWinWide(lpszItem);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  return static_cast<int>(
      Send(m_hWnd, TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CTabCtrl::DeleteItem(int nItem) {
  return static_cast<BOOL>(Send(m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(Send(m_hWnd, TCM_DELETEALLITEMS)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(Send(m_hWnd, TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return m_hWnd ? static_cast<int>(Send(m_hWnd, TCM_GETCURSEL)) : -1; }

int CTabCtrl::SetCurSel(int nItem) {
  if (!m_hWnd || nItem < 0 || nItem >= GetItemCount()) return -1;
  // The answer is the tab selected before, not the new one. The control sends no TCN_SELCHANGE for
  // a change made this way, so the caller has to switch pages itself.
  return static_cast<int>(Send(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}

BOOL CTabCtrl::GetItemRect(int nItem, CRect* lpRect) const {
  RECT rc{};
  if (!Send(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&rc))) return FALSE;
  *lpRect = CRect(rc.left, rc.top, rc.right, rc.bottom);
  return TRUE;
}

// ---------------------------------------------------------------- lists and trees
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth) {
  if (!m_hWnd) return -1;
  std::wstring heading = AfxWinWide(lpszColumnHeading);
  LVCOLUMNW col{};
  // A negative width asks for a fit to the content or heading. It is kept out of the insert, and
  // the column is sized below once it has an index.
  col.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (nWidth >= 0 ? LVCF_WIDTH : 0);
  col.fmt = nFormat;
  col.cx = nWidth;
  col.pszText = heading.data();
  col.iSubItem = nCol;
  const int index = static_cast<int>(
      Send(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&col)));
  if (index >= 0 && nWidth < 0)
    Send(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), LVSCW_AUTOSIZE_USEHEADER);
  return index;
}

int CListCtrl::GetColumnCount() const {
  HWND header = reinterpret_cast<HWND>(Send(m_hWnd, LVM_GETHEADER));
  return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  if (!m_hWnd) return -1;
  std::wstring text = AfxWinWide(lpszItem);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.pszText = text.data();
  return static_cast<int>(Send(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  // A list that reports no columns still has its item text, so counting at least one lets column 0
  // through.
  if (!m_hWnd || nItem < 0 || nItem >= GetItemCount() || nSubItem < 0 ||
      nSubItem >= std::max(GetColumnCount(), 1))
    return FALSE;
  std::wstring text = AfxWinWide(lpszText);
  LVITEMW item{};
  item.iSubItem = nSubItem;
  item.pszText = text.data();
  return static_cast<BOOL>(
      Send(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  if (!m_hWnd || nItem < 0 || nSubItem < 0) return CString();
  // The control copies as much as fits and says how much that was.
  for (size_t size = 256;; size *= 4) {
    std::wstring text(size, L'\0');
    LVITEMW item{};
    item.iSubItem = nSubItem;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(size);
    const auto n = static_cast<size_t>(
        Send(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
    // A full buffer may hold a cut text: with room for 256, a count of 255 may be all or just what
    // fitted, so the loop tries 1024, then 4096, up to 1048576, where it takes what it has.
    if (n + 1 < size || size >= (1u << 20)) {
      text.resize(std::min(n, size));
      return CString(AfxUtf8(text));
    }
  }
}

int CListCtrl::GetItemCount() const { return static_cast<int>(Send(m_hWnd, LVM_GETITEMCOUNT)); }
BOOL CListCtrl::DeleteItem(int nItem) {
  return static_cast<BOOL>(Send(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CListCtrl::DeleteAllItems() { return m_hWnd && Send(m_hWnd, LVM_DELETEALLITEMS); }

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  // The zero mask replaces the whole set of extended styles, so bits missing from dwNewStyle are
  // switched off.
  return static_cast<DWORD>(Send(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}

namespace {
bool IsRow(const CListCtrl& list, int nItem) { return nItem >= 0 && nItem < list.GetItemCount(); }
}  // namespace

// The check box is the row's state image: 1 empty, 2 checked.
BOOL CListCtrl::GetCheck(int nItem) const {
  if (!IsRow(*this, nItem)) return FALSE;
  const auto state =
      static_cast<UINT>(Send(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), LVIS_STATEIMAGEMASK));
  // The state image's index sits in bits 12 to 15: 2 gives 0x2000, the checked box, and 1 gives
  // 0x1000, the empty one.
  return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  return IsRow(*this, nItem) &&
         SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  if (!m_hWnd) return -1;
  return static_cast<int>(Send(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
}

// One row only: the system's -1 for every row is not the layer's, as on the
// other back end.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nStateMask) {
  if (!IsRow(*this, nItem)) return FALSE;
  LVITEMW item{};
  item.state = nState;
  item.stateMask = nStateMask;
  return static_cast<BOOL>(
      Send(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  if (!m_hWnd || nCol < 0 || nCol >= GetColumnCount()) return FALSE;
  return static_cast<BOOL>(Send(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
  if (!m_hWnd || nCol < 0 || nCol >= GetColumnCount()) return 0;
  return static_cast<int>(Send(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

int CListCtrl::GetCountPerPage() const {
  return m_hWnd ? static_cast<int>(Send(m_hWnd, LVM_GETCOUNTPERPAGE)) : 0;
}

// The client area leaves the scroll bars out.
int CListCtrl::GetViewWidth() const {
  if (!m_hWnd) return 0;
  CRect rc;
  GetClientRect(&rc);
  return rc.Width();
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  if (!m_hWnd) return nullptr;
  std::wstring text = AfxWinWide(lpszItem);
  TVINSERTSTRUCTW ins{};
  ins.hParent = hParent;
  ins.hInsertAfter = hInsertAfter;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = text.data();
  return reinterpret_cast<HTREEITEM>(Send(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

BOOL CTreeCtrl::DeleteAllItems() {
  return m_hWnd && Send(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  if (!m_hWnd || !hItem) return FALSE;
  Send(m_hWnd, TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem));
  // TRUE says only that an item was asked to expand or collapse; the control's own answer is
  // dropped.
  return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  if (!m_hWnd || !hItem) return CString();
  std::wstring text(1024, L'\0');
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  if (!Send(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return CString();
  // The control may point pszText at its own text instead of filling the buffer, so length and
  // result are taken from wherever it points. Text in the buffer is cut at 1023 characters.
  text.resize(::lstrlenW(item.pszText == text.data() ? text.c_str() : item.pszText));
  return CString(AfxUtf8(item.pszText == text.data() ? text : std::wstring(item.pszText)));
}

namespace {
HTREEITEM Next(HWND h, UINT nCode, HTREEITEM hItem) {
  return h ? reinterpret_cast<HTREEITEM>(
                 ::SendMessageW(h, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)))
           : nullptr;
}
}  // namespace

HTREEITEM CTreeCtrl::GetRootItem() const { return Next(m_hWnd, TVGN_ROOT, nullptr); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
  // A null item gives null, so a walk can pass one result to the next call without a test in
  // between.
  return hItem ? Next(m_hWnd, TVGN_CHILD, hItem) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
  return hItem ? Next(m_hWnd, TVGN_NEXT, hItem) : nullptr;
}
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(Send(m_hWnd, TVM_GETCOUNT)); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
  // A null item is refused, so this call cannot be used to clear the selection.
  return m_hWnd && hItem &&
         ::SendMessageW(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
}
HTREEITEM CTreeCtrl::GetSelectedItem() const { return Next(m_hWnd, TVGN_CARET, nullptr); }
