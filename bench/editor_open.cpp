// Time to open and to close the "EDID Code" editor on the offscreen platform,
// against a dialog of the same size with no controls. Prints medians and the
// ratio to the empty dialog's open time; asserts nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "DialogEDIDCode.h"
#include "EdidData.h"
#include "Vexmora.h"
#include "afxwin_p.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Notes that something in the dialog's window has been painted.
class FirstFrame : public QObject {
 public:
  bool eventFilter(QObject* pWatched, QEvent* e) override {
    if (e->type() == QEvent::Paint && m_pWindow && !m_bSeen) {
      auto* w = qobject_cast<QWidget*>(pWatched);
      if (w && w->window() == m_pWindow) m_bSeen = true;
    }
    return false;
  }
  QWidget* m_pWindow = nullptr;
  bool m_bSeen = false;
};

struct Times {
  double dOpen, dClose;
};

// One showing: open until the first frame, then OK (or EndDialog) until DoModal returns.
Times Measure(CDialog& dlg, int nOkID) {
  FirstFrame frame;
  qApp->installEventFilter(&frame);
  Clock::time_point tClick;
  std::function<void()> poll;
  poll = [&] {
    if (!dlg.m_hWnd) return;
    frame.m_pWindow = dlg.m_hWnd->widget;
    if (!frame.m_bSeen) {
      QTimer::singleShot(0, poll);
      return;
    }
    // The whole paint pass of the first frame is over by the time the loop comes back here.
    tClick = Clock::now();
    if (CWnd* ok = nOkID ? dlg.GetDlgItem(nOkID) : nullptr)
      static_cast<QAbstractButton*>(ok->m_hWnd->widget)->click();
    else
      dlg.EndDialog(IDOK);
  };
  QTimer::singleShot(0, poll);
  const Clock::time_point tStart = Clock::now();
  dlg.DoModal();
  const Clock::time_point tEnd = Clock::now();
  qApp->removeEventFilter(&frame);
  return {Ms(tStart, tClick), Ms(tClick, tEnd)};
}

const AfxDlgTemplate kEmpty = {9100,
                               "EDID Code",
                               0,
                               0,
                               500,
                               420,
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
                               0,
                               "MS Sans Serif",
                               8,
                               {}};
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  CAfxDesktop desktop(argc, argv);
  const int nRuns = argc > 1 ? std::max(3, std::atoi(argv[1])) : 25;

  // Field contents do not matter for the timing; every byte differs from its neighbours.
  for (int i = 0; i < 256; ++i) g_edidData.m_byData[i] = static_cast<BYTE>(i * 37 + 11);
  g_edidData.SetExtensionCount(1);
  g_edidData.m_bValid = 1;

  std::vector<double> emptyOpen, emptyClose, editOpen, editClose;
  int nFields = 0;
  for (int i = 0; i < nRuns + 2; ++i) {  // the first two warm up fonts and caches
    CDialog empty(&kEmpty);
    const Times te = Measure(empty, 0);
    const Times tx = Measure(g_dlgEdidCode, IDC_EDID_OK);
    if (i < 2) continue;
    emptyOpen.push_back(te.dOpen);
    emptyClose.push_back(te.dClose);
    editOpen.push_back(tx.dOpen);
    editClose.push_back(tx.dClose);
  }
  // Count the edit fields of one showing.
  QTimer::singleShot(0, [&] {
    nFields = static_cast<int>(g_dlgEdidCode.m_hWnd->widget->findChildren<QLineEdit*>().size());
    g_dlgEdidCode.EndDialog(IDCANCEL);
  });
  g_dlgEdidCode.DoModal();

  const double dEmpty = Median(emptyOpen);
  std::printf("runs: %d, edit fields in the editor: %d\n", nRuns, nFields);
  std::printf("empty dialog   open %7.2f ms  close %7.2f ms\n", dEmpty, Median(emptyClose));
  std::printf("EDID Code      open %7.2f ms  close %7.2f ms  (median)\n", Median(editOpen),
              Median(editClose));
  std::printf("ratio to the empty dialog's open: open %.1fx, close %.1fx\n", Median(editOpen) / dEmpty,
              Median(editClose) / dEmpty);
  return 0;
}
