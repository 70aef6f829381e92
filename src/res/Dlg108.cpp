// The editor's CEA extension page: 166 byte fields, the two tag drop-downs,
// the two optional-block check boxes, twelve group boxes and a note for a
// block they do not fit. Fields follow
// each other every 25 units within a row.
#include <vector>

#include "resource.h"
#include "templates.h"

namespace {
// ES_UPPERCASE turns typed hex digits into capitals, the same form the tag lists use.
constexpr DWORD kField = ES_LEFT | ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;
// CBS_DROPDOWN, unlike a plain list, also takes typed text, so a tag need not be one of those
// listed.
constexpr DWORD kTag = CBS_DROPDOWN | CBS_UPPERCASE | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;

// In a CEA data block header the top three bits are the kind and the low five the length. 41 is
// kind 2, video, with 1 byte following, and 4F has 15, as many as the block has fields. The audio
// tags are kind 1 in the same way.
const char* const kVideoTags[] = {"41", "42", "43", "44", "45", "46", "47", "48",
                                  "49", "4A", "4B", "4C", "4D", "4E", "4F"};
const char* const kAudioTags[] = {"21", "22", "23", "24", "25", "26", "27", "28",
                                  "29", "2A", "2B", "2C", "2D", "2E", "2F"};

struct Row {
  int nFirstID, nCount, x, y;
};

// Field i gets ID nFirstID + i, so the IDs of a row must be consecutive in resource.h. Four fields
// from x 15 start at 15, 40, 65 and 90; each is 21 wide, leaving a gap of 4.
void AddRow(std::vector<AfxDlgItem>& items, const Row& r) {
  for (int i = 0; i < r.nCount; ++i)
    items.push_back({AfxCtl::Edit, r.nFirstID + i, "", r.x + 25 * i, r.y, 21, 14, kField});
}

void AddGroup(std::vector<AfxDlgItem>& items, const char* pszCaption, int x, int y, int cx, int cy) {
  items.push_back({AfxCtl::Button, IDC_STATIC, pszCaption, x, y, cx, cy, kGroup});
}

// The order of the calls is the tab order, so a field added out of place is also reached out of
// place.
std::vector<AfxDlgItem> BuildItems() {
  std::vector<AfxDlgItem> items;
  AddGroup(items, "CEA Extension Header", 10, 15, 110, 30);
  AddRow(items, {IDC_CEA_FIELD0, 4, 15, 25});

  AddGroup(items, "Video Data Block", 10, 60, 225, 45);
  items.push_back({AfxCtl::ComboBox, IDC_VIDEO_TAG, "", 15, 72, 37, 70, kTag, 0, kVideoTags});
  AddRow(items, {IDC_VIDEO0, 7, 55, 71});
  // Starting one column further left lines this row up with the one above: its eighth field is at
  // 30 + 175 = 205, as is the seventh there, 55 + 150.
  AddRow(items, {IDC_VIDEO0 + 7, 8, 30, 86});

  AddGroup(items, "Audio Data Block", 10, 125, 225, 45);
  items.push_back({AfxCtl::ComboBox, IDC_AUDIO_TAG, "", 15, 135, 37, 70, kTag, 0, kAudioTags});
  AddRow(items, {IDC_AUDIO0, 7, 55, 135});
  AddRow(items, {IDC_AUDIO0 + 7, 8, 30, 150});

  // The check boxes lie on their boxes' top edges as their titles.
  AddGroup(items, "", 10, 190, 110, 30);
  items.push_back({AfxCtl::Button, IDC_SPEAKER_BLOCK, "Speaker Allocation Block", 17, 188, 94, 10, kCheck});
  AddRow(items, {IDC_SPEAKER0, 4, 15, 200});

  AddGroup(items, "", 10, 240, 160, 30);
  items.push_back({AfxCtl::Button, IDC_VENDOR_BLOCK, "Vendor Specific Data Block", 17, 238, 99, 10, kCheck});
  AddRow(items, {IDC_VENDOR0, 6, 15, 249});

  AddGroup(items, "Third Detailed Timing", 10, 290, 235, 45);
  AddRow(items, {IDC_CEA_FIELD0 + 4, 9, 15, 300});
  AddRow(items, {IDC_CEA_FIELD0 + 13, 9, 15, 315});

  const char* const kRightDescriptors[] = {"Fourth Detailed Timing", "Fifth Detailed Timing",
                                           "Sixth Detailed Timing", "Seventh Detailed Timing"};
  for (int d = 0; d < 4; ++d) {
    const int y = 15 + 50 * d;
    // A detailed timing has 18 bytes, shown as two rows of 9. IDs 0 to 3 are the header and 4 to
    // 21 the third timing, so these start at 22; for d = 3 they run from 76 to 93.
    const int nFirstID = IDC_CEA_FIELD0 + 22 + 18 * d;
    AddGroup(items, kRightDescriptors[d], 255, y, 235, 45);
    AddRow(items, {nFirstID, 9, 260, y + 10});
    AddRow(items, {nFirstID + 9, 9, 260, y + 25});
  }

  AddGroup(items, "Padding Bytes", 255, 220, 235, 75);
  AddRow(items, {IDC_PADDING0, 9, 260, 230});
  AddRow(items, {IDC_PADDING0 + 9, 9, 260, 245});
  AddRow(items, {IDC_PADDING0 + 18, 9, 260, 260});
  // Three rows of 9 and this one of 4 make 31 padding fields, with IDs 0 to 30 from IDC_PADDING0.
  AddRow(items, {IDC_PADDING0 + 27, 4, 260, 275});

  AddGroup(items, "Checksum", 255, 305, 63, 30);
  AddRow(items, {IDC_CEA_CHECKSUM, 1, 260, 315});

  // Hidden until a block's data blocks do not follow the groups above.
  items.push_back({AfxCtl::Static, IDC_CEA_LAYOUT_NOTE, "", 10, 337, 480, 16, SS_LEFT});
  return items;
}
}  // namespace

const AfxDlgTemplate* DialogTemplate108() {
  // Built once, at the first call, and before t, which is made from it. Both are static, so the
  // returned pointer stays valid and later calls give the same one.
  static const std::vector<AfxDlgItem> items = BuildItems();
  static const AfxDlgTemplate t = {IDD_EDID_BLOCK1, "", 0,    0, 500, 361, WS_CHILD | DS_CONTROL, 0,
                                   "MS Sans Serif", 8,  items};
  return &t;
}
