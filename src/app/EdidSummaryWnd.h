// The "EDID Summary" window: what the image holds, each block's checksum
// verdict and the findings of the checks, beside the editor. It never owns
// the image; it reads it on every refresh. A modeless window of its own,
// owned by the main window, with its pages in a tab strip.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afxwin.h"
#include "displays.h"
#include "model/Image.h"
#include "resource.h"

class CEdidData;
class CLoadDisplayDlg;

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
  // "Compare with Box": the box's image, read as Read EDID reads it, in
  // the byte list; the window's image stays as it is.
  void CompareWithBox();
  // "Compare with Display": a connected display's EDID, chosen as Load
  // from Display chooses it, in the byte list.
  void CompareWithDisplay();
  // "Apply": the fields changed since the last refresh, the preferred mode,
  // the lists and the audio and extension choices go into the image with
  // its checksums fixed; a change that cannot be made is shown and nothing
  // changes.
  void Apply();
  // Called after Apply or Fix Checksums changed the image.
  std::function<void()> m_onImageChanged;
  // Reads the box's image into `image` and names where it came from; false
  // once the read has said in a box why it failed. The owner's port and
  // progress bar go with it, so the owner gives it.
  std::function<bool(edid::Image& image, std::string& name)> m_readBox;
  // The displays on offer; the system's unless a caller says otherwise.
  std::function<std::vector<DisplayConnector>()> m_listDisplays = DiscoverDisplays;
  // The display chooser while it is up, else null.
  CLoadDisplayDlg* DisplayChooser() const { return m_pChooser; }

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
  CLoadDisplayDlg* m_pChooser = nullptr;
  bool m_bPlaced = false;
};
