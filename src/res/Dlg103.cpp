// The "EDID Code" editor. Its controls come with the editor pages.
#include "resource.h"
#include "templates.h"

namespace {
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
                                  {}};
}  // namespace

const AfxDlgTemplate* DialogTemplate103() { return &kTemplate; }
