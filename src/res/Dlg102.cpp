// The main dialog.
#include "resource.h"
#include "templates.h"

namespace {
// Extended styles, which go in the field after the ordinary style; the progress bar and the bitmap
// use them.
constexpr DWORD kSunken = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// CBS_DROPDOWNLIST lets the user pick but not type, and without CBS_SORT the entries keep the
// order of their array.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;

// The list index is one less than the port number: "COM 1" is at 0 and "COM 9" at 8.
const char* const kPorts[] = {"COM 1", "COM 2", "COM 3", "COM 4", "COM 5",
                              "COM 6", "COM 7", "COM 8", "COM 9"};
const char* const kBauds[] = {"9600", "19200", "28800", "57600"};

// Each entry gives kind, ID, text, x, y, width, height and style, then the extended style and list
// strings where needed. Positions are in dialog units, and the order of entries sets the tab
// order. OK and Cancel lack WS_VISIBLE, so they take no room on view while their IDs remain in the
// dialog. For the two drop-downs the height, 70 or 80, includes the opened list. Captions and
// field texts share the IDC_STATIC ID, so they cannot be told apart by it.
const AfxDlgItem kItems[] = {
    {AfxCtl::Button, IDOK, "OK", 0, 0, 6, 6, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {AfxCtl::Button, IDCANCEL, "Cancel", 0, 0, 6, 6, BS_PUSHBUTTON | WS_TABSTOP},
    {AfxCtl::Button, IDC_STATIC, "EDID Information", 7, 70, 211, 95, BS_GROUPBOX | BS_FLAT | WS_VISIBLE},
    {AfxCtl::Static, IDC_STATIC, "EDID Code Path :", 20, 85, 60, 8, SS_LEFT | WS_VISIBLE},
    {AfxCtl::Edit, IDC_CODE_PATH, "", 26, 97, 179, 14,
     ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDC_LOAD_FILE, "&Load File", 25, 140, 50, 14, kButton},
    {AfxCtl::Button, IDC_SAVE_FILE, "&Save File", 90, 140, 50, 14, kButton},
    {AfxCtl::Button, IDC_ANALYZE, "&Analyze", 155, 140, 50, 14, kButton},
    {AfxCtl::Button, IDC_STATIC, "RS-232 Setting", 7, 177, 116, 91, BS_GROUPBOX | BS_FLAT | WS_VISIBLE},
    {AfxCtl::Button, IDC_READ_EDID, "Read EDID", 141, 189, 75, 14, kButton},
    {AfxCtl::Button, IDC_WRITE_EDID, "Write EDID", 141, 215, 75, 14, kButton},
    {AfxCtl::Progress, IDC_PROGRESS, "", 0, 270, 227, 11, WS_BORDER, kSunken},
    {AfxCtl::Static, IDC_STATIC, "#129", 5, 5, 81, 60, SS_BITMAP | WS_VISIBLE, kSunken},
    {AfxCtl::ComboBox, IDC_PORT, "", 57, 196, 59, 70, kList, 0, kPorts},
    {AfxCtl::ComboBox, IDC_BAUD, "", 58, 220, 58, 80, kList, 0, kBauds},
    {AfxCtl::Static, IDC_STATIC, "Port Select:      ", 17, 200, 40, 8, SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE},
    {AfxCtl::Static, IDC_STATIC, "Baud Rate:   ", 16, 224, 40, 8, SS_LEFT | WS_VISIBLE},
    {AfxCtl::Button, IDC_AUTO_SCAN, "Auto Scan ComPort", 38, 243, 75, 14, kButton},
    {AfxCtl::Button, IDC_MONITOR_WRITER, "DVI Moniter Writer", 141, 241, 75, 14, kButton},
    {AfxCtl::Static, IDC_STATIC, "Vexmora Display Tools", 95, 15, 117, 25, SS_CENTER},
    {AfxCtl::Static, IDC_LINK, VEXMORA_WEB_ADDRESS, 100, 47, 118, 15,
     SS_CENTER | SS_CENTERIMAGE | WS_VISIBLE},
    {AfxCtl::Static, IDC_BLANK, "", 25, 116, 180, 14, SS_LEFT | SS_CENTERIMAGE | WS_VISIBLE},
};
// Every window the main window opens, one entry each.
const AfxMenuEntry kMenu[] = {
    {"&File", 0},
    {"&Load File...", ID_FILE_LOAD},
    {"Load from &Display...", ID_FILE_LOADDISPLAY},
    {"&Save File...", ID_FILE_SAVE},
    {nullptr, 0},
    {"E&xit", ID_FILE_EXIT},
    {"&View", 0},
    {"EDID &Summary...", ID_VIEW_SUMMARY},
    {"&Analyze...", ID_VIEW_ANALYZE},
    // The box's commands arrive as their buttons' clicks.
    {"&Device", 0},
    {"&Read EDID", IDC_READ_EDID},
    {"&Write EDID", IDC_WRITE_EDID},
    {"Write EDID and &Verify", ID_DEVICE_WRITE_VERIFY},
    {"&DVI Moniter Writer", IDC_MONITOR_WRITER},
    {"Auto &Scan ComPort", IDC_AUTO_SCAN},
    {nullptr, 0},
    {"&Production...", ID_DEVICE_PRODUCTION},
    {"&Help", 0},
    {"&About Vexmora...", ID_HELP_ABOUT},
};
// The size is 225 by 281 units, and the progress bar, at 270 with height 11, ends exactly at the
// bottom edge; a taller bar needs a taller dialog. The units scale with the font, so another font
// or size rescales the whole layout. In the menu table, a text with ID 0 heads a menu and a null
// text stands between groups of commands.
const AfxDlgTemplate kTemplate = {
    IDD_VEXMORA_DIALOG,
    "Vexmora",
    0,
    0,
    225,
    281,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
    WS_EX_APPWINDOW,
    "MS Sans Serif",
    8,
    kItems,
    kMenu};
}  // namespace

// The template is a constant of this file that lasts as long as the program, so the caller must
// not free it.
const AfxDlgTemplate* DialogTemplate102() { return &kTemplate; }
