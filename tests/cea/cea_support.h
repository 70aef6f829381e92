// Helpers shared by the CEA page suites: images, field lookups, user actions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "TabFunPage2.h"
#include "Vexmora.h"
#include "afxdrive.h"
#include "afxwin.h"
#include "io/ImageFile.h"

namespace cea {
using Block = std::vector<BYTE>;

inline Block Bytes(int nFirst, int nCount) {
  const edid::Bytes store = g_edidData.GetStore();
  return Block(store.data() + nFirst, store.data() + nFirst + nCount);
}

// A valid two-block image: a base block of 0x11, the given extension block,
// and 0xEE canaries in the two blocks beyond.
inline void PutImage(const Block& ext) {
  for (int i = 0; i < 128; ++i) g_edidData.SetByte(i, 0x11);
  for (int i = 0; i < 128; ++i) g_edidData.SetByte(128 + i, 0x00);
  for (std::size_t i = 0; i < std::min<size_t>(ext.size(), 128); ++i)
    g_edidData.SetByte(128 + static_cast<int>(i), ext[i]);
  for (int i = 0; i < 256; ++i) g_edidData.SetByte(256 + i, 0xEE);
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
inline CComboBox* Combo(CDialog* pPage, int nID) { return static_cast<CComboBox*>(Item(pPage, nID)); }
inline bool Checked(CDialog* pPage, int nID) {
  return static_cast<CButton*>(Item(pPage, nID))->GetCheck() == BST_CHECKED;
}
inline bool Enabled(CDialog* pPage, int nID) { return Item(pPage, nID)->IsWindowEnabled(); }
// Shown on the page, whether or not the page itself is.
inline bool Shown(CDialog* pPage, int nID) { return (Item(pPage, nID)->GetStyle() & WS_VISIBLE) != 0; }
// How many fields of a run are shown; they must be a leading run.
inline int ShownCount(CDialog* pPage, int nFirstID, int nMax) {
  int n = 0;
  while (n < nMax && Shown(pPage, nFirstID + n)) ++n;
  for (int i = n; i < nMax; ++i)
    if (Shown(pPage, nFirstID + i)) return -1;
  return n;
}
// The text of a field, a drop-down's edit field or a check box.
inline CString Text(CDialog* pPage, int nID) {
  CString s;
  Item(pPage, nID)->GetWindowText(s);
  return s;
}
inline CString ListItem(CDialog* pPage, int nID, int nIndex) {
  CString s;
  Combo(pPage, nID)->GetLBText(nIndex, s);
  return s;
}
inline CString Hex(BYTE by) {
  CString s;
  s.Format("%02X", by);
  return s;
}

// The user picks an item from the drop-down's list.
inline void Choose(CDialog* pPage, int nID, const char* pszItem) {
  EXPECT_TRUE(afxdrive::ChooseText(*pPage, nID, pszItem)) << pszItem;
}
// The user types over a field or a drop-down's edit field.
inline void Type(CDialog* pPage, int nID, const char* psz) { afxdrive::Type(*pPage, nID, psz); }
inline void Click(CDialog* pPage, int nID) { afxdrive::Click(*pPage, nID); }

inline int Budget(const CEdidBlock1Page& p) {
  return p.m_nVideoCount + p.m_nAudioCount + 4 * p.m_bSpeaker + 6 * p.m_bVendor + p.m_nPadding;
}
}  // namespace cea
