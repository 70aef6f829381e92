// The EDID Summary window's pages, each a child laid out for the tab
// strip's area (318 by 256 dialog units).
#include <array>
#include <vector>

#include "resource.h"
#include "templates.h"

namespace {
// WS_CHILD makes CDialog::Create build a page in its parent's client coordinates rather than a
// window of its own. WS_VISIBLE is left out, so a page stays hidden until it is shown, which lets
// all the pages share one area.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
// The bits equal kLabel's: SS_LEFT breaks lines by itself, and the item's height decides whether a
// second line can be seen.
constexpr DWORD kWrap = SS_LEFT | WS_VISIBLE;  // 16 units or more high: it wraps
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;
constexpr DWORD kTyped = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// On Windows a combo's cy includes its open list. IDC_VIC_TABLE at y 236 with cy 120 therefore
// reaches past the page's 256 units only while it is dropped down.
constexpr DWORD kPicked = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
// LVS_SHOWSELALWAYS keeps the chosen row marked after the focus moves to a button that acts on it,
// and LVS_NOSORTHEADER stops the headings from acting as buttons.
constexpr DWORD kList =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

// The template holds only a span, so the items must outlive it and must not move: static arrays,
// or vectors that are no longer changed.
AfxDlgTemplate Page(UINT nID, std::span<const AfxDlgItem> items) {
  return {nID, "", 0, 0, 318, 256, kPage, 0, "MS Sans Serif", 8, items};
}

const AfxDlgItem kDecode[] = {
    {AfxCtl::TreeView, IDC_SUMMARY_BLOCKS, "", 0, 0, 318, 256,
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP |
         WS_VISIBLE},
};

// Ten labelled fields, then the new preferred mode and the block choices.
const char* const kFieldLabels[] = {
    "Manufacturer:", "Product code:", "Serial number:", "Made:",          "EDID version:",
    "Input:",        "Preferred:",    "Monitor name:",  "Serial string:", "Extensions:"};
// Shown only; the others take typing.
constexpr bool kReadOnly[] = {false, false, false, false, true, true, true, false, false, true};
// Control numbers and positions both follow from the row index, so kFieldLabels and kReadOnly must
// keep the same order and length as the loop.
std::vector<AfxDlgItem> FieldItems() {
  std::vector<AfxDlgItem> items;
  for (int i = 0; i < 10; ++i) {
    // Rows are 15 units apart: the last, i = 9, starts at 139 and ends at 151, just above the
    // combo at 154. Its number, 1529, is the last one free before IDC_PREFERRED_MODE.
    const int y = 4 + 15 * i;
    items.push_back({AfxCtl::Static, IDC_STATIC, kFieldLabels[i], 4, y + 2, 66, 8, kLabel});
    // ES_READONLY blocks typing but leaves the field a tab stop whose text can be selected and
    // copied.
    items.push_back(
        {AfxCtl::Edit, IDC_FIELD0 + i, "", 74, y, 240, 12, kEdit | (kReadOnly[i] ? ES_READONLY : 0u)});
  }
  const AfxDlgItem rest[] = {
      {AfxCtl::Static, IDC_STATIC, "New preferred:", 4, 156, 66, 8, kLabel},
      {AfxCtl::ComboBox, IDC_PREFERRED_MODE, "", 74, 154, 146, 120, kTyped},
      {AfxCtl::ComboBox, IDC_PREFERRED_STANDARD, "", 224, 154, 90, 100, kPicked},
      {AfxCtl::Static, IDC_PREFERRED_PREVIEW, "", 74, 170, 240, 24, kWrap},
      {AfxCtl::Static, IDC_STATIC, "Audio:", 4, 199, 66, 8, kLabel},
      {AfxCtl::Button, IDC_BASIC_AUDIO, "Basic audio (CEA-861)", 74, 198, 200, 10, kCheck},
      {AfxCtl::Button, IDC_DROP_EXTENSIONS, "Drop the extension blocks", 74, 212, 200, 10, kCheck},
  };
  // Appended last because template order is tab order: the focus passes through the ten fields
  // first.
  items.insert(items.end(), std::begin(rest), std::end(rest));
  return items;
}

// The preview takes eight lines: its timing's three, the range limits' one
// and each limit the mode crosses, with room for a long line to wrap. The
// list's buttons stand beside it to make that room; the list shows six rows.
const AfxDlgItem kTimings[] = {
    {AfxCtl::Button, IDC_STATIC, "Detailed timings", 0, 0, 318, 172, kGroup},
    {AfxCtl::ListView, IDC_TIMING_LIST, "", 6, 10, 240, 76, kList},
    {AfxCtl::Button, IDC_REMOVE_TIMING, "Remove", 250, 10, 62, 14, kButton},
    {AfxCtl::Button, IDC_MAKE_PREFERRED, "Make Preferred", 250, 28, 62, 14, kButton},
    {AfxCtl::ComboBox, IDC_TIMING_MODE, "", 6, 90, 146, 120, kTyped},
    {AfxCtl::ComboBox, IDC_TIMING_STANDARD, "", 156, 90, 98, 100, kPicked},
    {AfxCtl::Button, IDC_ADD_TIMING, "Add", 258, 90, 54, 14, kButton},
    {AfxCtl::Static, IDC_TIMING_PREVIEW, "", 6, 106, 306, 64, kWrap},
    {AfxCtl::Button, IDC_STATIC, "Video formats (VICs): checked ones are kept", 0, 176, 318, 80, kGroup},
    {AfxCtl::ListView, IDC_VIC_LIST, "", 6, 186, 306, 46, kList},
    {AfxCtl::ComboBox, IDC_VIC_TABLE, "", 6, 236, 144, 120, kPicked},
    {AfxCtl::Button, IDC_VIC_NATIVE, "native", 154, 238, 40, 10, kCheck},
    {AfxCtl::Button, IDC_ADD_VIC, "Add VIC", 196, 236, 54, 14, kButton},
    {AfxCtl::Button, IDC_TOGGLE_NATIVE, "Toggle Native", 254, 236, 58, 14, kButton},
};

// Speaker boxes in four columns; the window names them and hides the rest.
std::vector<AfxDlgItem> AudioItems() {
  std::vector<AfxDlgItem> items = {
      {AfxCtl::Button, IDC_STATIC, "Audio and speakers", 0, 0, 318, 102, kGroup},
      {AfxCtl::Static, IDC_STATIC, "Audio formats:", 6, 12, 66, 8, kLabel},
      {AfxCtl::ComboBox, IDC_AUDIO_PRESET, "", 76, 10, 160, 100, kPicked},
      {AfxCtl::Static, IDC_STATIC, "Speakers:", 6, 28, 66, 8, kLabel},
  };
  // Column is k % 4 and row is k / 4. Box 23 lands at x 256, y 87 and ends at 312 by 97, inside
  // the 318 by 102 group. The numbers run from 1561 to 1584, so more boxes must stay below
  // IDC_RANGE_NOW, 1590.
  for (int k = 0; k < 24; ++k)
    items.push_back(
        {AfxCtl::Button, IDC_SPEAKER_BOX0 + k, "", 76 + 60 * (k % 4), 27 + 12 * (k / 4), 56, 10, kCheck});
  const AfxDlgItem rest[] = {
      {AfxCtl::Button, IDC_STATIC, "Display range limits", 0, 106, 318, 64, kGroup},
      {AfxCtl::Static, IDC_STATIC, "Now:", 6, 118, 66, 8, kLabel},
      {AfxCtl::Static, IDC_RANGE_NOW, "", 76, 118, 236, 16, kWrap},
      {AfxCtl::Static, IDC_STATIC, "Change:", 6, 138, 66, 8, kLabel},
      {AfxCtl::ComboBox, IDC_RANGE_CHOICE, "", 76, 136, 160, 100, kPicked},
      {AfxCtl::Static, IDC_STATIC, "Limits:", 6, 154, 66, 8, kLabel},
      {AfxCtl::Edit, IDC_RANGE_LIMITS, "", 76, 152, 236, 12, kEdit},
      {AfxCtl::Button, IDC_STATIC, "HDMI", 0, 174, 318, 32, kGroup},
      {AfxCtl::Static, IDC_STATIC, "Physical address:", 6, 188, 66, 8, kLabel},
      {AfxCtl::Edit, IDC_HDMI_ADDRESS, "", 76, 186, 80, 12, kEdit},
  };
  items.insert(items.end(), std::begin(rest), std::end(rest));
  return items;
}

const AfxDlgItem kFindings[] = {
    {AfxCtl::ListView, IDC_FINDING_LIST, "", 0, 0, 318, 256, kList},
};

// The status line ends at 18 and the list fills the page from 20 down to 256.
const AfxDlgItem kCompare[] = {
    {AfxCtl::Static, IDC_COMPARE_STATUS, "Nothing compared yet.", 0, 2, 318, 16, kWrap},
    {AfxCtl::ListView, IDC_DIFFERENCE_LIST, "", 0, 20, 318, 236, kList},
};
}  // namespace

// Looks up a page by its dialog number. The tables are built on the first call and kept until the
// program ends, so a returned pointer stays valid between calls.
const AfxDlgTemplate* SummaryPageTemplate(UINT nIDTemplate) {
  static const std::vector<AfxDlgItem> fields = FieldItems();
  static const std::vector<AfxDlgItem> audio = AudioItems();
  // Must come after the two vectors, since its spans point into their storage. The size is written
  // out: a page added here needs a larger count, and a count larger than the list would leave
  // empty templates numbered 0.
  static const std::array<AfxDlgTemplate, 6> pages = {
      Page(IDD_SUMMARY_DECODE, kDecode),     Page(IDD_SUMMARY_FIELDS, fields),
      Page(IDD_SUMMARY_TIMINGS, kTimings),   Page(IDD_SUMMARY_AUDIO, audio),
      Page(IDD_SUMMARY_FINDINGS, kFindings), Page(IDD_SUMMARY_COMPARE, kCompare),
  };
  // The loop variable has to be a reference, because the address returned must be that of the
  // array's element and not of a copy that ends with the loop.
  for (const AfxDlgTemplate& t : pages)
    if (t.nID == nIDTemplate) return &t;
  // A number that belongs to none of these pages gives null, which the caller has to expect.
  return nullptr;
}
