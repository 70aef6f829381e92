// The window and dialog part of the framework stand-in: windows, dialogs
// built from templates, controls, data exchange, message maps with one
// dispatcher, painting, file choosers and the shell. Only the members the
// program uses. Two back ends carry it: Qt Widgets (src/ui/qt) and,
// on Windows, the system's own windows (src/ui/win32). No type of
// either appears here; on Windows the handles, messages and styles are the
// system's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "afxbase.h"

#ifdef _WIN32
#include <commctrl.h>  // the list and tree controls' types and flags
#include <commdlg.h>   // the chooser's OFN_ flags, defined once

// The framework's own numbers that the system headers lack.
#define WM_CTLCOLOR 0x0019
#define WM_REFLECT_BASE 0xBC00
#define IDC_STATIC (-1)
#define ID_HELP 0xE146
#define SE_ERR_NOASSOC 31
#else
// ---------------------------------------------------------------- types
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;

struct AfxWindow;  // the layer's record of one window (private)
using HWND = AfxWindow*;
using HGDIOBJ = void*;
using HFONT = void*;
using HBRUSH = void*;
using HICON = void*;
using HCURSOR = void*;
using HDC = void*;

#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKEWPARAM(lo, hi)                                           \
  (static_cast<WPARAM>((static_cast<DWORD>(static_cast<WORD>(lo))) | \
                       (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(MAKEWPARAM(lo, hi)))

// ---------------------------------------------------------------- messages
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_NOTIFY 0x004E
#define WM_CTLCOLOR 0x0019
#define WM_SETCURSOR 0x0020
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON 0x0037
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_REFLECT_BASE 0xBC00

#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define EN_CHANGE 0x0300

#define CTLCOLOR_STATIC 6

#define SC_MINIMIZE 0xF020
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define MK_LBUTTON 0x0001
#define HTCLIENT 1

// ---------------------------------------------------------------- styles
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_TABSTOP 0x00010000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u

#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_CONTROL 0x0400u

#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_AUTOCHECKBOX 0x3u
#define BS_GROUPBOX 0x7u
#define BS_TYPEMASK 0xFu
#define BS_FLAT 0x8000u

#define SS_LEFT 0x0u
#define SS_CENTER 0x1u
#define SS_RIGHT 0x2u
#define SS_ICON 0x3u
#define SS_BITMAP 0xEu
#define SS_TYPEMASK 0x1Fu
#define SS_NOPREFIX 0x80u
#define SS_NOTIFY 0x100u
#define SS_CENTERIMAGE 0x200u
#define SS_SUNKEN 0x1000u

#define ES_LEFT 0x0u
#define ES_UPPERCASE 0x8u
#define ES_AUTOHSCROLL 0x80u
#define ES_READONLY 0x800u

#define CBS_DROPDOWN 0x2u
#define CBS_DROPDOWNLIST 0x3u
#define CBS_AUTOHSCROLL 0x40u
#define CBS_SORT 0x100u
#define CBS_UPPERCASE 0x2000u
#define CB_ERR (-1)

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define SW_HIDE 0
#define SW_SHOW 5

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

#define MF_STRING 0x0000u
#define MF_SEPARATOR 0x0800u

#define SM_CXICON 11
#define SM_CYICON 12

#define TRANSPARENT 1
#define OPAQUE 2
#define NULL_BRUSH 5

#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define IDC_STATIC (-1)
#define ID_HELP 0xE146
#define SE_ERR_NOASSOC 31

#endif

#ifndef _WIN32
// What a control's WM_NOTIFY says (lParam): who it is and what happened.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
// The user chose another tab of a tab strip (not the program).
#define TCN_SELCHANGE (0u - 551u)
struct AfxTreeItem;  // the layer's record of one tree item (private)
using HTREEITEM = AfxTreeItem*;
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))
#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u
#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_SHOWSELALWAYS 0x0020u
#define LVS_REPORT 0x0001u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_NOSORTHEADER 0x8000u
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVNI_SELECTED 0x0002
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#endif

#define afx_msg

// ---------------------------------------------------------------- geometry
struct CPoint {
  LONG x = 0, y = 0;
  CPoint() = default;
  CPoint(int ix, int iy) : x(ix), y(iy) {}
  friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
  LONG cx = 0, cy = 0;
  CSize() = default;
  CSize(int x, int y) : cx(x), cy(y) {}
  friend bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  CRect() = default;
  CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Right and bottom edges are outside.
  BOOL PtInRect(CPoint pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
  friend bool operator==(const CRect&, const CRect&) = default;
};

// ---------------------------------------------------------------- dialog templates
// A dialog is laid out in dialog units: x * average character width / 4
// pixels across, y * character height / 8 down, from the dialog's font.
enum class AfxCtl { Button, Static, Edit, ComboBox, Progress, Tab, ListView, TreeView };

struct AfxDlgItem {
  AfxCtl kind;
  int nID;              // IDC_STATIC for none
  const char* pszText;  // caption; "#<number>" names the image of an SS_ICON / SS_BITMAP static
  int x, y, cx, cy;     // dialog units
  DWORD dwStyle;        // WS_VISIBLE, WS_TABSTOP, WS_GROUP, BS_/SS_/ES_/CBS_ bits
  DWORD dwExStyle = 0;
  std::span<const char* const> items = {};  // list items of a combo box (initialisation data)
};

// One entry of a window's menu bar: a heading (nID 0) starts the next menu
// and the entries after it are its commands, which arrive as WM_COMMAND with
// their number as a button's click does; a null text is a separator.
struct AfxMenuEntry {
  const char* pszText;
  UINT nID;
};

struct AfxDlgTemplate {
  UINT nID;
  const char* pszCaption;
  int x, y, cx, cy;  // dialog units; cx, cy the client area
  DWORD dwStyle;
  DWORD dwExStyle;
  const char* pszFont;  // "MS Sans Serif" stands for the desktop's common sans font
  int nPointSize;
  std::span<const AfxDlgItem> items;  // template order is tab order
  // A top-level window's menu bar, above its client area: the controls keep
  // their places in it.
  std::span<const AfxMenuEntry> menu = {};
};

// The resources (src/res) answer these by an explicit switch.
const AfxDlgTemplate* AfxFindDialogTemplate(UINT nIDTemplate);
const char* AfxFindStringResource(UINT nID);

// ---------------------------------------------------------------- message maps
class CCmdTarget;
class CWnd;
class CDC;

using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, nullptr }                                                                          \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

#define AFX_THIS(p) static_cast<ThisClass*>(p)

#define ON_COMMAND(id, memberFxn)                                                       \
  {WM_COMMAND, 0, static_cast<UINT>(id), [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT { \
     AFX_THIS(p)->memberFxn();                                                          \
     return 0;                                                                          \
   }},
#define ON_CONTROL(code, id, memberFxn)                        \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), \
   [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {              \
     AFX_THIS(p)->memberFxn();                                 \
     return 0;                                                 \
   }},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                             \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id),      \
   [](CCmdTarget* p, WPARAM, LPARAM l) -> LRESULT {                \
     LRESULT result = 0;                                           \
     AFX_THIS(p)->memberFxn(reinterpret_cast<NMHDR*>(l), &result); \
     return result;                                                \
   }},

#define ON_WM_SYSCOMMAND()                                                 \
  {WM_SYSCOMMAND, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { \
     AFX_THIS(p)->OnSysCommand(static_cast<UINT>(w), l);                   \
     return 0;                                                             \
   }},
#define ON_WM_CLOSE()                                             \
  {WM_CLOSE, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT { \
     AFX_THIS(p)->OnClose();                                      \
     return 0;                                                    \
   }},
#define ON_WM_PAINT()                                             \
  {WM_PAINT, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT { \
     AFX_THIS(p)->OnPaint();                                      \
     return 0;                                                    \
   }},
#define ON_WM_QUERYDRAGICON()                                             \
  {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT { \
     return reinterpret_cast<LRESULT>(AFX_THIS(p)->OnQueryDragIcon());    \
   }},
#define ON_WM_LBUTTONDOWN()                                                                            \
  {WM_LBUTTONDOWN, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                            \
     AFX_THIS(p)->OnLButtonDown(static_cast<UINT>(w),                                                  \
                                CPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)))); \
     return 0;                                                                                         \
   }},
#define ON_WM_MOUSEMOVE()                                                                            \
  {WM_MOUSEMOVE, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                            \
     AFX_THIS(p)->OnMouseMove(static_cast<UINT>(w),                                                  \
                              CPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)))); \
     return 0;                                                                                       \
   }},
#define ON_WM_SETCURSOR()                                                                                \
  {WM_SETCURSOR, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                                \
     return AFX_THIS(p)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w)), LOWORD(l), HIWORD(l)); \
   }},
#define ON_WM_CTLCOLOR_REFLECT()                                                           \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { \
     return reinterpret_cast<LRESULT>(                                                     \
         AFX_THIS(p)->CtlColor(reinterpret_cast<CDC*>(w), static_cast<UINT>(l)));          \
   }},

class CCmdTarget : public CObject {
 public:
  virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
  // The handler bound to (message, code, id) in this class's map or a base's.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode = 0, UINT nID = 0) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
};

// ---------------------------------------------------------------- menus
// The system menu: Linux window managers own the real one, so its entries
// appear in the window's context menu and arrive as WM_SYSCOMMAND.
class CMenu : public CObject {
 public:
  struct Item {
    UINT nFlags;
    UINT_PTR nID;
    CString strText;
  };
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
  UINT GetMenuItemID(int nPos) const;
  const std::vector<Item>& GetItems() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

// ---------------------------------------------------------------- GDI
#ifndef _WIN32
struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
#endif

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  ~CGdiObject() override;
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();
  HGDIOBJ Detach();
  int GetObject(int nCount, void* pObject) const;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  int GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

#ifndef _WIN32
HGDIOBJ GetStockObject(int nIndex);
int GetSystemMetrics(int nIndex);
#endif

class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  CFont* SelectObject(CFont* pFont);
  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const { return m_crText; }
  int SetBkMode(int nBkMode);
  int GetBkMode() const { return m_nBkMode; }
  CFont* GetCurrentFont() const { return m_pFont; }
  BOOL DrawIcon(int x, int y, HICON hIcon);

 protected:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
  CFont* m_pFont = nullptr;
  COLORREF m_crText = 0;
  int m_nBkMode = OPAQUE;
  friend struct AfxWindow;
};

// Paints the window while it handles WM_PAINT; outside a paint it draws nothing.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
};

// ---------------------------------------------------------------- windows
class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hWnd);

  // Attaches this object to an existing window, which from then on sends
  // its messages to this object's map.
  BOOL SubclassWindow(HWND hWnd);
  HWND UnsubclassWindow();
  BOOL DestroyWindow();

  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void SetWindowText(LPCTSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void GetClientRect(CRect* lpRect) const;
  // A child's rectangle in its parent's client coordinates; a top-level
  // window's frame (title bar and border included) on the screen.
  void GetWindowRect(CRect* lpRect) const;
  // x and y place a top-level window's frame on the screen.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  LONG SetWindowLong(int nIndex, LONG dwNewLong);
  LONG GetWindowLong(int nIndex) const;

  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  CMenu* GetSystemMenu(BOOL bRevert) const;

  CWnd* SetCapture();
  static CWnd* GetCapture();

  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // The window procedure: the message map, else the default processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void PreSubclassWindow() {}

  static const CWnd wndTop;

 protected:
  // Default processing of the message being handled.
  LRESULT Default();
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon() { return nullptr; }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

  DECLARE_MESSAGE_MAP()
};

#ifndef _WIN32
BOOL ReleaseCapture();
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
#endif

// ---------------------------------------------------------------- data exchange
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Ends the exchange: the focus goes to the last control prepared (an edit
  // field has its text selected) and UpdateData returns FALSE.
  [[noreturn]] void Fail();
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// ---------------------------------------------------------------- dialogs
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
  // A dialog on a template that is not among the program's resources.
  explicit CDialog(const AfxDlgTemplate* pTemplate, CWnd* pParentWnd = nullptr);

  // Builds the window from the template now and runs it until EndDialog.
  virtual INT_PTR DoModal();
  // Modeless. A template with WS_CHILD makes a page of pParentWnd, in its
  // client coordinates; one without makes a window of its own that
  // pParentWnd's top-level window owns (it stays above it and goes with
  // it). Shown only when its template says WS_VISIBLE. Keys move the focus
  // and press buttons as in a modal dialog; Escape and the close box come
  // as IDCANCEL, which a modeless window's program answers.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(const AfxDlgTemplate* pTemplate, CWnd* pParentWnd = nullptr);
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Pixels of a distance in dialog units of this dialog's font.
  CRect MapDialogRect(const CRect& rect) const;
  const AfxDlgTemplate* GetTemplate() const;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWnd* m_pParentWnd = nullptr;

 private:
  BOOL CreateDlgWindow(const AfxDlgTemplate* pTemplate, CWnd* pParentWnd, BOOL bModal);
  UINT m_nIDTemplate = 0;
  const AfxDlgTemplate* m_pTemplate = nullptr;
  struct AfxModalLoop* m_pModal = nullptr;
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- controls
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  int GetCheck() const;
  void SetCheck(int nCheck);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  // The limit stops typing and pasting beyond nChars; text already in the
  // field is not cut.
  void LimitText(int nChars = 0);
  int GetLimitText() const;
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  int GetCount() const;
  int GetCurSel() const;
  // Selects an item (-1 none); a drop-down combo's edit field takes its text.
  int SetCurSel(int nSelect);
  int AddString(LPCTSTR lpszString);  // sorted style: inserted in order
  int InsertString(int nIndex, LPCTSTR lpszString);
  void ResetContent();
  void GetLBText(int nIndex, CString& rString) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  // An item's tool tip, shown while the list is open (an addition of ours:
  // the items of a Linux port list need saying what is behind them).
  void SetItemTip(int nIndex, LPCTSTR lpszTip);
  CString GetItemTip(int nIndex) const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  // Repaints at once, also while a handler keeps the event loop waiting.
  int SetPos(int nPos);
  int GetPos() const;
};

// A tab strip; pages are child windows that the program places in its client
// area and shows or hides itself.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  int InsertItem(int nItem, LPCTSTR lpszItem);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int nItem);
  int GetCurFocus() const;
  BOOL GetItemRect(int nItem, CRect* lpRect) const;
};

// A list of rows in columns (the report view): column headings, rows of
// texts, nothing sorted unless the program does it.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  // Columns are made before the rows that fill them.
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
  int GetColumnCount() const;
  int InsertItem(int nItem, LPCTSTR lpszItem);
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemCount() const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  // LVS_EX_CHECKBOXES puts a check box before each row's first column,
  // which the user toggles; LVS_EX_FULLROWSELECT selects whole rows.
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
  // The next row after nItem (-1: the first) in the state nFlags names
  // (LVNI_SELECTED); -1 when none is.
  int GetNextItem(int nItem, int nFlags) const;
  // LVIS_SELECTED and LVIS_FOCUSED, as nStateMask lets them change.
  BOOL SetItemState(int nItem, UINT nState, UINT nStateMask);
  // In pixels, or LVSCW_AUTOSIZE (to the texts) or LVSCW_AUTOSIZE_USEHEADER
  // (to the texts and heading; the last column fills the rest).
  BOOL SetColumnWidth(int nCol, int cx);
  int GetColumnWidth(int nCol) const;
  // How many whole rows the list shows at once; its columns' room across.
  int GetCountPerPage() const;
  int GetViewWidth() const;
};

// A tree of text items.
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  CString GetItemText(HTREEITEM hItem) const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  UINT GetCount() const;
  // Makes the item the current one and scrolls it into view.
  BOOL SelectItem(HTREEITEM hItem);
  HTREEITEM GetSelectedItem() const;
};

// ---------------------------------------------------------------- application
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;
  virtual BOOL InitInstance() { return TRUE; }
  CWnd* m_pMainWnd = nullptr;
  HICON LoadIcon(UINT nIDResource) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  BOOL Enable3dControlsStatic() { return TRUE; }
  afx_msg void OnHelp() {}
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
void AfxEnableControlContainer();

// The toolkit's widget behind a window, for the program's own toolkit windows
// that live inside it (the EDID summary); nullptr before the window exists.
// Only the Qt back end has one.
#ifndef _WIN32
class QWidget;
QWidget* AfxGetWidget(const CWnd* pWnd);
#endif

// The desktop application object behind the windows; the program's main()
// creates it first. It also registers the program's string resources.
class CAfxDesktop {
 public:
  CAfxDesktop(int& argc, char** argv);
  ~CAfxDesktop();
  CAfxDesktop(const CAfxDesktop&) = delete;
  CAfxDesktop& operator=(const CAfxDesktop&) = delete;
  // Lets queued window events run (tests; the program never needs it).
  static void ProcessEvents();
  // Whether windows can be shown at all (a display to draw on); the
  // program says what to do instead when not.
  static bool HasDisplay(int argc, char** argv);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

// The part of the screen that pWnd (or, without one, the main screen) is on
// that windows may take: the desktop's panels and task bar left out.
CRect AfxGetWorkArea(const CWnd* pWnd);

// Installs the desktop's real message box, file chooser and URL opener.
void AfxInstallPresenters();

// The one place that calls a window's procedure: an exception escaping a
// handler is reported here and goes no further.
LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- file chooser
#ifndef _WIN32
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_FILEMUSTEXIST 0x00001000u
#endif

struct AfxFileDialogRequest {
  BOOL bOpenFileDialog;
  CString strDefExt;
  CString strFileName;
  CString strFilter;  // "Text (*.x)|*.x|All (*.*)|*.*|"
  DWORD dwFlags;
};
struct AfxFileDialogAnswer {
  int nResult;  // IDOK or IDCANCEL
  CString strPathName;
};
using AfxFileDialogHandler = std::function<AfxFileDialogAnswer(const AfxFileDialogRequest&)>;
AfxFileDialogHandler AfxSetFileDialogHandler(AfxFileDialogHandler handler);
// The filter in the desktop's form: "Text (*.x);;All (*)".
CString AfxConvertFileFilter(LPCTSTR lpszFilter);

class CFileDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr);
  virtual ~CFileDialog() = default;
  // IDOK with the chosen path; a typed name without extension gets the
  // default extension.
  virtual INT_PTR DoModal();
  CString GetPathName() const { return m_strPathName; }
  CString GetFileName() const;
  CString GetFileExt() const;

 private:
  AfxFileDialogRequest m_request;
  CString m_strPathName;
};

// ---------------------------------------------------------------- shell
// "open" hands the address to the desktop's URL opener (never a shell
// command). The result is above 32 on success.
using AfxShellExecuteHandler = std::function<INT_PTR(const CString& strOperation, const CString& strFile)>;
AfxShellExecuteHandler AfxSetShellExecuteHandler(AfxShellExecuteHandler handler);
INT_PTR ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                     LPCTSTR lpDirectory, int nShowCmd);
