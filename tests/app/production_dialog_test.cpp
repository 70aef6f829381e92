// The Production dialog on the simulated box: Enter programs the next unit,
// the list shows it, the ledger records it; the same run as the tool's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "ProductionDlg.h"
#include "VexmoraSim.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "base/Base.h"
#include "io/Load.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"

namespace fs = std::filesystem;

TEST(ProductionDialog, EnterProgramsTheNextUnitVerifiedAndRecorded) {
  VexmoraSim box;
  std::string error;
  // First in line on a busy machine, so closing the port loses none of its bytes.
  box.SetUrgent(true);
  ASSERT_TRUE(box.Start(&error)) << error;
  ::setenv("VEXMORA_COM1", box.TerminalPath().c_str(), 1);
  const fs::path dir = fs::temp_directory_path() / ("vexmora-production-dlg-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);

  const std::string raw = ReadAll(SamplePath("asus-vp247.bin"));
  CEdidData image;
  edid::SetImageBytes(image, *edid::Image::ForStore(edid::Bytes(raw.begin(), raw.end())));
  CAfxTestScript script;        // no message box is expected
  CProductionDlg::s_last = {};  // no earlier opening to remember
  CProductionDlg dlg(image, 1, 9600);
  auto text = [&](int nID) {
    CString s;
    dlg.GetDlgItemText(nID, s);
    return std::string(s);
  };
  bool bRan = false;
  afxdrive::Later([&] {
    bRan = true;
    ASSERT_TRUE(afxdrive::Shown(dlg));
    EXPECT_EQ("AUS:24CA, 2 block(s), COM 1", text(IDC_PROD_IMAGE));
    EXPECT_EQ("-", text(IDC_PROD_NEXT));  // the ledger has none yet
    afxdrive::Type(dlg, IDC_PROD_FROM, "3001");
    afxdrive::Type(dlg, IDC_PROD_TEXT, "SN{serial}");
    afxdrive::Type(dlg, IDC_PROD_MADE, "12/2026");
    afxdrive::Type(dlg, IDC_PROD_STATION, "bench-2");
    afxdrive::Press(dlg, IDC_PROD_STATION, afxdrive::Key::Enter);
    ASSERT_EQ(1, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("3001", std::string(dlg.m_ctlUnits.GetItemText(0, 0)));
    EXPECT_EQ("SN3001", std::string(dlg.m_ctlUnits.GetItemText(0, 1)));
    EXPECT_EQ("ok", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
    EXPECT_EQ("3002", text(IDC_PROD_NEXT));
    // The box answers wrong: the unit is failed and listed on top.
    box.SetCorruptWrite(9);
    afxdrive::Click(dlg, IDOK);
    ASSERT_EQ(2, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("3002", std::string(dlg.m_ctlUnits.GetItemText(0, 0)));
    EXPECT_EQ("failed", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
    EXPECT_EQ("verify: 1 byte(s) differ from the image sent, the first at byte 9",
              std::string(dlg.m_ctlUnits.GetItemText(0, 3)));
    // Stop, clicked while a unit is in flight, cuts it short.
    box.SetCorruptWrite(-1);
    afxdrive::Later([&] { afxdrive::Click(dlg, IDC_PROD_STOP); });
    afxdrive::Click(dlg, IDOK);
    ASSERT_EQ(3, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("3003", std::string(dlg.m_ctlUnits.GetItemText(0, 0)));
    EXPECT_EQ("interrupted while sending", std::string(dlg.m_ctlUnits.GetItemText(0, 3)));
    // And while the unit is read back: the bar, full from the sending,
    // starts again.
    std::function<void()> watch;
    int nLast = -1;
    bool bSent = false, bClicked = false;
    watch = [&] {
      const int nPos = dlg.m_ctlProgress.GetPos();
      bSent = bSent || nPos >= 200;
      if (bSent && nPos < nLast) {
        bClicked = true;
        afxdrive::Click(dlg, IDC_PROD_STOP);
        return;
      }
      nLast = nPos;
      if (dlg.GetDlgItem(IDC_PROD_STOP)->IsWindowEnabled()) afxdrive::Later(watch);
    };
    afxdrive::Later(watch);
    afxdrive::Click(dlg, IDOK);
    EXPECT_TRUE(bClicked);
    ASSERT_EQ(4, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("3004", std::string(dlg.m_ctlUnits.GetItemText(0, 0)));
    EXPECT_EQ("failed", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
    EXPECT_EQ("interrupted while verifying", std::string(dlg.m_ctlUnits.GetItemText(0, 3)));
    afxdrive::Click(dlg, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(bRan);

  // The ledger holds every unit with its result.
  std::unique_ptr<production::CLedger> ledger =
      production::OpenLedger(production::DefaultLedgerPath(), error);
  ASSERT_TRUE(ledger) << error;
  std::vector<production::LedgerUnit> units;
  ASSERT_TRUE(ledger->Units("", units, error)) << error;
  ASSERT_EQ(4u, units.size());
  EXPECT_EQ(3001, units[0].serial);
  EXPECT_EQ("ok", units[0].result);
  EXPECT_EQ("bench-2", units[0].station);
  EXPECT_EQ(3002, units[1].serial);
  EXPECT_EQ("failed", units[1].result);
  EXPECT_EQ("failed", units[2].result);
  EXPECT_EQ("failed", units[3].result);
  EXPECT_EQ(3, box.StoredCount());  // the third image never arrived whole
  box.Stop();
  ::unsetenv("VEXMORA_COM1");
  ::unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}

// The big next serial is what the next unit gets, read again as the first
// serial and the ledger are typed; the fields come back at the next opening;
// looking at the dialog creates no ledger.
TEST(ProductionDialog, TheNextSerialFollowsItsInputsAndTheFieldsOutliveTheDialog) {
  VexmoraSim box;
  std::string error;
  box.SetUrgent(true);
  ASSERT_TRUE(box.Start(&error)) << error;
  ::setenv("VEXMORA_COM1", box.TerminalPath().c_str(), 1);
  const fs::path dir = fs::temp_directory_path() / ("vexmora-production-next-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const std::string line = (dir / "line.sqlite3").string(), fresh = (dir / "fresh.sqlite3").string();

  const std::string raw = ReadAll(SamplePath("asus-vp247.bin"));
  CEdidData image;
  edid::SetImageBytes(image, *edid::Image::ForStore(edid::Bytes(raw.begin(), raw.end())));
  CAfxTestScript script;
  CProductionDlg::s_last = {};
  auto run = [&](const std::function<void(CProductionDlg&, const std::function<std::string(int)>&)>& steps) {
    CProductionDlg dlg(image, 1, 9600);
    auto text = [&](int nID) {
      CString s;
      dlg.GetDlgItemText(nID, s);
      return std::string(s);
    };
    bool bRan = false;
    afxdrive::Later([&] {
      bRan = true;
      ASSERT_TRUE(afxdrive::Shown(dlg));
      steps(dlg, text);
      afxdrive::Click(dlg, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(bRan);
  };

  run([&](CProductionDlg& dlg, const std::function<std::string(int)>& text) {
    EXPECT_EQ("-", text(IDC_PROD_NEXT));
    afxdrive::Type(dlg, IDC_PROD_FROM, "5001");
    EXPECT_EQ("5001", text(IDC_PROD_NEXT));  // no ledger yet: the first serial is next
    afxdrive::Type(dlg, IDC_PROD_LEDGER, line.c_str());
    afxdrive::Type(dlg, IDC_PROD_STATION, "bench-7");
    afxdrive::Click(dlg, IDOK);
    ASSERT_EQ(1, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("ok", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
    EXPECT_EQ("5002", text(IDC_PROD_NEXT));
  });
  EXPECT_FALSE(fs::exists(production::DefaultLedgerPath()));

  run([&](CProductionDlg&, const std::function<std::string(int)>& text) {
    EXPECT_EQ("5001", text(IDC_PROD_FROM));
    EXPECT_EQ(line, text(IDC_PROD_LEDGER));
    EXPECT_EQ("bench-7", text(IDC_PROD_STATION));
    EXPECT_EQ("5002", text(IDC_PROD_NEXT));  // read at the opening
  });
  {
    // Another station holds the ledger's lock: Stop ends the wait, and
    // nothing was started or sent.
    std::unique_ptr<production::CLedger> holder = production::OpenLedger(line, error);
    ASSERT_TRUE(holder) << error;
    ASSERT_TRUE(holder->Begin(error)) << error;
    const int stored = box.StoredCount();
    run([&](CProductionDlg& dlg, const std::function<std::string(int)>& text) {
      const auto start = std::chrono::steady_clock::now();
      afxdrive::Later([&] { afxdrive::Click(dlg, IDC_PROD_STOP); });
      afxdrive::Click(dlg, IDOK);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(production::kLockWaitSeconds));
      ASSERT_EQ(1, dlg.m_ctlUnits.GetItemCount());
      EXPECT_EQ("not started", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
      EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
      EXPECT_EQ("5002", text(IDC_PROD_NEXT));
    });
    EXPECT_EQ(box.StoredCount(), stored);
    ASSERT_TRUE(holder->Run("ROLLBACK", {}, nullptr, error)) << error;
  }
  run([&](CProductionDlg& dlg, const std::function<std::string(int)>& text) {
    // Another ledger, not there yet: its first unit gets the first serial.
    afxdrive::Type(dlg, IDC_PROD_LEDGER, fresh.c_str());
    EXPECT_EQ("5001", text(IDC_PROD_NEXT));
    afxdrive::Type(dlg, IDC_PROD_FROM, "9000");
    EXPECT_EQ("9000", text(IDC_PROD_NEXT));
    afxdrive::Type(dlg, IDC_PROD_LEDGER, line.c_str());
    EXPECT_EQ("5002", text(IDC_PROD_NEXT));
  });
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(production::DefaultLedgerPath()));

  // A server's password stays out of the field, and in the address.
  CProductionDlg::s_last.strLedger =
      ("postgresql://line:s3cret@/factory?host=" + (dir / "no-server").string()).c_str();
  run([&](CProductionDlg&, const std::function<std::string(int)>& text) {
    EXPECT_EQ(text(IDC_PROD_LEDGER).find("s3cret"), std::string::npos) << text(IDC_PROD_LEDGER);
    EXPECT_NE(text(IDC_PROD_LEDGER).find("factory"), std::string::npos) << text(IDC_PROD_LEDGER);
    EXPECT_EQ("-", text(IDC_PROD_NEXT));  // no server answers
  });
  EXPECT_NE(std::string(CProductionDlg::s_last.strLedger).find(":s3cret@"), std::string::npos);
  EXPECT_TRUE(script.m_boxes.empty());
  CProductionDlg::s_last = {};
  box.Stop();
  ::unsetenv("VEXMORA_COM1");
  ::unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}
