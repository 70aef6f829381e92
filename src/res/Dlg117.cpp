// Production: unit after unit, each with its own serial, into the ledger.
#include "resource.h"
#include "templates.h"

namespace {
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
// Index 0 is the box and index 1 the monitor, the order in which CDialog::OnInitDialog appends
// them to the combo box; reordering them changes what a selected index means.
const char* const kTargets[] = {"Box (write and read back)", "Monitor (through the box)"};
// Labels of edit fields are 8 units high and sit 2 below the top of their 12-unit field, so the
// texts line up: First serial has its label at 48 and its field at 46. The widest controls end at
// 300: the progress bar is 7 + 293, and the buttons step by 54 (142, 196, 250) so that Close ends
// at 250 + 50.
const AfxDlgItem kItems[] = {
    {AfxCtl::Static, IDC_STATIC, "Image:", 7, 8, 60, 8, kLabel},
    {AfxCtl::Static, IDC_PROD_IMAGE, "", 70, 8, 230, 8, kLabel},
    {AfxCtl::Static, IDC_STATIC, "Next serial:", 7, 26, 60, 8, kLabel},
    {AfxCtl::Static, IDC_PROD_NEXT, "", 70, 20, 230, 20, kLabel},
    {AfxCtl::Static, IDC_STATIC, "First serial:", 7, 48, 60, 8, kLabel},
    {AfxCtl::Edit, IDC_PROD_FROM, "", 70, 46, 80, 12, kField},
    {AfxCtl::Static, IDC_STATIC, "Serial text:", 7, 64, 60, 8, kLabel},
    {AfxCtl::Edit, IDC_PROD_TEXT, "", 70, 62, 80, 12, kField},
    {AfxCtl::Static, IDC_STATIC, "{serial} or {serial:0Nd}", 156, 64, 140, 8, kLabel},
    {AfxCtl::Static, IDC_STATIC, "Made:", 7, 80, 60, 8, kLabel},
    {AfxCtl::Edit, IDC_PROD_MADE, "", 70, 78, 80, 12, kField},
    {AfxCtl::Static, IDC_STATIC, "auto or WW/YYYY", 156, 80, 140, 8, kLabel},
    {AfxCtl::Static, IDC_STATIC, "Target:", 7, 96, 60, 8, kLabel},
    {AfxCtl::ComboBox, IDC_PROD_TARGET, "", 70, 94, 130, 40,
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, kTargets},
    {AfxCtl::Static, IDC_STATIC, "Ledger:", 7, 112, 60, 8, kLabel},
    {AfxCtl::Edit, IDC_PROD_LEDGER, "", 70, 110, 230, 12, kField},
    {AfxCtl::Static, IDC_STATIC, "Station:", 7, 128, 60, 8, kLabel},
    {AfxCtl::Edit, IDC_PROD_STATION, "", 70, 126, 130, 12, kField},
    {AfxCtl::Progress, IDC_PROD_PROGRESS, "", 7, 144, 293, 8, WS_BORDER | WS_VISIBLE},
    {AfxCtl::ListView, IDC_PROD_UNITS, "", 7, 156, 293, 80,
     LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDOK, "&Program", 142, 242, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDC_PROD_STOP, "&Stop", 196, 242, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDCANCEL, "Close", 250, 242, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
// Only a view of kItems is kept here, so that array needs static storage too. The client area
// leaves 7 units beyond the controls: 300 + 7 = 307 across, 242 + 14 + 7 = 263 down.
const AfxDlgTemplate kTemplate = {IDD_PRODUCTION,
                                  "Production",
                                  0,
                                  0,
                                  307,
                                  263,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                  0,
                                  "MS Sans Serif",
                                  8,
                                  kItems};
}  // namespace

// The result points to a constant of static lifetime: callers may keep it and must not free it.
const AfxDlgTemplate* DialogTemplate117() { return &kTemplate; }
