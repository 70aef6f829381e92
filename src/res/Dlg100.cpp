// The About box. Its version and year are the project's (version.h).
#include "resource.h"
#include "templates.h"
#include "version.h"

namespace {
// Holds the About box as constant data: four controls and the template that carries them, which
// DialogTemplate100() hands out. The "#128" of the SS_ICON control names an icon resource, not
// text to show. The version and year macros are joined to the words around them at compile time,
// so both must be string literals.
const AfxDlgItem kItems[] = {
    {AfxCtl::Static, IDC_STATIC, "#128", 11, 17, 20, 20, SS_ICON | WS_VISIBLE},
    {AfxCtl::Static, IDC_STATIC, "Vexmora Version " VEXMORA_VERSION, 41, 17, 119, 8,
     SS_LEFT | SS_NOPREFIX | WS_VISIBLE},
    {AfxCtl::Static, IDC_STATIC, "Copyright (C) " VEXMORA_YEAR " the Vexmora developers", 40, 33, 119, 8,
     SS_LEFT | WS_VISIBLE},
    {AfxCtl::Button, IDOK, "OK", 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
};
// The width of 235 leaves 7 units to the right of OK, which ends at 178 + 50 = 228.
const AfxDlgTemplate kTemplate = {IDD_ABOUTBOX,
                                  "About Vexmora",
                                  0,
                                  0,
                                  235,
                                  55,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                  0,
                                  "MS Sans Serif",
                                  8,
                                  kItems};
}  // namespace

const AfxDlgTemplate* DialogTemplate100() { return &kTemplate; }
