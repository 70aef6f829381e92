// Load from Display: the connected displays that give an EDID.
#include "resource.h"
#include "templates.h"

namespace {
// Lays out a small dialog with one drop-down and OK and Cancel. The drop-down is given no choices
// here, so it starts empty and must be filled at run time. Its height of 80 counts the opened
// list, which is why it may exceed the dialog's 59.
const AfxDlgItem kItems[] = {
    {AfxCtl::Static, IDC_STATIC, "Connected displays:", 7, 7, 120, 8, SS_LEFT | WS_VISIBLE},
    {AfxCtl::ComboBox, IDC_DISPLAY_LIST, "", 7, 18, 230, 80,
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDOK, "OK", 133, 38, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDCANCEL, "Cancel", 187, 38, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
// The width is the right edge shared by the list and Cancel, 237, plus a margin of 7.
const AfxDlgTemplate kTemplate = {IDD_LOAD_DISPLAY,
                                  "Load from Display",
                                  0,
                                  0,
                                  244,
                                  59,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                  0,
                                  "MS Sans Serif",
                                  8,
                                  kItems};
}  // namespace

const AfxDlgTemplate* DialogTemplate109() { return &kTemplate; }
