// The Production dialog's flow once, on Linux and under Wine alike: a unit
// programmed on the box on COM 1 (on Linux a simulated box on a
// pseudo-terminal, on Windows the one the suite's script puts there), listed
// and recorded in the ledger file the dialog names. The cases that need the
// box to misbehave are in production_dialog_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ProductionDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "io/Load.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"
#ifndef _WIN32
#include "VexmoraSim.h"
#endif

TEST(ProductionWindow, OneUnitProgrammedListedAndRecorded) {
#ifndef _WIN32
  VexmoraSim box;
  std::string error;
  box.SetUrgent(true);
  ASSERT_TRUE(box.Start(&error)) << error;
  ::setenv("VEXMORA_COM1", box.TerminalPath().c_str(), 1);
#endif
  TestFolder dir;
  const std::string ledgerPath = (dir / "stations.sqlite3").string();

  const std::string raw = ReadAll(SamplePath("asus-vp247.bin"));
  CEdidData image;
  edid::SetImageBytes(image, *edid::Image::ForStore(edid::Bytes(raw.begin(), raw.end())));
  CAfxTestScript script;  // no message box is expected
  CProductionDlg dlg(image, 1, 9600);
  bool bRan = false;
  afxdrive::Later([&] {
    bRan = true;
    ASSERT_TRUE(afxdrive::Shown(dlg));
    afxdrive::Type(dlg, IDC_PROD_LEDGER, ledgerPath.c_str());
    afxdrive::Type(dlg, IDC_PROD_FROM, "7001");
    afxdrive::Type(dlg, IDC_PROD_TEXT, "W{serial}");
    afxdrive::Type(dlg, IDC_PROD_STATION, "line-4");
    afxdrive::Press(dlg, IDC_PROD_STATION, afxdrive::Key::Enter);
    ASSERT_EQ(1, dlg.m_ctlUnits.GetItemCount());
    EXPECT_EQ("7001", std::string(dlg.m_ctlUnits.GetItemText(0, 0)));
    EXPECT_EQ("W7001", std::string(dlg.m_ctlUnits.GetItemText(0, 1)));
    EXPECT_EQ("ok", std::string(dlg.m_ctlUnits.GetItemText(0, 2)));
    CString next;
    dlg.GetDlgItemText(IDC_PROD_NEXT, next);
    EXPECT_EQ("7002", std::string(next));
    afxdrive::Click(dlg, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(bRan);

  std::string why;
  std::unique_ptr<production::CLedger> ledger = production::OpenLedger(ledgerPath, why);
  ASSERT_TRUE(ledger) << why;
  std::vector<production::LedgerUnit> units;
  ASSERT_TRUE(ledger->Units("", units, why)) << why;
  ASSERT_EQ(1u, units.size());
  EXPECT_EQ(7001, units[0].serial);
  EXPECT_EQ("W7001", units[0].serialText);
  EXPECT_EQ("ok", units[0].result);
  EXPECT_EQ("line-4", units[0].station);
  EXPECT_EQ(0u, units[0].port.rfind("COM 1", 0)) << units[0].port;
  EXPECT_EQ(64u, units[0].sha256.size());
#ifndef _WIN32
  EXPECT_EQ(1, box.StoredCount());
  box.Stop();
  ::unsetenv("VEXMORA_COM1");
#endif
}
