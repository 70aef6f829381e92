// Driving the layer's windows as a user would, the same on every back end
// (afxdrive_qt.cpp, afxdrive_win.cpp): clicks, typing, list choices, tabs
// and keys, and steps that run from inside the next modal loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afxwin.h"

namespace afxdrive {

// Runs fn as soon as the event loop turns, which is from inside the modal
// loop the caller starts next.
void Later(std::function<void()> fn);

// The window of the layer that has the keyboard: a modal dialog come up
// from a handler, with no object of the caller's own to reach it by.
CWnd* Active();

// Waits until the dialog is up and has the keyboard; false if it never is.
bool Shown(const CWnd& dlg);

// A click on a button or check box of the dialog.
void Click(const CWnd& dlg, int nID);
// Focuses the field and types the text over what it holds, key by key: the
// field's limit and upper-case style apply.
void Type(const CWnd& dlg, int nID, const char* psz);
// Types the text after what the field holds, the caret at its end.
void Append(const CWnd& dlg, int nID, const char* psz);
// The text selected in the field.
std::string Selection(const CWnd& dlg, int nID);
// Picks an item of a list (the list's own notification included).
void Choose(const CWnd& dlg, int nID, int nIndex);
// A click on a tab of the strip.
void ClickTab(CTabCtrl& tabs, int nItem);
// The text a tab of the strip shows.
std::string TabText(const CTabCtrl& tabs, int nItem);

// BackTab is Shift+Tab.
enum class Key { Enter, Escape, Tab, BackTab, Space, Left, Right, Backspace };
// A key pressed where the focus is.
void Press(Key key);
// A key pressed on a control of the dialog, which takes the focus first
// (whether or not its window is the active one).
void Press(const CWnd& dlg, int nID, Key key);
void Focus(const CWnd& dlg, int nID);
// A click on the window's close box.
void Close(const CWnd& wnd);
// The item of a drop-down's list with this text picked by the user; false if
// the list has none.
bool ChooseText(const CWnd& dlg, int nID, const char* pszItem);

// A picture of the window as it is on the screen, written to stem plus the
// back end's picture extension; the path written, or empty if none.
std::string Snapshot(const CWnd& wnd, const std::string& stem);

// Chooses the command from the window's menu bar; false when the bar shows
// no entry for it.
bool ChooseMenu(const CWnd& wnd, UINT nID);

// Runs what waits in the event loop now.
void Settle();

// The mouse moved to, or clicked at, a point in the window's client
// coordinates (outside it too).
void MouseMove(const CWnd& wnd, CPoint pt);
void MouseClick(const CWnd& wnd, CPoint pt);
// The size of the mouse cursor the window shows, and its hot spot.
CSize CursorSize(const CWnd& wnd, CPoint* pHotSpot);

// The window as it paints itself, row by row, as COLORREFs; its width in
// *pcx.
std::vector<COLORREF> Pixels(const CWnd& wnd, int* pcx);
// The texts of the window's labels (its static controls).
std::vector<std::string> Labels(const CWnd& wnd);

// Opens the window's system menu where the user finds it (the caption's
// menu on Windows; on Linux the window manager keeps that one and the
// window's context menu holds the entries) and chooses the entry; every
// entry's text goes to pEntries. False if no entry has the text.
bool ChooseSystemMenu(const CWnd& wnd, const char* pszEntry, std::vector<std::string>* pEntries);

// Opens a drop-down's list and closes it again, as a user glancing at it.
void DropDown(const CWnd& dlg, int nID);

// Counts the window's paints and showings while it lives; m_onShow runs
// once, the next time it is shown.
class WindowEvents {
 public:
  explicit WindowEvents(const CWnd& wnd);
  ~WindowEvents();
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;
  int m_nPaints = 0, m_nShows = 0;
  std::function<void()> m_onShow;
  void Shown();

 private:
  struct Hook;
  std::unique_ptr<Hook> m_pHook;
};

}  // namespace afxdrive
