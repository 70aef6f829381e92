// The "EDID Summary" window: what the image holds, each block's checksum
// verdict and the findings of the checks, beside the editor. It never owns
// the image; it reads it on every refresh. A modeless window of its own,
// owned by the main window, with its pages in a tab strip.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "afxwin.h"
#include "resource.h"

class CEdidData;

class CEdidSummaryWnd : public CDialog {
 public:
  enum { IDD = IDD_EDID_SUMMARY };
  // The pages, in the order of their tabs.
  enum Page { kDecode, kFields, kTimings, kAudio, kFindings, kComparison, kPageCount };
  // The base block's fields, in the order of the Fields page.
  enum Field {
    kManufacturer,
    kProduct,
    kSerial,
    kMade,
    kVersion,
    kInput,
    kPreferred,
    kName,
    kSerialText,
    kExtensions,
    kFieldCount
  };
  static constexpr int FieldId(int field) { return IDC_FIELD0 + field; }

  CEdidSummaryWnd(CEdidData& image, CWnd* pOwner);
  ~CEdidSummaryWnd() override;

  // Shows the window with the image as it is now; made (again) when its
  // owner's window has none.
  void Show();
  // Reads the image again; does nothing while the window is hidden.
  void Refresh();

  // "Fix Checksums": byte 127 of every block present, nothing else.
  void FixChecksums();
  // "Compare with File...": the chooser, then the byte list.
  void CompareWithFile();
  // "Apply": the fields changed since the last refresh, the preferred mode,
  // the lists and the audio and extension choices go into the image with
  // its checksums fixed; a change that cannot be made is shown and nothing
  // changes.
  void Apply();
  // Called after Apply or Fix Checksums changed the image.
  std::function<void()> m_onImageChanged;

  // The page window holding a control of the pages, or the window itself.
  CWnd& Holder(int nID);
  CDialog& PageWnd(Page page);
  void ShowPage(Page page);
  Page CurrentPage() const { return m_nPage; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnOK() override {}  // Enter in a field applies nothing by itself
  void OnCancel() override;
  afx_msg void OnSelchangeTabs(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  struct Parts;
  std::unique_ptr<Parts> m_p;
  CWnd* m_pOwner;
  Page m_nPage = kDecode;
  bool m_bPlaced = false;
};
