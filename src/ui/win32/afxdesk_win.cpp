// The desktop side on Windows: the common controls, the message pump for
// tests, the real message box, file chooser and shell.
#include <vector>

#include "afxlayer_p.h"
#include "afxwide_win.h"
#include "afxwin_win.h"

// Windows desktop services for the layer: start-up, a pump that empties the message queue without
// waiting, the work area of a monitor, and the presenters for message boxes, file choosers and
// opening files. The constructor readies the common controls and the string lookup. The presenters
// are private to this source and are reached only through the handlers that AfxInstallPresenters
// registers. Text is widened on its way to the system, and a chosen path comes back as UTF-8.
struct CAfxDesktop::Impl {};

CAfxDesktop::CAfxDesktop(int& /*argc*/, char** /*argv*/) {
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                           ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  AfxSetStringTable(&AfxFindStringResource);
}

CAfxDesktop::~CAfxDesktop() = default;

void CAfxDesktop::ProcessEvents() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageW has taken WM_QUIT off the queue, so it is posted again; otherwise an enclosing
    // loop would never see it.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    AfxWinPumpMessage(msg);
  }
}

bool CAfxDesktop::HasDisplay(int, char**) { return true; }

CRect AfxGetWorkArea(const CWnd* pWnd) {
  HMONITOR hMonitor = pWnd && pWnd->m_hWnd ? ::MonitorFromWindow(pWnd->m_hWnd, MONITOR_DEFAULTTONEAREST)
                                           : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!hMonitor || !::GetMonitorInfoW(hMonitor, &info)) {
    RECT rc{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    return CRect(rc.left, rc.top, rc.right, rc.bottom);
  }
  return CRect(info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom);
}

// ---------------------------------------------------------------- presenters
namespace {
int ShowWinMessageBox(const AfxMessageBoxRequest& r) {
  return ::MessageBoxW(AfxWinActiveWindow(), AfxWide(r.text.str()).c_str(), AfxWide(r.caption.str()).c_str(),
                       r.type | MB_TASKMODAL);
}

// "Text (*.x)|*.x|All (*.*)|*.*|" in the system's form: pairs ended by NULs.
std::wstring SystemFilter(const CString& strFilter) {
  std::wstring filter = AfxWide(strFilter.str());
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  // The list needs an extra NUL at its end. An empty filter becomes a single NUL, which
  // ShowWinFileDialog passes on as null.
  filter.push_back(L'\0');
  return filter;
}

AfxFileDialogAnswer ShowWinFileDialog(const AfxFileDialogRequest& r) {
  std::vector<wchar_t> path(32768, L'\0');
  const std::wstring name = AfxWide(r.strFileName.str());
  // Copies at most 32767 characters, so the buffer keeps its ending NUL.
  name.copy(path.data(), std::min(name.size(), path.size() - 1));
  const std::wstring filter = SystemFilter(r.strFilter);
  std::wstring ext = AfxWide(r.strDefExt.str());
  // The system expects the extension without its dot: ".txt" becomes "txt".
  if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = AfxWinActiveWindow();
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = r.dwFlags | OFN_EXPLORER | OFN_NOCHANGEDIR;
  const BOOL ok = r.bOpenFileDialog ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
  // Zero stands for a cancel and for a failed dialog alike, so both are reported as IDCANCEL.
  if (!ok) return {IDCANCEL, {}};
  return {IDOK, CString(AfxUtf8(path.data()))};
}
}  // namespace

void AfxInstallPresenters() {
  AfxSetMessageBoxHandler(&ShowWinMessageBox);
  AfxSetFileDialogHandler(&ShowWinFileDialog);
  AfxSetShellExecuteHandler([](const CString& strOperation, const CString& strFile) -> INT_PTR {
    if (strOperation != "open") return SE_ERR_NOASSOC;
    return AfxWinShellOpen(AfxWide(strFile.str()));
  });
}
