// Helpers shared by the CEA page suites: images, field lookups, user actions.
#pragma once

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <vector>

#include "EdidData.h"
#include "TabFunPage2.h"
#include "Vexmora.h"
#include "afxwin_p.h"

namespace cea {
using Block = std::vector<BYTE>;

inline Block Bytes(int nFirst, int nCount) {
  return Block(g_edidData.m_byData + nFirst, g_edidData.m_byData + nFirst + nCount);
}

// A valid two-block image: a base block of 0x11, the given extension block,
// and 0xEE canaries in the two blocks beyond.
inline void PutImage(const Block& ext) {
  std::memset(g_edidData.m_byData, 0x11, 128);
  std::memset(g_edidData.m_byData + 128, 0x00, 128);
  std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 128), g_edidData.m_byData + 128);
  std::memset(g_edidData.m_byData + 256, 0xEE, 256);
  g_edidData.SetExtensionCount(1);
  g_edidData.ClearLengthOverrides();
  g_edidData.m_bValid = 1;
}

// An extension block of header, data blocks and descriptors as given, the
// rest 0xD0 + offset so that every shift shows, and checksum 0xCC.
inline Block MakeExt(const std::vector<BYTE>& head) {
  Block b(128);
  for (int i = 0; i < 128; ++i) b[static_cast<size_t>(i)] = static_cast<BYTE>(0x80 + i);
  std::copy(head.begin(), head.end(), b.begin());
  b[127] = 0xCC;
  return b;
}

inline CWnd* Item(CDialog* pPage, int nID) { return pPage->GetDlgItem(nID); }
inline QLineEdit* Field(CDialog* pPage, int nID) { return Item(pPage, nID)->m_hWnd->EditField(); }
inline QComboBox* Combo(CDialog* pPage, int nID) { return Item(pPage, nID)->m_hWnd->combo; }
inline QCheckBox* Check(CDialog* pPage, int nID) {
  return qobject_cast<QCheckBox*>(Item(pPage, nID)->m_hWnd->widget);
}
inline bool Shown(CDialog* pPage, int nID) {
  QWidget* w = Item(pPage, nID)->m_hWnd->widget;
  return w->isVisibleTo(pPage->m_hWnd->widget);
}
// How many fields of a run are shown; they must be a leading run.
inline int ShownCount(CDialog* pPage, int nFirstID, int nMax) {
  int n = 0;
  while (n < nMax && Shown(pPage, nFirstID + n)) ++n;
  for (int i = n; i < nMax; ++i)
    if (Shown(pPage, nFirstID + i)) return -1;
  return n;
}
inline QString Text(CDialog* pPage, int nID) {
  QLineEdit* e = Field(pPage, nID);
  return e ? e->text() : QString();
}

// The user picks an item from the drop-down's list.
inline void Choose(CDialog* pPage, int nID, const char* pszItem) {
  QComboBox* box = Combo(pPage, nID);
  const int i = box->findText(pszItem);
  ASSERT_GE(i, 0) << pszItem;
  box->showPopup();
  QAbstractItemView* view = box->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(i, 0)).center());
}

// The user types over a field or a drop-down's edit field.
inline void Type(CDialog* pPage, int nID, const char* psz) {
  QLineEdit* edit = Field(pPage, nID);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, psz);
}

inline void Click(CDialog* pPage, int nID) { QTest::mouseClick(Check(pPage, nID), Qt::LeftButton); }

inline int Budget(const CEdidBlock1Page& p) {
  return p.m_nVideoCount + p.m_nAudioCount + 4 * p.m_bSpeaker + 6 * p.m_bVendor + p.m_nPadding;
}
}  // namespace cea
