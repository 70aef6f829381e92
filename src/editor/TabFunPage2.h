// The editor's CEA extension page: bytes 128 to 255 laid out as header,
// video and audio data blocks, optional speaker and vendor blocks, five
// descriptors, padding and checksum.
#pragma once

#include <string>
#include <vector>

#include "afxwin.h"

class CEdidData;
#include "resource.h"

class CEdidBlock1Page : public CDialog {
 public:
  enum {
    IDD = IDD_EDID_BLOCK1,
    kFieldCount = 95,
    kPayloadMax = 15,
    kPaddingMax = 31,
    kSpeakerSize = 4,
    kVendorSize = 6,
    kTotal = 31
  };

  explicit CEdidBlock1Page(CEdidData& image, CWnd* pParent = nullptr);
  ~CEdidBlock1Page() override;

  // FALSE shows the image's bytes in the fields; TRUE stores the fields into
  // the image, unless the page was shown from it and left as it was. True
  // when it stored.
  bool ExchangeImage(BOOL bSave);
  BOOL OnInitDialog() override;
  void UpdateFieldVisibility();

  // Everything below outlives the window: the page object lives as long as
  // the editor, only its window is rebuilt at each showing.
  CComboBox m_cbVideoTag;
  CComboBox m_cbAudioTag;
  int m_bSpeaker;
  int m_bVendor;
  CString m_strField[kFieldCount];  // header 0-3, descriptors 4-93, checksum 94
  CString m_strVideo[kPayloadMax];
  CString m_strAudio[kPayloadMax];
  CString m_strPadding[kPaddingMax];
  CString m_strSpeaker[kSpeakerSize];
  CString m_strVendor[kVendorSize];
  int m_nVideoCount;
  int m_nAudioCount;
  int m_nPadding;
  int m_nTotal;

  // Why the block's bytes do not follow the page's groups, or empty when
  // they do (or the block is no extension at all).
  static std::string LayoutMisfit(const CEdidData& image);

 protected:
  CEdidData& m_image;  // its owner's

  void DoDataExchange(CDataExchange* pDX) override;
  // Enter and Escape in a field stay in the page.
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnSelchangeVideoTag();
  afx_msg void OnSelchangeAudioTag();
  afx_msg void OnSpeakerBlock();
  afx_msg void OnVendorBlock();
  DECLARE_MESSAGE_MAP()

 private:
  int RoomForPayloads() const;
  void EnableFields(int nFirstID, int nCount, BOOL bEnable);
  void SwitchBlock(int bOn, int nSize, int nFirstID, CString* pStr);
  void ReadRun(int& nPos, CString* pStr, int nCount);
  void WriteRun(int& nPos, const CString* pStr, int nCount);
  // Every text and choice of the page, to tell an edit from a look.
  std::vector<CString> State();
  void ShowLayoutNote();

  std::vector<CString> m_loaded;  // State() after the last load from the image; empty otherwise
};

extern CEdidBlock1Page* g_pEdidBlock1Page;
