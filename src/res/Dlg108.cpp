// The editor's CEA extension page (its fields come with the page).
#include "resource.h"
#include "templates.h"

const AfxDlgTemplate* DialogTemplate108() {
  static const AfxDlgTemplate t = {IDD_EDID_BLOCK1, "", 0, 0, 500, 358, WS_CHILD | DS_CONTROL, 0,
                                   "MS Sans Serif", 8,  {}};
  return &t;
}
