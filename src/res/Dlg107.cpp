// The editor's base block page: 128 byte fields under the names of the
// EDID 1.3 base block. Fields come in byte order, so the tab order is the
// byte order.
#include <vector>

#include "resource.h"
#include "templates.h"

namespace {
// Builds the base block page from a table of groups, each an optional box, an optional label and
// up to two rows of fields. BuildItems() walks the table once and numbers the fields as it goes,
// so a field's place in the table decides which byte it stands for. DialogTemplate107() does this
// on its first call and returns the same template afterwards.
constexpr DWORD kField = ES_LEFT | ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;

struct Box {
  const char* pszCaption;  // nullptr: the row continues the box above
  int x, y, cx, cy;
};
struct Label {
  const char* pszText;  // nullptr: none
  int x, y, cx;
};
// An empty row has nCount 0 and adds no fields, so a group with one row leaves the second as {}.
struct Row {
  int x, y, nCount;
};
struct Group {
  Box box;
  Label label;
  Row rows[2];
};

// Fields follow each other every 25 units within a row.
const Group kGroups[] = {
    {{"Header", 10, 15, 210, 30}, {}, {{15, 25, 8}, {}}},
    {{"Vendor / Product ID", 10, 55, 110, 30}, {}, {{15, 65, 4}, {}}},
    {{"Serial Number", 10, 95, 110, 30}, {}, {{15, 105, 4}, {}}},
    {{"Week / Year Manufacture", 10, 135, 100, 30}, {}, {{15, 145, 2}, {}}},
    {{"Version / Revision Number", 125, 135, 100, 30}, {}, {{130, 145, 2}, {}}},
    {{"Video Input Definition", 10, 175, 80, 30}, {}, {{15, 185, 1}, {}}},
    {{"Max Horizontal / Vertical Image Size", 100, 175, 125, 30}, {}, {{105, 185, 2}, {}}},
    {{"Gamma / Feature_Support", 10, 215, 95, 30}, {}, {{15, 225, 2}, {}}},
    {{"Color Characteristics", 10, 255, 135, 45}, {}, {{15, 265, 5}, {15, 280, 5}}},
    {{"Established Timings", 10, 310, 85, 30}, {}, {{15, 320, 3}, {}}},
    {{"Standard Timing ID", 245, 15, 210, 45}, {}, {{250, 25, 8}, {250, 40, 8}}},
    {{"Detailed Timing Description", 245, 70, 240, 105},
     {"NO. 1", 255, 85, 30},
     {{255, 95, 9}, {255, 110, 9}}},
    {{}, {"NO. 2", 255, 130, 25}, {{255, 140, 9}, {255, 155, 9}}},
    {{"Monitor Descriptor Currently Mandatory", 245, 185, 240, 110},
     {"NO. 1 ", 255, 200, 25},
     {{255, 210, 9}, {255, 225, 9}}},
    {{}, {"NO. 2", 255, 250, 18}, {{255, 260, 9}, {255, 275, 9}}},
    {{"Extersion Flag / CheckSum", 245, 310, 100, 30}, {}, {{250, 320, 2}, {}}},
};

std::vector<AfxDlgItem> BuildItems() {
  std::vector<AfxDlgItem> items;
  // Runs on across rows and groups and is never reset. The counts in kGroups must add up to 128: a
  // changed count shifts the ID of each field after it. The ten groups before "Standard Timing ID"
  // hold 38 fields, so its first one is IDC_BYTE0 + 38.
  int nByte = 0;
  for (const Group& g : kGroups) {
    if (g.box.pszCaption)
      items.push_back(
          {AfxCtl::Button, IDC_STATIC, g.box.pszCaption, g.box.x, g.box.y, g.box.cx, g.box.cy, kGroup});
    if (g.label.pszText)
      items.push_back(
          {AfxCtl::Static, IDC_STATIC, g.label.pszText, g.label.x, g.label.y, g.label.cx, 8, kLabel});
    for (const Row& r : g.rows) {
      for (int i = 0; i < r.nCount; ++i, ++nByte) {
        const int nID = IDC_BYTE0 + nByte;
        // The fourth serial-number byte keeps letters as they come.
        const DWORD style = nID == IDC_BYTE15 ? kField & ~ES_UPPERCASE : kField;
        // Fields 21 wide at steps of 25 leave gaps of 4; a row of nine from x 255 ends at 255 +
        // 200 + 21 = 476, inside its box's edge at 485.
        items.push_back({AfxCtl::Edit, nID, "", r.x + 25 * i, r.y, 21, 14, style});
      }
    }
  }
  return items;
}
}  // namespace

const AfxDlgTemplate* DialogTemplate107() {
  // Must be declared before the template, which is initialized from it, and be static like it, as
  // the template is used after this function returns.
  static const std::vector<AfxDlgItem> items = BuildItems();
  static const AfxDlgTemplate t = {IDD_EDID_BLOCK0, "", 0,    0, 500, 358, WS_CHILD | DS_CONTROL, 0,
                                   "MS Sans Serif", 8,  items};
  return &t;
}
