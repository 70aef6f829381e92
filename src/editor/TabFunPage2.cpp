/*
 * Shows bytes 128 to 255 as a run of groups whose places shift with the video and audio lengths
 * and the two optional blocks. A load walks a byte position through the groups and a store walks
 * it again in the same order, so both rest on the same counts and check boxes. The selection and
 * check-box handlers share out 31 bytes among the groups, let the padding take up the slack, and
 * then show or hide fields. A snapshot taken at the end of a load lets a later store tell whether
 * anything was edited.
 */
#include "TabFunPage2.h"

#include <algorithm>
#include <cstdio>

#include "io/ImageFile.h"
#include "model/Blocks.h"

CEdidBlock1Page* g_pEdidBlock1Page = nullptr;

namespace {
constexpr int kFirstByte = 128;
constexpr int kChecksumByte = 255;
constexpr int kDescriptorField = 4;  // first descriptor element of m_strField
// Five descriptors of 18 bytes each; with the four header fields before them they end at element
// 93, which leaves 94 for the checksum.
constexpr int kDescriptorBytes = 90;
constexpr int kChecksumField = 94;
}  // namespace

BEGIN_MESSAGE_MAP(CEdidBlock1Page, CDialog)
ON_CBN_SELCHANGE(IDC_VIDEO_TAG, OnSelchangeVideoTag)
ON_CBN_SELCHANGE(IDC_AUDIO_TAG, OnSelchangeAudioTag)
ON_BN_CLICKED(IDC_SPEAKER_BLOCK, OnSpeakerBlock)
ON_BN_CLICKED(IDC_VENDOR_BLOCK, OnVendorBlock)
END_MESSAGE_MAP()

CEdidBlock1Page::CEdidBlock1Page(CEdidData& image, CWnd* pParent)
    : CDialog(IDD, pParent),
      m_bSpeaker(1),
      m_bVendor(1),
      m_nVideoCount(0),
      m_nAudioCount(0),
      m_nPadding(0),
      m_nTotal(kTotal),
      m_image(image) {
  for (CString& s : m_strPadding) s = "00";
}

CEdidBlock1Page::~CEdidBlock1Page() = default;

void CEdidBlock1Page::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int k = 0; k < kFieldCount; ++k) {
    DDX_Text(pDX, IDC_CEA_FIELD0 + k, m_strField[k]);
    DDV_MaxChars(pDX, m_strField[k], 2);
  }
  for (int i = 0; i < kPayloadMax; ++i) {
    DDX_Text(pDX, IDC_VIDEO0 + i, m_strVideo[i]);
    DDV_MaxChars(pDX, m_strVideo[i], 2);
  }
  for (int i = 0; i < kPayloadMax; ++i) {
    DDX_Text(pDX, IDC_AUDIO0 + i, m_strAudio[i]);
    DDV_MaxChars(pDX, m_strAudio[i], 2);
  }
  for (int i = 0; i < kPaddingMax; ++i) {
    DDX_Text(pDX, IDC_PADDING0 + i, m_strPadding[i]);
    DDV_MaxChars(pDX, m_strPadding[i], 2);
  }
  for (int i = 0; i < kSpeakerSize; ++i) {
    DDX_Text(pDX, IDC_SPEAKER0 + i, m_strSpeaker[i]);
    DDV_MaxChars(pDX, m_strSpeaker[i], 2);
  }
  for (int i = 0; i < kVendorSize; ++i) {
    DDX_Text(pDX, IDC_VENDOR0 + i, m_strVendor[i]);
    DDV_MaxChars(pDX, m_strVendor[i], 2);
  }
  // The tag boxes are only attached here, so their texts are not part of the exchange; State and
  // ExchangeImage read them from the controls.
  DDX_Control(pDX, IDC_VIDEO_TAG, m_cbVideoTag);
  DDX_Control(pDX, IDC_AUDIO_TAG, m_cbAudioTag);
  DDX_Check(pDX, IDC_SPEAKER_BLOCK, m_bSpeaker);
  DDX_Check(pDX, IDC_VENDOR_BLOCK, m_bVendor);
}

BOOL CEdidBlock1Page::OnInitDialog() {
  // The base call runs the first exchange, which attaches the two combo boxes; SetCurSel below
  // needs them attached.
  CDialog::OnInitDialog();
  g_pEdidBlock1Page = this;
  m_nTotal = kTotal;
  // An empty snapshot makes a store write the page even if nobody touched it, as there is no load
  // to compare with.
  m_loaded.clear();
  // The editor loads the page from the image right after this.
  if (m_image.IsValid()) return TRUE;

  // Without a valid image the page starts from a set layout: with both boxes checked, 31 - 7 - 3 -
  // 4 - 6 leaves 11 padding bytes. The bytes that identify the two optional blocks are set in the
  // fields and in the members alike, so the two agree without another exchange.
  m_nVideoCount = 7;
  m_nAudioCount = 3;
  SetDlgItemText(IDC_VENDOR0, "65");
  m_strVendor[0] = "65";
  SetDlgItemText(IDC_SPEAKER0, "83");
  SetDlgItemText(IDC_SPEAKER0 + 2, "00");
  SetDlgItemText(IDC_SPEAKER0 + 3, "00");
  m_strSpeaker[0] = "83";
  m_strSpeaker[2] = "00";
  m_strSpeaker[3] = "00";
  m_nPadding = m_nTotal - m_nVideoCount - m_nAudioCount - kSpeakerSize * m_bSpeaker - kVendorSize * m_bVendor;
  m_cbVideoTag.SetCurSel(m_nVideoCount - 1);
  m_cbAudioTag.SetCurSel(m_nAudioCount - 1);
  // A box left unchecked by an earlier showing greys its fields, as the box says.
  EnableFields(IDC_SPEAKER0, kSpeakerSize, m_bSpeaker);
  EnableFields(IDC_VENDOR0, kVendorSize, m_bVendor);
  UpdateFieldVisibility();
  return TRUE;
}

// Fields beyond a group's count are hidden, not emptied: their texts stay in the members and come
// back when the group grows. A count of zero or less hides the whole group.
void CEdidBlock1Page::UpdateFieldVisibility() {
  auto show = [this](int nID, bool bShow) {
    if (CWnd* pField = GetDlgItem(nID)) pField->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  };
  for (int i = 0; i < kPayloadMax; ++i) show(IDC_VIDEO0 + i, i < m_nVideoCount);
  for (int i = 0; i < kPayloadMax; ++i) show(IDC_AUDIO0 + i, i < m_nAudioCount);
  for (int i = 0; i < kPaddingMax; ++i) show(IDC_PADDING0 + i, i < m_nPadding);
}

// Bytes left for video, audio and padding together: 31 with both boxes off, 27 with speaker alone,
// 25 with vendor alone, 21 with both.
int CEdidBlock1Page::RoomForPayloads() const {
  return m_nTotal - (m_bSpeaker ? kSpeakerSize : 0) - (m_bVendor ? kVendorSize : 0);
}

void CEdidBlock1Page::EnableFields(int nFirstID, int nCount, BOOL bEnable) {
  for (int i = 0; i < nCount; ++i)
    if (CWnd* pField = GetDlgItem(nFirstID + i)) pField->EnableWindow(bEnable);
}

void CEdidBlock1Page::OnSelchangeVideoTag() {
  m_nVideoCount = m_cbVideoTag.GetCurSel() + 1;
  const int c = RoomForPayloads();
  // The block just chosen keeps its length and the other one gives way. With both optional blocks
  // on, the room is 21: choosing 15 video bytes cuts an audio block of 10 to 6 and leaves no
  // padding, while an audio block of 3 stays and leaves 3.
  if (m_nAudioCount > c - m_nVideoCount) {
    m_nAudioCount = c - m_nVideoCount;
    m_cbAudioTag.SetCurSel(m_nAudioCount - 1);
  }
  m_nPadding = c - m_nVideoCount - m_nAudioCount;
  UpdateFieldVisibility();
}

void CEdidBlock1Page::OnSelchangeAudioTag() {
  m_nAudioCount = m_cbAudioTag.GetCurSel() + 1;
  const int c = RoomForPayloads();
  if (m_nVideoCount > c - m_nAudioCount) {
    m_nVideoCount = c - m_nAudioCount;
    m_cbVideoTag.SetCurSel(m_nVideoCount - 1);
  }
  m_nPadding = c - m_nVideoCount - m_nAudioCount;
  UpdateFieldVisibility();
}

void CEdidBlock1Page::OnSpeakerBlock() {
  // Brings the new state of the check box into m_bSpeaker, which SwitchBlock is then given;
  // without it the old state would be acted on.
  UpdateData(TRUE);
  SwitchBlock(m_bSpeaker, kSpeakerSize, IDC_SPEAKER0, m_strSpeaker);
}

void CEdidBlock1Page::OnVendorBlock() {
  UpdateData(TRUE);
  SwitchBlock(m_bVendor, kVendorSize, IDC_VENDOR0, m_strVendor);
}

// Expects bOn to be the state after the click. Switching off hands the block's bytes to the
// padding, and its texts stay in the greyed fields; a store skips them because the box is off.
void CEdidBlock1Page::SwitchBlock(int bOn, int nSize, int nFirstID, CString* pStr) {
  if (!bOn) {
    EnableFields(nFirstID, nSize, FALSE);
    m_nPadding += nSize;
    UpdateFieldVisibility();
    return;
  }
  EnableFields(nFirstID, nSize, TRUE);
  if (nFirstID == IDC_SPEAKER0) {
    SetDlgItemText(IDC_SPEAKER0, "83");
    SetDlgItemText(IDC_SPEAKER0 + 2, "00");
    SetDlgItemText(IDC_SPEAKER0 + 3, "00");
    pStr[0] = "83";
    pStr[2] = "00";
    pStr[3] = "00";
  } else {
    SetDlgItemText(IDC_VENDOR0, "65");
    pStr[0] = "65";
  }
  if (m_nPadding > nSize) {
    m_nPadding -= nSize;
  } else {
    // The audio block gives what the padding lacks.
    const int nShortfall = nSize - m_nPadding;
    m_nAudioCount -= nShortfall;
    m_cbAudioTag.SetCurSel(m_nAudioCount - 1);
    m_nPadding = 0;
  }
  UpdateFieldVisibility();
}

// A layout that runs past the block keeps inside it: a byte at the checksum's
// place or beyond is neither shown by a descriptor field nor stored from it.
void CEdidBlock1Page::ReadRun(int& nPos, CString* pStr, int nCount) {
  // The position advances even past the checksum, so a caller can step back by the full count
  // after a trial read.
  for (int i = 0; i < nCount; ++i, ++nPos) {
    if (nPos < kChecksumByte)
      m_image.FormatByte(nPos, pStr[i]);
    else
      pStr[i] = "";
  }
}

void CEdidBlock1Page::WriteRun(int& nPos, const CString* pStr, int nCount) {
  for (int i = 0; i < nCount; ++i, ++nPos)
    if (nPos < kChecksumByte) m_image.SetByteFromText(nPos, pStr[i]);
}

// With 7 video and 3 audio bytes and both blocks on, the header is at 128, the video tag at 132,
// the audio tag at 140, speaker at 144, vendor at 148, the descriptors at 154 and 11 padding bytes
// at 244 to 254, just short of the checksum. Any change to the order of the runs must be made in
// both halves.
bool CEdidBlock1Page::ExchangeImage(BOOL bSave) {
  CEdidData& image = m_image;
  int nPos = kFirstByte;
  CString t;
  if (bSave) {
    // A field that fails its check has been reported; the texts are stored as they stand.
    UpdateData(TRUE);
    // UpdateData has to come first, since State takes the field texts from the members.
    if (!m_loaded.empty() && State() == m_loaded) return false;
    WriteRun(nPos, m_strField, 4);

    GetDlgItemText(IDC_VIDEO_TAG, t);
    image.SetByteFromText(nPos, t);
    // A tag such as 47 carries its own length, 7, in the low digit. With another high digit the
    // low one cannot be relied on for that, so the count in use is recorded in the image for the
    // next load.
    if (image.GetHighNibble(t) != 4) {
      image.m_bVideoLenOverride = 1;
      image.m_nVideoLen = m_nVideoCount;
    } else if (image.GetByte(nPos) >> 4 == 4) {
      // The tag tells the length again, so an older recorded one must not outlive it.
      image.m_bVideoLenOverride = 0;
    }
    ++nPos;
    WriteRun(nPos, m_strVideo, m_nVideoCount);

    GetDlgItemText(IDC_AUDIO_TAG, t);
    image.SetByteFromText(nPos, t);
    if (image.GetHighNibble(t) != 2) {
      image.m_bAudioLenOverride = 1;
      image.m_nAudioLen = m_nAudioCount;
    } else if (image.GetByte(nPos) >> 4 == 2) {
      image.m_bAudioLenOverride = 0;
    }
    ++nPos;
    WriteRun(nPos, m_strAudio, m_nAudioCount);

    if (m_bSpeaker == 1) WriteRun(nPos, m_strSpeaker, kSpeakerSize);
    if (m_bVendor == 1) WriteRun(nPos, m_strVendor, kVendorSize);
    WriteRun(nPos, m_strField + kDescriptorField, kDescriptorBytes);
    WriteRun(nPos, m_strPadding, m_nPadding);
    image.SetByteFromText(kChecksumByte, m_strField[kChecksumField]);
    return true;
  }

  ReadRun(nPos, m_strField, 4);

  image.FormatByte(nPos, t);
  m_nVideoCount = image.m_bVideoLenOverride ? image.m_nVideoLen : image.GetLowNibble(t);
  // The payload arrays hold 15 texts, and a recorded length is not bound to that range, so it is
  // limited before any run uses it.
  m_nVideoCount = std::clamp(m_nVideoCount, 0, static_cast<int>(kPayloadMax));
  SetDlgItemText(IDC_VIDEO_TAG, t);
  ++nPos;
  ReadRun(nPos, m_strVideo, m_nVideoCount);

  image.FormatByte(nPos, t);
  m_nAudioCount = image.m_bAudioLenOverride ? image.m_nAudioLen : image.GetLowNibble(t);
  m_nAudioCount = std::clamp(m_nAudioCount, 0, static_cast<int>(kPayloadMax));
  SetDlgItemText(IDC_AUDIO_TAG, t);
  ++nPos;
  ReadRun(nPos, m_strAudio, m_nAudioCount);

  // The speaker block is read on trial. It counts as present when its first byte is 83 (block type
  // 4, 3 bytes following) and its last two are zero; the second byte may be anything. Otherwise
  // the position goes back by 4, so that the same bytes are read again as what comes next.
  ReadRun(nPos, m_strSpeaker, kSpeakerSize);
  m_bSpeaker = 1;
  EnableFields(IDC_SPEAKER0, kSpeakerSize, TRUE);
  if (!(image.StringToValue(2, m_strSpeaker[0], 16) == 0x83 &&
        image.StringToValue(2, m_strSpeaker[2], 16) == 0 &&
        image.StringToValue(2, m_strSpeaker[3], 16) == 0)) {
    for (int i = 0; i < kSpeakerSize; ++i) {
      --nPos;
      m_strSpeaker[i] = "";
      EnableFields(IDC_SPEAKER0 + i, 1, FALSE);
    }
    m_bSpeaker = 0;
  }

  ReadRun(nPos, m_strVendor, kVendorSize);
  m_bVendor = 1;
  EnableFields(IDC_VENDOR0, kVendorSize, TRUE);
  // The same trial for the vendor block: 65 is block type 3 with 5 bytes following, 6 in all. On a
  // mismatch the descriptors start where this block would have.
  if (image.StringToValue(2, m_strVendor[0], 16) != 0x65) {
    for (int i = 0; i < kVendorSize; ++i) {
      --nPos;
      m_strVendor[i] = "";
      EnableFields(IDC_VENDOR0 + i, 1, FALSE);
    }
    m_bVendor = 0;
  }

  ReadRun(nPos, m_strField + kDescriptorField, kDescriptorBytes);

  // Long blocks can use up more than the 31 bytes: 15 + 15 + 4 + 6 gives -9. The loops over the
  // padding then do nothing.
  m_nPadding = m_nTotal - m_nVideoCount - m_nAudioCount;
  if (m_bSpeaker == 1) m_nPadding -= kSpeakerSize;
  if (m_bVendor == 1) m_nPadding -= kVendorSize;
  ReadRun(nPos, m_strPadding, m_nPadding);

  image.FormatByte(kChecksumByte, m_strField[kChecksumField]);

  UpdateFieldVisibility();
  UpdateData(FALSE);
  // Taken last, once texts, counts, boxes and tags all stand as shown; anything set after this
  // would look like an edit.
  m_loaded = State();
  ShowLayoutNote();
  return false;
}

// Reads the members for the fields and the controls for the tags, so the members must be up to
// date when it is called.
std::vector<CString> CEdidBlock1Page::State() {
  std::vector<CString> state(m_strField, m_strField + kFieldCount);
  state.insert(state.end(), m_strVideo, m_strVideo + kPayloadMax);
  state.insert(state.end(), m_strAudio, m_strAudio + kPayloadMax);
  state.insert(state.end(), m_strPadding, m_strPadding + kPaddingMax);
  state.insert(state.end(), m_strSpeaker, m_strSpeaker + kSpeakerSize);
  state.insert(state.end(), m_strVendor, m_strVendor + kVendorSize);
  CString t;
  GetDlgItemText(IDC_VIDEO_TAG, t);
  state.push_back(t);
  GetDlgItemText(IDC_AUDIO_TAG, t);
  state.push_back(t);
  for (int n : {m_nVideoCount, m_nAudioCount, m_nPadding, m_bSpeaker, m_bVendor}) {
    t.Format("%d", n);
    state.push_back(t);
  }
  // The fields show capitals of the image's lowercase digits: the same bytes.
  for (CString& text : state) text.MakeUpper();
  return state;
}

// The page reads the block as the groups lay it out, whatever it holds; a
// block laid out otherwise is said so, or its labels would name the wrong bytes.
std::string CEdidBlock1Page::LayoutMisfit(const CEdidData& image) {
  if (image.m_byBlockCount < 2) return "";
  // The page shows block 1 as held, padding or not.
  edid::Bytes held = image.GetStore();
  held.resize(2 * edid::kBlockSize);
  const edid::EdidModel model = edid::Parse(edid::Image(held));
  char sz[160];
  if (!std::holds_alternative<edid::CtaBlock>(model.blocks[1].value)) {
    std::snprintf(sz, sizeof sz, "Block 1 is no CTA-861 extension (its tag is %02x)",
                  edid::BlockBytes(model, 1)[0]);
    return std::string(sz) + ": the groups of this page do not name its bytes.";
  }
  // The groups sit at fixed bytes, which need not be where the data blocks
  // are.
  const edid::Bytes block = edid::BlockBytes(model, 1);
  // Points into the local copy, so indexes count from the block's start: b[4] is byte 132 of the
  // image.
  const BYTE* b = block.data();
  // The counts as ExchangeImage reads them.
  const int nVideo = std::clamp(image.m_bVideoLenOverride ? image.m_nVideoLen : b[4] & 0x0F, 0,
                                static_cast<int>(kPayloadMax));
  const int nAudioTag = 5 + nVideo;
  const int nAudio = std::clamp(image.m_bAudioLenOverride ? image.m_nAudioLen : b[nAudioTag] & 0x0F, 0,
                                static_cast<int>(kPayloadMax));
  // First byte after the audio block: with 7 and 3 bytes the audio tag is at 12 and this is 16.
  // Speaker then moves it to 20 and vendor to 26, by the same tests as the load, so a change to
  // one must be made in the other.
  int nEnd = nAudioTag + 1 + nAudio;
  if (nEnd + 3 < 127 && b[nEnd] == 0x83 && b[nEnd + 2] == 0 && b[nEnd + 3] == 0) nEnd += kSpeakerSize;
  if (nEnd < 127 && b[nEnd] == 0x65) nEnd += kVendorSize;
  std::string why;
  auto add = [&why](const char* psz) { why += (why.empty() ? "" : "; ") + std::string(psz); };
  // The high digit is 4 for a video block of up to 15 bytes: 4f passes, while 50, a video block of
  // 16, does not.
  if (b[4] >> 4 != 4) {
    std::snprintf(sz, sizeof sz, "its first data block (byte %d, %02x) is no video block of up to 15 bytes",
                  kFirstByte + 4, b[4]);
    add(sz);
  }
  if (b[nAudioTag] >> 4 != 2) {
    std::snprintf(sz, sizeof sz, "byte %d (%02x) is no audio tag", kFirstByte + nAudioTag, b[nAudioTag]);
    add(sz);
  }
  // Byte 2 of a CTA-861 block gives the offset of its first descriptor; in the example above it
  // has to be 26, hexadecimal 1a, which is byte 154 of the image.
  if (nEnd != b[2]) {
    std::snprintf(sz, sizeof sz, "its descriptors start at byte %d, the groups' at byte %d",
                  kFirstByte + b[2], kFirstByte + nEnd);
    add(sz);
  }
  if (why.empty()) return "";
  return "This block does not follow the page's groups: " + why +
         ". The group labels do not name the bytes they show.";
}

void CEdidBlock1Page::ShowLayoutNote() {
  CWnd* pNote = GetDlgItem(IDC_CEA_LAYOUT_NOTE);
  if (!pNote) return;
  // Judges the bytes held in the image, not what is typed in the fields; an empty answer hides the
  // note left by an earlier load.
  const std::string why = LayoutMisfit(m_image);
  pNote->SetWindowText(why.c_str());
  pNote->ShowWindow(why.empty() ? SW_HIDE : SW_SHOW);
}
