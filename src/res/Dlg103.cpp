// The "EDID Code" editor: the tab strip that holds the pages, the hidden
// unit-number list and the two buttons.
#include "resource.h"
#include "templates.h"

namespace {
// Lays out the frame of the editor: a tab strip over the full width, and below it a row with OK,
// Cancel and a unit-number choice that is created but not shown. The strip is 370 units high,
// which leaves room for the pages of 358 and 361 units.
const char* const kUnits[] = {"1", "2"};

// The buttons have IDs of their own, so Enter and Esc, which Windows reports as IDOK and IDCANCEL,
// do not press them.
const AfxDlgItem kItems[] = {
    {AfxCtl::Tab, IDC_TAB_BLOCKS, "", 0, 0, 500, 370, WS_VISIBLE},
    {AfxCtl::ComboBox, IDC_UNIT_NUMBER, "", 93, 390, 48, 81,
     CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, kUnits},
    {AfxCtl::Static, IDC_STATIC, "EDID Code Unit Number : ", 7, 390, 80, 12, SS_CENTER},
    {AfxCtl::Button, IDC_EDID_OK, "OK", 161, 390, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDC_EDID_CANCEL, "Cancel", 274, 390, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
const AfxDlgTemplate kTemplate = {IDD_EDID_CODE,
                                  "EDID Code",
                                  0,
                                  0,
                                  500,
                                  420,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
                                  0,
                                  "MS Sans Serif",
                                  8,
                                  kItems};
}  // namespace

const AfxDlgTemplate* DialogTemplate103() { return &kTemplate; }
