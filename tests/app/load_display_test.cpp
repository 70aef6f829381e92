// Load from Display in the main window, on the displays umockdev describes
// (tests/fixtures/umockdev/two-monitors.umockdev). The test runs itself
// again under umockdev-run when it is not there yet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "io/ImageFile.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"

namespace {

// The result goes into a shell command line. Single quotes keep everything literal except a quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs `test` of this suite under umockdev; its output, or empty when it
// could not be started.
std::string RunMocked(const std::string& test, int& code) {
  // Resolved in this process, because the link names whichever process opens it.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string mock = std::string(VEXMORA_FIXTURES) + "/umockdev/two-monitors.umockdev";
  // stderr joins stdout, so the returned text also holds what a failing child printed there.
  const std::string line =
      "env ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 QT_QPA_PLATFORM=offscreen umockdev-run -d " +
      Quote(mock) + " -- " + Quote(self) + " --gtest_filter=" + Quote(test) + " 2>&1";
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  // `code` is left as the caller set it, so a starting value of -1 still reads as failure.
  if (!pipe) return out;
  char buf[4096];
  // Reads until the child closes its end; a child with more output than the pipe holds would
  // otherwise block.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  // A child killed by a signal has no exit status and gives -1.
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// While the next modal dialog over `owner` is up: `act` on it.
void OnNextModal(const CWnd& owner, std::function<void(CWnd&)> act) {
  // Queue this before sending the message that opens the dialog, since that call returns only once
  // the dialog has closed. `owner` is held by reference and must outlive the callback; `act` is
  // copied.
  afxdrive::Later([&owner, act] {
    CWnd* w = afxdrive::Active();
    if (!w || w == &owner || !afxdrive::Shown(*w)) {
      ADD_FAILURE() << "no dialog came up";
      return;
    }
    act(*w);
  });
}

std::string Text(const CWnd& dlg, int nID) {
  CString s;
  dlg.GetDlgItemText(nID, s);
  return std::string(s);
}

}  // namespace

TEST(LoadFromDisplay, ListsTheConnectedDisplaysAndLoadsTheOneChosen) {
  // umockdev-run sets this variable for its child, so the second run skips this branch and does
  // the real test instead of starting another.
  if (!std::getenv("UMOCKDEV_DIR")) {
    if (std::system("command -v umockdev-run >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "umockdev-run is not installed";
    int code = -1;
    const std::string out = RunMocked("LoadFromDisplay.ListsTheConnectedDisplaysAndLoadsTheOneChosen", code);
    EXPECT_EQ(code, 0) << out;
    // Exit code 0 is not enough: a skipped test or a filter that matches nothing gives it too.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  // Rebuilds the global in place, so it starts empty while its address stays the same.
  g_edidData.~CEdidData();
  new (&g_edidData) CEdidData();
  CAfxTestScript script;
  const std::string sample = ReadAll(SamplePath("dell-u2414h-badck.bin"));
  CVexmoraDlg dlg;
  afxdrive::Later([&] {
    EXPECT_TRUE(afxdrive::Shown(dlg));
    CMenu* pMenu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(pMenu, nullptr);
    bool bListed = false;
    for (const auto& item : pMenu->GetItems())
      bListed |= item.nID == IDM_LOADDISPLAY && item.strText == "Load from &Display...";
    EXPECT_TRUE(bListed);

    // Cancel changes nothing.
    std::vector<std::string> listed;
    CString title;
    OnNextModal(dlg, [&](CWnd& w) {
      w.GetWindowText(title);
      auto* list = dynamic_cast<CComboBox*>(w.GetDlgItem(IDC_DISPLAY_LIST));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->GetCount(); ++i) {
        CString item;
        list->GetLBText(i, item);
        listed.emplace_back(item);
      }
      EXPECT_EQ(list->GetCurSel(), 0);
      afxdrive::Click(w, IDCANCEL);
    });
    // `title` and `listed` are filled by the time this returns.
    dlg.SendMessage(WM_SYSCOMMAND, IDM_LOADDISPLAY, 0);
    EXPECT_EQ(title, "Load from Display");
    // Only the displays with an EDID: not DP-1 (disconnected) nor DP-2 (none).
    EXPECT_EQ(listed, (std::vector<std::string>{"eDP-1: CMN 1388, 1920x1080 @ 60.01 Hz",
                                                "HDMI-A-1: DELL U2414H, 1920x1080 @ 60.00 Hz"}));
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), "");
    EXPECT_FALSE(g_edidData.IsValid());

    OnNextModal(dlg, [&](CWnd& w) {
      // Entry 1 is HDMI-A-1, not the preselected entry 0, so the load has to follow the choice.
      afxdrive::Choose(w, IDC_DISPLAY_LIST, 1);
      afxdrive::Click(w, IDOK);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_LOADDISPLAY, 0);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), "display:HDMI-A-1");
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.GetStore().data()), sample.size()),
              sample);
    // Two blocks of 128 bytes fill offsets 0 to 255.
    EXPECT_EQ(g_edidData.GetByte(256), 0xFF);  // past the display's two blocks
    EXPECT_TRUE(script.m_boxes.empty());
    // Lets the DoModal below return.
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}
