// Time to open and to close the "EDID Code" editor (on Linux on the
// offscreen platform), against a dialog of the same size with no controls.
// Prints medians and the ratio to the empty dialog's open time; asserts
// nothing. The dialogs are worked through the window driver alone, so it
// builds on either back end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "DialogEDIDCode.h"
#include "Vexmora.h"
#include "afxdrive.h"
#include "io/ImageFile.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Times {
  double dOpen, dClose;
};

// One showing: open until the dialog's first paint, then OK (or EndDialog)
// until DoModal returns.
Times Measure(CDialog& dlg, int nOkID) {
  std::unique_ptr<afxdrive::WindowEvents> pEvents;
  Clock::time_point tClick;
  std::function<void()> poll;
  poll = [&] {
    if (!dlg.m_hWnd) return;
    if (!pEvents) pEvents = std::make_unique<afxdrive::WindowEvents>(dlg);
    if (pEvents->m_nPaints == 0) {
      afxdrive::Later(poll);
      return;
    }
    // The whole paint pass of the first frame is over by the time the loop comes back here.
    tClick = Clock::now();
    if (nOkID && dlg.GetDlgItem(nOkID))
      afxdrive::Click(dlg, nOkID);
    else
      dlg.EndDialog(IDOK);
  };
  afxdrive::Later(poll);
  const Clock::time_point tStart = Clock::now();
  dlg.DoModal();
  const Clock::time_point tEnd = Clock::now();
  pEvents.reset();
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
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  CAfxDesktop desktop(argc, argv);
  const int nRuns = argc > 1 ? std::max(3, std::atoi(argv[1])) : 25;

  // Field contents do not matter for the timing; every byte differs from its neighbours.
  for (int i = 0; i < 256; ++i) g_edidData.SetByte(i, static_cast<BYTE>(i * 37 + 11));
  g_edidData.SetExtensionCount(1);
  g_edidData.m_bValid = 1;

  std::vector<double> emptyOpen, emptyClose, editOpen, editClose;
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
  // The edit fields are on the two pages inside the tab strip.
  long nFields = 0;
  for (const CDialog* pPage : g_dlgEdidCode.m_tabBlocks.m_apPages) {
    const AfxDlgTemplate* t = pPage ? pPage->GetTemplate() : nullptr;
    if (t)
      nFields += std::count_if(t->items.begin(), t->items.end(),
                               [](const AfxDlgItem& it) { return it.kind == AfxCtl::Edit; });
  }

  const double dEmpty = Median(emptyOpen);
  std::printf("runs: %d, edit fields in the editor: %d\n", nRuns, static_cast<int>(nFields));
  std::printf("empty dialog   open %7.2f ms  close %7.2f ms\n", dEmpty, Median(emptyClose));
  std::printf("EDID Code      open %7.2f ms  close %7.2f ms  (median)\n", Median(editOpen),
              Median(editClose));
  std::printf("ratio to the empty dialog's open: open %.1fx, close %.1fx\n", Median(editOpen) / dEmpty,
              Median(editClose) / dEmpty);
  return 0;
}
