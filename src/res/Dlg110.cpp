// EDID Summary: a window of its own beside the main window; its pages lie in
// the tab strip's area (SummaryPages.cpp).
#include "resource.h"
#include "templates.h"

namespace {
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const AfxDlgItem kItems[] = {
    {AfxCtl::Static, IDC_SUMMARY_STATUS, "", 7, 5, 326, 18, SS_LEFT | WS_VISIBLE},
    {AfxCtl::Tab, IDC_SUMMARY_TABS, "", 7, 26, 326, 280, WS_TABSTOP | WS_VISIBLE},
    // What the image is compared with, in a row of its own; the image's own
    // commands below it.
    {AfxCtl::Button, IDC_COMPARE_FILE, "Compare with File...", 7, 311, 84, 14, kButton},
    {AfxCtl::Button, IDC_COMPARE_BOX, "Compare with Box", 95, 311, 80, 14, kButton},
    {AfxCtl::Button, IDC_COMPARE_DISPLAY, "Compare with Display", 179, 311, 88, 14, kButton},
    {AfxCtl::Button, IDC_FIX_CHECKSUMS, "Fix Checksums", 7, 329, 64, 14, kButton},
    {AfxCtl::Button, IDC_APPLY, "Apply", 217, 329, 56, 14, kButton},
    {AfxCtl::Button, IDCANCEL, "Close", 277, 329, 56, 14, kButton},
};
const AfxDlgTemplate kTemplate = {IDD_EDID_SUMMARY,
                                  "EDID Summary",
                                  0,
                                  0,
                                  340,
                                  349,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  0,
                                  "MS Sans Serif",
                                  8,
                                  kItems};
}  // namespace

const AfxDlgTemplate* DialogTemplate110() { return &kTemplate; }
