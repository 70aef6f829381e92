/*
 * Turns resource numbers into dialog templates and menu texts through two switches, with nullptr
 * for a number they don't know. Callers get pointers to constant data owned by the resources, and
 * a new dialog can be found by number only once it has a case here.
 */
#include "templates.h"

#include "resource.h"

// An explicit switch rather than self-registration: a static library drops
// objects nothing refers to.
const AfxDlgTemplate* AfxFindDialogTemplate(UINT nIDTemplate) {
  switch (nIDTemplate) {
    case IDD_ABOUTBOX:
      return DialogTemplate100();
    case IDD_VEXMORA_DIALOG:
      return DialogTemplate102();
    case IDD_EDID_CODE:
      return DialogTemplate103();
    case IDD_EDID_BLOCK0:
      return DialogTemplate107();
    case IDD_EDID_BLOCK1:
      return DialogTemplate108();
    case IDD_LOAD_DISPLAY:
      return DialogTemplate109();
    case IDD_EDID_SUMMARY:
      return DialogTemplate110();
    case IDD_PRODUCTION:
      return DialogTemplate117();
    // The six pages share one function, which needs the number to pick among them.
    case IDD_SUMMARY_DECODE:
    case IDD_SUMMARY_FIELDS:
    case IDD_SUMMARY_TIMINGS:
    case IDD_SUMMARY_AUDIO:
    case IDD_SUMMARY_FINDINGS:
    case IDD_SUMMARY_COMPARE:
      return SummaryPageTemplate(nIDTemplate);
    default:
      return nullptr;
  }
}

// The ampersand in a text marks the next letter as the menu's access key.
const char* AfxFindStringResource(UINT nID) {
  switch (nID) {
    case IDS_ABOUTBOX:
      return "&About Vexmora...";
    case IDS_EDIDSUMMARY:
      return "EDID &Summary...";
    case IDS_LOADDISPLAY:
      return "Load from &Display...";
    case IDS_PRODUCTION:
      return "&Production...";
    default:
      return nullptr;
  }
}
