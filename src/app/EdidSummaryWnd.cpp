/*
 * Shows the held EDID image on tabbed pages, takes edits to it and compares it with another image.
 * Show and Refresh go through Fill, which parses the image and reloads the controls and the
 * pending list edits from it. The pages forward their commands to the window, whose OnCommand
 * changes the pending lists or starts an action. Apply collects what differs from the values Fill
 * showed, works on a copy and stores that copy once every step has succeeded. FixChecksums skips
 * the pending edits and changes the held image at once. Both then refresh the window and call the
 * image-changed callback.
 */
#include "EdidSummaryWnd.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "LoadDisplayDlg.h"
#include "SummaryLists.h"
#include "SummaryPlacement.h"
#include "edit/Edit.h"
#include "io/Displays.h"
#include "io/ImageFile.h"
#include "io/Import.h"
#include "model/Blocks.h"
#include "report/Check.h"
#include "report/Diff.h"
#include "report/Fields.h"
#include "report/Summary.h"
#include "timings/Modes.h"
#include "timings/Timings.h"

namespace {

// Labels and patterns alternate between the bars; a semicolon joins several patterns under one
// label.
const char kCompareFilter[] =
    "EDID Files (*.edd)|*.edd|EDID Binaries (*.bin *.raw)|*.bin;*.raw|All Files (*.*)|*.*|";

// Indexed by Page, as are kPageTemplates and Parts::pages. A page moved in one order must move in
// all of them, or a tab shows another page's controls.
const char* const kTabTitles[CEdidSummaryWnd::kPageCount] = {"Decode", "Fields",   "Timings",
                                                             "Audio",  "Findings", "Comparison"};
const UINT kPageTemplates[CEdidSummaryWnd::kPageCount] = {IDD_SUMMARY_DECODE,   IDD_SUMMARY_FIELDS,
                                                          IDD_SUMMARY_TIMINGS,  IDD_SUMMARY_AUDIO,
                                                          IDD_SUMMARY_FINDINGS, IDD_SUMMARY_COMPARE};

using Field = CEdidSummaryWnd::Field;
using enum CEdidSummaryWnd::Field;

// Keeps at most 159 characters; snprintf cuts off the rest. The arguments go through C varargs, so
// a std::string must be passed as c_str().
template <class... Args>
std::string Printf(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The leading space lets callers append the result directly; a severity without a remark, such as
// a warning, adds nothing.
const char* SeverityText(edid::Severity severity) {
  switch (severity) {
    case edid::Severity::Unparsable:
      return " (cannot be parsed)";
    case edid::Severity::NotConformant:
      return " (not conformant)";
    default:
      return "";
  }
}

// A negative value means there is no byte to show: -1 gives "--", 10 gives "0a".
std::string HexByte(int value) { return value < 0 ? std::string("--") : Printf("%02x", value); }

// Modes offered for the preferred timing; any other can be typed.
const char* const kCommonModes[] = {"",
                                    "640x480@60",
                                    "800x600@60",
                                    "1024x768@60",
                                    "1280x720@60",
                                    "1280x800@60",
                                    "1280x1024@60",
                                    "1366x768@60",
                                    "1440x900@60",
                                    "1600x900@60",
                                    "1600x1200@60",
                                    "1680x1050@60",
                                    "1920x1080@50",
                                    "1920x1080@60",
                                    "1920x1080i@60",
                                    "1920x1200@60",
                                    "2560x1080@60",
                                    "2560x1440@60",
                                    "2560x1600@60",
                                    "3440x1440@60",
                                    "3840x2160@30",
                                    "3840x2160@60"};

// The standard list: the first entry names none (a listed DMT mode, else CVT).
struct StandardChoice {
  const char* label;
  // Appended to the mode before it is parsed: "1280x720@60" with "CVT RB" becomes
  // "1280x720@60,rb".
  const char* suffix;
};
// The empty suffix has to stay first, because Suffix falls back to entry 0 when nothing is
// selected.
const StandardChoice kStandards[] = {{"DMT when listed, else CVT", ""},
                                     {"DMT", ",dmt"},
                                     {"CVT", ",cvt"},
                                     {"CVT RB", ",rb"},
                                     {"CVT RB v2", ",rb2"},
                                     {"GTF", ",gtf"}};

const char* const kAudioChoices[] = {"As it is", "Stereo: LPCM 2.0", "5.1: LPCM, 6 channels",
                                     "7.1: LPCM, 8 channels"};
// Lies one behind kAudioChoices, whose entry 0 stands for no preset: choice 2, "5.1", is
// kAudioPresets[1]. Both arrays must keep the same order.
const edid::AudioPreset kAudioPresets[] = {edid::AudioPreset::Stereo, edid::AudioPreset::Surround51,
                                           edid::AudioPreset::Surround71};
// The position in this list is cast to summary::RangeChoice and back, so the order must follow
// that enumeration.
const char* const kRangeChoices[] = {"Keep as they are", "Auto, from every timing listed", "As typed:"};

// Strips spaces and tabs at both ends and leaves those between words: "  a b " has its first
// letter at 2 and its last at 4, so 3 characters stay. Blank text gives an empty string.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Parses the trimmed text but quotes it in the error as typed. The label brings its own colon.
bool ParseFieldNumber(const char* label, const std::string& text, long long& value, std::string& error) {
  if (edid::ParseNumber(Trimmed(text), value)) return true;
  error = std::string(label) + " \"" + text + "\": a number (decimal, or hexadecimal after 0x)";
  return false;
}

// "week 45 of 2014", or a year alone (no week given). Read word by word: a
// regular expression runs out of stack on a long line.
bool ParseMade(const std::string& text, edid::EdidEdits& edits, std::string& error) {
  // At most four words are kept, enough for the longest form, "week W of YYYY".
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    // For the last word find_first_of returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (words.size() == 4) {  // a fifth word: nothing this form reads
      words.clear();
      break;
    }
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  // The length limit also keeps std::stoll from overflowing, which would throw. Signs and other
  // non-digits are refused; value stays as it was on failure.
  const auto number = [](const std::string& word, std::size_t most, long long& value) {
    const bool ok = !word.empty() && word.size() <= most &&
                    std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) value = std::stoll(word);
    return ok;
  };
  long long week = 0, year = 0;
  // "week 45 of 2014" gives week 45 and year 2014. The digits are limited in number here, not in
  // range.
  if (words.size() == 4 && words[0] == "week" && number(words[1], 3, week) && words[2] == "of" &&
      number(words[3], 4, year)) {
    edits.week = week;
    edits.year = year;
  } else if (words.size() == 1 && number(words[0], 4, year)) {
    // Week 0 is the value FillBaseFields shows as a bare year, so the entry reads back as typed.
    edits.week = 0;
    edits.year = year;
  } else {
    // A long entry is cut to 40 characters to keep the message box readable.
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    error = "Made: \"" + shown + "\": type \"week W of YYYY\" or a year";
    return false;
  }
  return true;
}

// The bytes of a field within its block: " [54-71]", " [20]", or nothing
// for a value with no bytes of its own.
std::string ByteRange(int offset, int length) {
  if (length <= 0) return {};
  // The last byte is included: offset 54 with length 18 ends at 54 + 18 - 1 = 71.
  return length == 1 ? Printf(" [%d]", offset) : Printf(" [%d-%d]", offset, offset + length - 1);
}

// A warning names what a source may refuse; it does not fail the image.
// Both pages and the status line's counts tell the two apart alike.
const char* Tier(const edid::CheckFinding& f) {
  return f.ok ? "ok" : f.severity == edid::Severity::Warning ? "WARN" : "FAULT";
}

// Gives "FAULT: text (not conformant)" for a nonconformity and "WARN: text" for a warning, which
// has no severity remark.
std::string FaultText(const edid::CheckFinding& f) {
  return std::string(Tier(f)) + ": " + f.text + SeverityText(f.severity);
}

// The order of the tests decides. A DisplayID row is settled first, then a new row, and removal
// outranks preference. With preferredDtd 3, row 3 reads "to become preferred", row 1 "to become
// DTD 3" and row 2 stays blank.
std::string TimingChange(const summary::ListChoices& lists, const summary::TimingRow& row) {
  if (row.displayId) return "DisplayID, kept";
  if (row.dtd == 0) return "to add";
  if (row.remove) return "to remove";
  if (row.dtd == lists.preferredDtd) return row.dtd == 1 ? "preferred" : "to become preferred";
  if (row.dtd == 1) return Printf("to become DTD %d", lists.preferredDtd);
  return "";
}

// A page hands its commands to the window, which keeps the whole state.
class CSummaryPage : public CDialog {
 public:
  explicit CSummaryPage(CEdidSummaryWnd& owner) : m_owner(owner) {}
  // The controls on a page notify the page, their parent. Handing all of it on lets one OnCommand
  // serve every page; what that leaves unhandled goes to the window's CDialog::OnCommand, not the
  // page's.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override { return m_owner.OnCommand(wParam, lParam); }

 private:
  // The owner holds its pages through Parts, so it outlives them.
  CEdidSummaryWnd& m_owner;
};

}  // namespace

// Made with the C++ object, not with the window: the comparison and the notes survive a destroyed
// window, while Build sets up the pages and controls again for the next one.
struct CEdidSummaryWnd::Parts {
  CEdidSummaryWnd& wnd;
  // Belongs to the caller of the constructor and must outlive this window.
  CEdidData& image;
  CTabCtrl tabs;
  // Indexed by Page and empty until Build has run, so PageOf must not be used before the window is
  // created.
  std::vector<std::unique_ptr<CSummaryPage>> pages;
  CTreeCtrl blocks;
  CListCtrl timingList, vicList, findingList, differenceList;
  // The speaker boxes the window names, in order, with the bit each stands for.
  std::vector<std::pair<int, edid::SpeakerMask>> speakerBoxes;

  // What the fields said when filled: only a field that differs is applied.
  std::string shown[kFieldCount];
  // The lists, as the user has left them since the last refresh.
  summary::ListChoices lists;
  // What the last Apply did beyond what was asked, for the status line.
  std::string notes;
  // Set while ShowLists writes to the controls; OnCommand then ignores their change notices, which
  // would otherwise be taken as edits.
  bool filling = false;  // the controls' own notices are not the user's
  // The file, box or display compared against, as read when it was chosen.
  std::optional<edid::Image> compared;
  // A file's path, the name the box read supplied, or the display operand; it heads the
  // comparison's status line.
  std::string comparedPath;

  // The image is stored before Refresh, because the refill compares against it. The refill also
  // reloads the fields and lists, so edits not yet applied are not carried over.
  void Compare(edid::Image other, std::string name) {
    compared = std::move(other);
    comparedPath = std::move(name);
    wnd.Refresh();
    // What was asked for is the differences: show them.
    wnd.ShowPage(kComparison);
  }

  Parts(CEdidSummaryWnd& w, CEdidData& img) : wnd(w), image(img) {}

  edid::Image Held() const { return image.GetImage(); }
  CWnd& PageOf(CEdidSummaryWnd::Page p) { return *pages[static_cast<std::size_t>(p)]; }
  // Goes through Holder, so callers need not know whether a control sits on the window or on a
  // page.
  std::string Text(int nID) {
    CString s;
    wnd.Holder(nID).GetDlgItemText(nID, s);
    return s.str();
  }
  void SetText(int nID, const std::string& text) { wnd.Holder(nID).SetDlgItemText(nID, text.c_str()); }
  // The cast is unchecked: nID must be a combo box that exists on the window or on one of its
  // pages.
  CComboBox& Combo(int nID) { return *static_cast<CComboBox*>(wnd.Holder(nID).GetDlgItem(nID)); }
  CButton& Check(int nID) { return *static_cast<CButton*>(wnd.Holder(nID).GetDlgItem(nID)); }
  void Enable(int nID, bool on) { wnd.Holder(nID).GetDlgItem(nID)->EnableWindow(on); }
  // GetCurSel returns -1 without a selection; max turns that into entry 0, whose suffix is empty.
  const char* Suffix(int nID) { return kStandards[std::max(0, Combo(nID).GetCurSel())].suffix; }

  void Build();
  void PlacePages();
  void Place();
  void Fill();
  void FillBase(const edid::Image& held, const edid::EdidModel& model);
  void FillBaseFields(const edid::Image& held, const edid::EdidModel& model);
  void FillBlocks(const edid::EdidModel& model, const std::vector<edid::CheckFinding>& checks);
  void FillFindings(const std::vector<edid::CheckFinding>& checks);
  void FillDifferences(const edid::Image& held);
  void ShowLists();
  void ReadVicChecks();
  void ShowTimingPreview();
  void ListAction(bool (summary::ListChoices::*action)(std::size_t, std::string&));
  void AddTiming();
  void AddVic();
  void ToggleNative();
  bool CollectEdits(const edid::Image& held, edid::EdidEdits& edits, std::string& error);
};

// ---------------------------------------------------------------- building

void CEdidSummaryWnd::Parts::Build() {
  // Made again when an earlier window went with its owner's.
  pages.clear();
  speakerBoxes.clear();
  // Ties the C++ object to the control the dialog template has already made; the tabs can be
  // inserted only after that.
  tabs.SubclassWindow(wnd.GetDlgItem(IDC_SUMMARY_TABS)->m_hWnd);
  for (int p = 0; p < kPageCount; ++p) {
    tabs.InsertItem(p, kTabTitles[p]);
    pages.push_back(std::make_unique<CSummaryPage>(wnd));
    pages.back()->Create(kPageTemplates[p], &wnd);
  }
  // Needs at least one tab in the strip, since the pages are placed below the rectangle of tab 0.
  PlacePages();
  blocks.SubclassWindow(PageOf(kDecode).GetDlgItem(IDC_SUMMARY_BLOCKS)->m_hWnd);

  // The first mode is empty, so picking it withdraws a request.
  for (const char* m : kCommonModes) {
    Combo(IDC_PREFERRED_MODE).AddString(m);
    Combo(IDC_TIMING_MODE).AddString(m);
  }
  for (const StandardChoice& c : kStandards) {
    Combo(IDC_PREFERRED_STANDARD).AddString(c.label);
    Combo(IDC_TIMING_STANDARD).AddString(c.label);
  }
  Combo(IDC_PREFERRED_STANDARD).SetCurSel(0);
  Combo(IDC_TIMING_STANDARD).SetCurSel(0);

  timingList.SubclassWindow(PageOf(kTimings).GetDlgItem(IDC_TIMING_LIST)->m_hWnd);
  timingList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The change column stays in view: the timing gives up what the list lacks.
  // (A scroll bar's room is kept for a long list.)
  const int nDtdWidth = wnd.MapDialogRect(CRect(0, 0, 22, 0)).Width();
  const int nChangeWidth = wnd.MapDialogRect(CRect(0, 0, 78, 0)).Width();
  const int nTimingWidth = timingList.GetViewWidth() - nDtdWidth - nChangeWidth - 24;
  timingList.InsertColumn(0, "DTD", LVCFMT_RIGHT, nDtdWidth);
  // The timing column never gets narrower than the change column. With a view of 300 and columns
  // of 40 and 140, 300 - 40 - 140 - 24 = 96 remain, so 140 is used.
  timingList.InsertColumn(1, "Timing", LVCFMT_LEFT, std::max(nTimingWidth, nChangeWidth));
  timingList.InsertColumn(2, "Change", LVCFMT_LEFT, nChangeWidth);
  vicList.SubclassWindow(PageOf(kTimings).GetDlgItem(IDC_VIC_LIST)->m_hWnd);
  // ReadVicChecks and ShowLists depend on these check boxes to carry each entry's keep flag.
  vicList.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  vicList.InsertColumn(0, "VIC", LVCFMT_LEFT, 60);
  vicList.InsertColumn(1, "Native", LVCFMT_LEFT, 50);
  vicList.InsertColumn(2, "Mode", LVCFMT_LEFT, 300);
  // Added in table order, because AddVic uses the selected position as an index into VicTable. A
  // sorted combo box would break that link.
  for (const edid::Vic& v : edid::VicTable())
    Combo(IDC_VIC_TABLE).AddString(Printf("%d: %s", v.vic, summary::VicModeName(v.vic).c_str()).c_str());
  Combo(IDC_VIC_TABLE).SetCurSel(0);

  for (const char* c : kAudioChoices) Combo(IDC_AUDIO_PRESET).AddString(c);
  int box = 0;
  // Bits without a speaker name are skipped, so the boxes fill without gaps. If bits 0 and 2 had
  // names and bit 1 had none, box 0 would stand for mask 1 and box 1 for mask 4. speakerBoxes
  // records the pairing. The box IDs must be consecutive.
  for (int bit = 0; bit < 24; ++bit) {
    const edid::SpeakerMask mask = edid::SpeakerMask{1} << bit;
    const std::string name = edid::FormatSpeakers(mask);
    if (name.empty()) continue;
    SetText(IDC_SPEAKER_BOX0 + box, name);
    speakerBoxes.emplace_back(IDC_SPEAKER_BOX0 + box, mask);
    ++box;
  }
  // Goes on from the last box used, hiding the template's spare ones.
  for (; box < 24; ++box) PageOf(kAudio).GetDlgItem(IDC_SPEAKER_BOX0 + box)->ShowWindow(SW_HIDE);
  for (const char* c : kRangeChoices) Combo(IDC_RANGE_CHOICE).AddString(c);

  findingList.SubclassWindow(PageOf(kFindings).GetDlgItem(IDC_FINDING_LIST)->m_hWnd);
  findingList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  findingList.InsertColumn(0, "Finding", LVCFMT_LEFT, 600);
  differenceList.SubclassWindow(PageOf(kComparison).GetDlgItem(IDC_DIFFERENCE_LIST)->m_hWnd);
  differenceList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const char* const headings[] = {"Offset", "Block", "Byte", "Image", "Compared", "Field"};
  // Starting widths; FillDifferences fits the columns once there is a comparison.
  for (int c = 0; c < 6; ++c) differenceList.InsertColumn(c, headings[c], LVCFMT_LEFT, c == 5 ? 200 : 50);
}

// Every page takes the strip's area below its tabs; one shows at a time.
void CEdidSummaryWnd::Parts::PlacePages() {
  CRect rcTabs, rcItem;
  tabs.GetWindowRect(&rcTabs);
  tabs.GetItemRect(0, &rcItem);
  const CRect margin = wnd.MapDialogRect(CRect(0, 0, 3, 3));
  const int x = rcTabs.left + margin.Width();
  // The tab's rectangle is relative to the strip, the strip's to the screen. A strip at 100 with
  // tabs ending at 22 and a margin of 5 puts the pages at 127.
  const int y = rcTabs.top + rcItem.bottom + margin.Height();
  // Each page keeps the size its template gives it.
  for (int p = 0; p < kPageCount; ++p)
    pages[static_cast<std::size_t>(p)]->SetWindowPos(
        &wndTop, x, y, 0, 0, SWP_NOSIZE | (p == wnd.m_nPage ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Beside the owner and wholly on the screen (see PlaceBeside).
void CEdidSummaryWnd::Parts::Place() {
  CWnd* owner = wnd.m_pOwner;
  const CRect work = AfxGetWorkArea(owner);
  const summary::Rect available{work.left, work.top, work.Width(), work.Height()};
  CRect frame;
  wnd.GetWindowRect(&frame);
  // Without an owner window an empty rectangle at the work area's corner stands in for it.
  summary::Rect ownerFrame{available.x, available.y, 0, 0};
  if (owner && owner->m_hWnd) {
    CRect r;
    owner->GetWindowRect(&r);
    ownerFrame = {r.left, r.top, r.Width(), r.Height()};
  }
  const summary::Size size{frame.Width(), frame.Height()};
  const summary::Placement placed = summary::PlaceBeside(ownerFrame, available, size, size);
  // The placement may ask the owner to move as well; an owner already in the right place is left
  // alone.
  if (owner && owner->m_hWnd && !(placed.owner == ownerFrame))
    owner->SetWindowPos(nullptr, placed.owner.x, placed.owner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  wnd.SetWindowPos(nullptr, placed.window.x, placed.window.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// ---------------------------------------------------------------- filling

void CEdidSummaryWnd::Parts::FillBase(const edid::Image& held, const edid::EdidModel& model) {
  // Cleared first because FillBaseFields writes nothing for an image without blocks; old values
  // would otherwise stay on show.
  for (int i = 0; i < kFieldCount; ++i) SetText(FieldId(i), "");
  Combo(IDC_PREFERRED_MODE).SetCurSel(-1);
  SetText(IDC_PREFERRED_MODE, "");
  Combo(IDC_PREFERRED_STANDARD).SetCurSel(0);
  // No value means the image has no such setting. The box is then clear and disabled, and
  // CollectEdits, which makes the same test, asks for no change.
  const std::optional<bool> basicAudio = edid::BasicAudio(model);
  Check(IDC_BASIC_AUDIO).SetCheck(basicAudio.value_or(false) ? BST_CHECKED : BST_UNCHECKED);
  Enable(IDC_BASIC_AUDIO, basicAudio.has_value());
  Check(IDC_DROP_EXTENSIONS).SetCheck(BST_UNCHECKED);
  // Needs a block beyond the base block; otherwise there is nothing to drop.
  Enable(IDC_DROP_EXTENSIONS, model.blocks.size() > 1);
  FillBaseFields(held, model);
  // Read back from the controls, not from the strings written, so a change a control makes to its
  // text does not count as an edit. It must follow FillBaseFields.
  for (int i = 0; i < kFieldCount; ++i) shown[i] = Text(FieldId(i));
}

void CEdidSummaryWnd::Parts::FillBaseFields(const edid::Image& held, const edid::EdidModel& model) {
  // An empty model has no base block to decode, and the block count minus one further down would
  // wrap around.
  if (model.blocks.empty()) return;
  const edid::BaseInfo base = edid::DecodeBase(model);
  SetText(FieldId(kManufacturer), base.manufacturer);
  // Hexadecimal and decimal together: 0xA0A4 shows as "A0A4 (41124)", a form CollectEdits reads
  // back.
  SetText(FieldId(kProduct), Printf("%04X (%u)", base.productCode, base.productCode));
  SetText(FieldId(kSerial), std::to_string(base.serialNumber));
  // Week 0xFF marks a model year and week 0 a year without a week. ParseMade reads the other two
  // forms, the bare year and the week with its year.
  if (base.week == 0xFF)
    SetText(FieldId(kMade), Printf("model year %d", base.year));
  else if (base.week == 0)
    SetText(FieldId(kMade), std::to_string(base.year));
  else
    SetText(FieldId(kMade), Printf("week %d of %d", base.week, base.year));
  SetText(FieldId(kVersion), Printf("%d.%d", base.version, base.revision));
  SetText(FieldId(kInput), base.digital ? "digital" : "analog");
  if (base.preferred) {
    const edid::DetailedTiming& t = *base.preferred;
    SetText(FieldId(kPreferred), Printf("%dx%d%s @ %.2f Hz (%.2f MHz)", t.hActive, t.vActive,
                                        t.interlaced ? "i" : "", t.refreshHz, t.pixelClockMHz));
  } else {
    SetText(FieldId(kPreferred), "none");
  }
  // The placeholder lands in `shown` as well, so when left alone it is not written into the image
  // as a name.
  SetText(FieldId(kName), base.monitorName.empty() ? "(none)" : base.monitorName);
  SetText(FieldId(kSerialText), base.serialText.empty() ? "(none)" : base.serialText);
  // Up to three counts appear side by side: the base block's, the HF-EEODB override's if there is
  // one, and the blocks really there. An example is "1 (HF-EEODB: 3), 3 present".
  const edid::ExtensionClaim claim = edid::ClaimedExtensions(held);
  std::string extensions = std::to_string(base.extensionCount);
  if (claim.eeodb) extensions += Printf(" (HF-EEODB: %d)", *claim.eeodb);
  extensions += Printf(", %zu present", model.blocks.size() - 1);
  SetText(FieldId(kExtensions), extensions);
}

// Block by section by field, each with its bytes; a fault sits under the
// field (or block) whose bytes it concerns.
void CEdidSummaryWnd::Parts::FillBlocks(const edid::EdidModel& model,
                                        const std::vector<edid::CheckFinding>& checks) {
  blocks.DeleteAllItems();
  for (const edid::DecodedBlock& decoded : edid::DecodeFields(model, checks)) {
    const edid::BlockChecksum sum = edid::ChecksumOf(model.blocks[decoded.index]);
    const std::string verdict =
        sum.Ok() ? Printf("checksum 0x%02x ok", sum.stored)
                 : Printf("checksum 0x%02x WRONG, should be 0x%02x", sum.stored, sum.correct);
    const HTREEITEM block = blocks.InsertItem((decoded.title + ": " + verdict + " [0-127]").c_str());
    // Passed checks are left out of the tree; the Findings page lists them too.
    for (const edid::CheckFinding& f : decoded.findings)
      if (!f.ok) blocks.InsertItem(FaultText(f).c_str(), block);
    for (const edid::DecodedSection& section : decoded.sections) {
      const HTREEITEM item =
          blocks.InsertItem((section.title + ByteRange(section.offset, section.length)).c_str(), block);
      for (const edid::DecodedField& field : section.fields) {
        const HTREEITEM leaf = blocks.InsertItem(
            (field.name + ": " + field.value + ByteRange(field.offset, field.length)).c_str(), item);
        for (const edid::CheckFinding& f : field.findings)
          if (!f.ok) blocks.InsertItem(FaultText(f).c_str(), leaf);
        // Expanding follows the inserts, because an item without children has nothing to expand.
        // The same holds for sections and blocks.
        blocks.Expand(leaf, TVE_EXPAND);
      }
      blocks.Expand(item, TVE_EXPAND);
    }
    blocks.Expand(block, TVE_EXPAND);
  }
  // The decode is read from its start.
  blocks.SelectItem(blocks.GetRootItem());
}

void CEdidSummaryWnd::Parts::FillFindings(const std::vector<edid::CheckFinding>& checks) {
  findingList.DeleteAllItems();
  int row = 0;
  for (const edid::CheckFinding& f : checks) {
    // A negative block number marks a finding about the image as a whole.
    const std::string where = f.block < 0 ? std::string("image") : Printf("block %d", f.block);
    std::string tier = Tier(f);
    // Padded to the length of "FAULT", so "ok" and "WARN" take as many characters.
    tier.resize(5, ' ');
    findingList.InsertItem(row++, (tier + " " + where + ": " + f.text + SeverityText(f.severity)).c_str());
  }
  findingList.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void CEdidSummaryWnd::Parts::FillDifferences(const edid::Image& held) {
  differenceList.DeleteAllItems();
  // With nothing chosen to compare, the list stays empty and the status text is left as it is.
  if (!compared) return;
  // The held image is the old side and the compared one the new; the columns "Image" and
  // "Compared" rely on this order.
  const std::vector<edid::ByteDiff> diffs = edid::DiffEdid(held, *compared);
  int row = 0;
  for (const edid::ByteDiff& d : diffs) {
    differenceList.InsertItem(row, Printf("0x%03zx", d.offset).c_str());
    // Offset 200 appears as 0x0c8, block 1, byte 72, since a block has 128 bytes.
    differenceList.SetItemText(row, 1, std::to_string(d.offset / edid::kBlockSize).c_str());
    differenceList.SetItemText(row, 2, std::to_string(d.offset % edid::kBlockSize).c_str());
    differenceList.SetItemText(row, 3, HexByte(d.oldValue).c_str());
    differenceList.SetItemText(row, 4, HexByte(d.newValue).c_str());
    differenceList.SetItemText(row, 5, d.field.c_str());
    ++row;
  }
  SetText(IDC_COMPARE_STATUS,
          diffs.empty() ? Printf("%s: the images are equal (%zu bytes)", comparedPath.c_str(), held.Size())
                        : Printf("%s: %zu byte(s) differ", comparedPath.c_str(), diffs.size()));
  for (int c = 0; c < 6; ++c) differenceList.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
}

// Rebuilds the list controls from `lists`. Whatever the user has changed in a control but `lists`
// does not yet hold is overwritten, so callers run ReadVicChecks first.
void CEdidSummaryWnd::Parts::ShowLists() {
  filling = true;
  timingList.DeleteAllItems();
  int row = 0;
  for (const summary::TimingRow& t : lists.timings) {
    // A DisplayID timing shows as "ID 1", a detailed one as its number and an added one as "new".
    // The temporary strings live until InsertItem returns.
    timingList.InsertItem(row, t.displayId ? ("ID " + std::to_string(t.displayId)).c_str()
                               : t.dtd     ? std::to_string(t.dtd).c_str()
                                           : "new");
    timingList.SetItemText(row, 1, edid::Describe(t.timing).c_str());
    timingList.SetItemText(row, 2, TimingChange(lists, t).c_str());
    ++row;
  }
  // Without a CEA extension the VIC, audio and speaker controls are disabled together.
  const bool cea = lists.hasCea;
  for (int id :
       {IDC_VIC_LIST, IDC_VIC_TABLE, IDC_VIC_NATIVE, IDC_ADD_VIC, IDC_TOGGLE_NATIVE, IDC_AUDIO_PRESET})
    Enable(id, cea);
  for (const auto& [id, mask] : speakerBoxes) Enable(id, cea);
  vicList.DeleteAllItems();
  row = 0;
  for (const summary::VicRow& v : lists.vics) {
    vicList.InsertItem(row, (std::to_string(v.entry.vic) + (v.added ? " (new)" : "")).c_str());
    vicList.SetItemText(row, 1, v.entry.native ? "native" : "");
    vicList.SetItemText(row, 2, summary::VicModeName(v.entry.vic).c_str());
    vicList.SetCheck(row, v.keep);
    ++row;
  }
  vicList.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
  // Reverses the mapping in OnCommand: Surround51 is at position 1 among the presets and so
  // selects entry 2; no preset selects entry 0.
  Combo(IDC_AUDIO_PRESET)
      .SetCurSel(lists.audioPreset
                     ? 1 + static_cast<int>(std::find(std::begin(kAudioPresets), std::end(kAudioPresets),
                                                      *lists.audioPreset) -
                                            std::begin(kAudioPresets))
                     : 0);
  for (const auto& [id, mask] : speakerBoxes)
    Check(id).SetCheck((lists.speakers & mask) != 0 ? BST_CHECKED : BST_UNCHECKED);
  SetText(IDC_RANGE_NOW, lists.limitsBefore
                             ? edid::FormatRangeLimits(*lists.limitsBefore) + " (V Hz, H kHz, max clock MHz)"
                             : std::string("none in the image"));
  Combo(IDC_RANGE_CHOICE).SetCurSel(static_cast<int>(lists.range));
  SetText(IDC_RANGE_LIMITS, lists.rangeText);
  // The limits can be typed only under "As typed:"; OnCommand repeats this when the choice
  // changes.
  Enable(IDC_RANGE_LIMITS, lists.range == summary::RangeChoice::Typed);
  Enable(IDC_HDMI_ADDRESS, lists.hdmiBefore.has_value());
  SetText(IDC_HDMI_ADDRESS, lists.hdmiText);
  filling = false;
  // Comes last because the previews depend on the range choice just shown.
  ShowTimingPreview();
}

// The list's check boxes are the user's; they are read before the list
// changes or the edits are made.
void CEdidSummaryWnd::Parts::ReadVicChecks() {
  // Row i belongs to lists.vics[i]. The second bound covers an entry that is in the list but has
  // no row yet; its keep flag stays as it is.
  for (std::size_t i = 0; i < lists.vics.size() && static_cast<int>(i) < vicList.GetItemCount(); ++i)
    lists.vics[i].keep = vicList.GetCheck(static_cast<int>(i));
}

void CEdidSummaryWnd::Parts::ShowTimingPreview() {
  // The limits include the pending range choice, so changing that choice can change the verdict on
  // a mode.
  const std::optional<edid::RangeLimits> limits = lists.LimitsInEffect();
  const std::pair<int, int> previews[] = {{IDC_TIMING_MODE, IDC_TIMING_STANDARD},
                                          {IDC_PREFERRED_MODE, IDC_PREFERRED_STANDARD}};
  for (const auto& [mode, standard] : previews) {
    const int preview = mode == IDC_TIMING_MODE ? IDC_TIMING_PREVIEW : IDC_PREFERRED_PREVIEW;
    const std::string text = summary::PreviewMode(Text(mode), Suffix(standard), limits);
    SetText(preview, text);
    // No room is kept for a preview of nothing.
    wnd.Holder(preview).GetDlgItem(preview)->ShowWindow(text.empty() ? SW_HIDE : SW_SHOW);
  }
}

// Runs one change on the selected timing. The member pointer lets removal and preference share the
// selection test, the error message and the redraw.
void CEdidSummaryWnd::Parts::ListAction(bool (summary::ListChoices::*action)(std::size_t, std::string&)) {
  const int row = timingList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    AfxMessageBox("Select a timing in the list first.", MB_ICONINFORMATION);
    return;
  }
  ReadVicChecks();
  std::string error;
  // A refusal without a message ends quietly, with the lists not redrawn.
  if (!(lists.*action)(static_cast<std::size_t>(row), error)) {
    if (!error.empty()) AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  ShowLists();
  // The rebuild drops the selection, so the same row is selected again, unless the list has become
  // shorter and the row is gone.
  if (row < timingList.GetItemCount())
    timingList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CEdidSummaryWnd::Parts::AddTiming() {
  std::string error;
  const std::optional<edid::Timing> timing =
      summary::ComputeMode(Trimmed(Text(IDC_TIMING_MODE)), Suffix(IDC_TIMING_STANDARD), error);
  // On success the new timing is at the end of lists.timings, which the pop_back below relies on.
  if (!timing || !lists.AddTiming(*timing, error)) {
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  // A mode that cannot fit is refused now, as the one it is, rather than
  // with the whole batch at Apply: the edits so far are tried on a copy.
  edid::Image trial = image.GetImage();
  edid::EdidEdits edits;
  // Hides the member of the same name: notes from the trial are discarded, and those shown to the
  // user come from Apply.
  std::vector<std::string> notes;
  // CollectEdits takes in every pending edit, so an error in another field also turns the new
  // timing down here. An empty image has nothing to try the edits on.
  if (!trial.Empty() &&
      (!CollectEdits(trial, edits, error) || !edid::ApplyEdits(trial, edits, error, notes))) {
    // Undoes the append. The list control has not shown the row yet, so no redraw is needed.
    lists.timings.pop_back();
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  ReadVicChecks();
  ShowLists();
}

void CEdidSummaryWnd::Parts::AddVic() {
  const int index = Combo(IDC_VIC_TABLE).GetCurSel();
  const auto& table = edid::VicTable();
  // No selection gives -1, which must not be used as an index.
  if (index < 0 || index >= static_cast<int>(std::size(table))) return;
  // Runs before the entry is added, while the rows and lists.vics still match one to one.
  ReadVicChecks();
  lists.AddVic({table[static_cast<std::size_t>(index)].vic, Check(IDC_VIC_NATIVE).GetCheck() == BST_CHECKED});
  ShowLists();
}

void CEdidSummaryWnd::Parts::ToggleNative() {
  const int row = vicList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || row >= static_cast<int>(lists.vics.size())) {
    AfxMessageBox("Select a VIC in the list first.", MB_ICONINFORMATION);
    return;
  }
  ReadVicChecks();
  edid::VicEntry& entry = lists.vics[static_cast<std::size_t>(row)].entry;
  // Changes the pending entry; the image keeps its flag until Apply.
  entry.native = !entry.native;
  ShowLists();
  vicList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Reloads the whole window from the held image, so pending edits are replaced. Called by Show and,
// for a visible window, by Refresh; the window must exist.
void CEdidSummaryWnd::Parts::Fill() {
  const edid::Image held = Held();
  const edid::EdidModel model = edid::Parse(held);
  const std::size_t count = model.blocks.size();
  const bool empty = count == 0;
  // Nothing loaded is a state, not a fault: no findings, nothing to apply.
  const std::vector<edid::CheckFinding> checks =
      empty ? std::vector<edid::CheckFinding>{} : edid::CheckEdid(held);
  // Counted as `check` counts them: a warning does not fail an image.
  const auto warnings = std::count_if(checks.begin(), checks.end(), [](const auto& f) {
    return !f.ok && f.severity == edid::Severity::Warning;
  });
  // Failed checks include the warnings, so those are taken off: 5 failed with 2 warnings leaves 3
  // faults.
  const auto faults =
      std::count_if(checks.begin(), checks.end(), [](const auto& f) { return !f.ok; }) - warnings;
  std::string text;
  if (empty)
    text = "No EDID loaded yet. Read EDID from the box or Load File.";
  else if (!image.m_bValid)
    text = Printf("%zu block(s); the image is not valid: the last load or read did not complete.", count);
  else
    text = Printf("%zu block(s)", count);
  if (faults && warnings)
    text += Printf("; %td fault(s) and %td warning(s), see Findings", faults, warnings);
  else if (faults || warnings)
    text += Printf(faults ? "; %td fault(s), see Findings" : "; %td warning(s), see Findings",
                   faults ? faults : warnings);
  // Shown once and then cleared, so the next refill does not repeat the notes of an earlier Apply.
  if (!notes.empty()) text += "\n" + notes;
  notes.clear();
  SetText(IDC_SUMMARY_STATUS, text);
  for (CEdidSummaryWnd::Page p : {kFields, kTimings, kAudio}) PageOf(p).EnableWindow(!empty);
  Enable(IDC_APPLY, !empty);
  Enable(IDC_FIX_CHECKSUMS, !empty);
  // Runs before ShowLists, whose preview reads the preferred mode that FillBase clears.
  FillBase(held, model);
  lists = empty ? summary::ListChoices{} : summary::ListChoices::Read(held);
  ShowLists();
  FillBlocks(model, checks);
  FillFindings(checks);
  // The tab says how many findings the status line counts without opening it.
  tabs.DeleteItem(kFindings);
  // The title is changed by replacing the tab. The selection is set again afterwards, because
  // removing the current tab loses it.
  tabs.InsertItem(kFindings,
                  faults + warnings ? Printf("Findings (%td)", faults + warnings).c_str() : "Findings");
  tabs.SetCurSel(wnd.m_nPage);
  FillDifferences(held);
}

// Gathers the pending edits from fields and lists without touching the image. It returns false
// with `error` set at the first entry it cannot read; `edits` may then be partly filled and must
// not be applied.
bool CEdidSummaryWnd::Parts::CollectEdits(const edid::Image& held, edid::EdidEdits& edits,
                                          std::string& error) {
  // Compares with the text Fill recorded, so an untouched field is not rewritten, even where its
  // display form could not be parsed.
  const auto changed = [&](Field f) { return Text(FieldId(f)) != shown[f]; };
  const auto text = [&](Field f) { return Text(FieldId(f)); };
  long long number = 0;
  if (changed(kManufacturer)) edits.manufacturer = text(kManufacturer);
  if (changed(kProduct)) {
    // As shown, "A0A4 (41124)", or a number.
    if (!edid::ParseProductCode(Trimmed(text(kProduct)), number)) {
      error = "Product code: \"" + text(kProduct) + "\": a number (decimal, or hexadecimal after 0x)";
      return false;
    }
    edits.productCode = number;
  }
  if (changed(kSerial)) {
    if (!ParseFieldNumber("Serial number:", text(kSerial), number, error)) return false;
    edits.serialNumber = number;
  }
  if (changed(kMade) && !ParseMade(text(kMade), edits, error)) return false;
  if (changed(kName)) edits.monitorName = text(kName);
  if (changed(kSerialText)) edits.serialText = text(kSerialText);
  // FillBase leaves this box empty, so any text in it is a request and no comparison with `shown`
  // is needed.
  const std::string typed = Trimmed(Text(IDC_PREFERRED_MODE));
  if (!typed.empty()) {
    // A standard typed with the mode wins over the list.
    std::string request = typed;
    // "1920x1080@60,rb" already has a comma and is taken as typed; "1920x1080@60" gets the suffix
    // from the list.
    if (typed.find(',') == std::string::npos) request += Suffix(IDC_PREFERRED_STANDARD);
    const std::optional<edid::ModeRequest> parsed = edid::ParseModeRequest(request, error);
    if (parsed) edits.preferred = edid::CalculateTiming(*parsed, error);
    // Covers both failures: a request that did not parse leaves preferred unset, just as a timing
    // that could not be calculated does.
    if (!edits.preferred) return false;
  }
  const bool audio = Check(IDC_BASIC_AUDIO).GetCheck() == BST_CHECKED;
  // Asks for a change only where the image has the setting and the box differs from it.
  if (const std::optional<bool> before = edid::BasicAudio(edid::Parse(held)); before && *before != audio)
    edits.audio = audio;
  edits.dropExtensions = Check(IDC_DROP_EXTENSIONS).GetCheck() == BST_CHECKED;
  ReadVicChecks();
  lists.rangeText = Text(IDC_RANGE_LIMITS);
  // No handler follows typing in this box, so its text enters the lists here, before AddEdits uses
  // them.
  lists.hdmiText = Trimmed(Text(IDC_HDMI_ADDRESS));
  return lists.AddEdits(edits, error);
}

// ---------------------------------------------------------------- the window

CEdidSummaryWnd::CEdidSummaryWnd(CEdidData& image, CWnd* pOwner)
    : CDialog(IDD, pOwner), m_p(std::make_unique<Parts>(*this, image)), m_pOwner(pOwner) {}

// Destroyed here, while m_p and the pages still exist; members go only after this body ends.
CEdidSummaryWnd::~CEdidSummaryWnd() {
  if (m_hWnd) DestroyWindow();
}

BOOL CEdidSummaryWnd::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template's controls exist by now, as Build needs. This runs inside Create, so Show can
  // call Fill straight afterwards.
  m_p->Build();
  return TRUE;
}

// Looks on the window first, then on the pages already created. An ID found nowhere also yields
// the window, so a wrong ID goes unnoticed here.
CWnd& CEdidSummaryWnd::Holder(int nID) {
  if (GetDlgItem(nID)) return *this;
  for (const auto& page : m_p->pages)
    if (page->m_hWnd && page->GetDlgItem(nID)) return *page;
  return *this;
}

CDialog& CEdidSummaryWnd::PageWnd(Page page) { return *m_p->pages[static_cast<std::size_t>(page)]; }

BEGIN_MESSAGE_MAP(CEdidSummaryWnd, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_SUMMARY_TABS, OnSelchangeTabs)
END_MESSAGE_MAP()

// A tab chosen by mouse or key shows its page.
void CEdidSummaryWnd::OnSelchangeTabs(NMHDR*, LRESULT* pResult) {
  const int n = m_p->tabs.GetCurSel();
  // The range test also drops the -1 of a strip with no selection.
  if (n >= 0 && n < kPageCount) ShowPage(static_cast<Page>(n));
  *pResult = 0;
}

void CEdidSummaryWnd::ShowPage(Page page) {
  if (page == m_nPage || !m_hWnd) return;
  PageWnd(m_nPage).ShowWindow(SW_HIDE);
  // Set before the strip is told, so a selection notice for the same page would end at the test
  // above.
  m_nPage = page;
  m_p->tabs.SetCurSel(page);
  PageWnd(page).ShowWindow(SW_SHOW);
}

BOOL CEdidSummaryWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  Parts& p = *m_p;
  // Button commands come first. They do not depend on `filling`, except for the speaker boxes
  // below.
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_FIX_CHECKSUMS:
        FixChecksums();
        return TRUE;
      case IDC_COMPARE_FILE:
        CompareWithFile();
        return TRUE;
      case IDC_COMPARE_BOX:
        CompareWithBox();
        return TRUE;
      case IDC_COMPARE_DISPLAY:
        CompareWithDisplay();
        return TRUE;
      case IDC_APPLY:
        Apply();
        return TRUE;
      case IDC_REMOVE_TIMING:
        p.ListAction(&summary::ListChoices::ToggleRemove);
        return TRUE;
      case IDC_MAKE_PREFERRED:
        p.ListAction(&summary::ListChoices::MakePreferred);
        return TRUE;
      case IDC_ADD_TIMING:
        p.AddTiming();
        return TRUE;
      case IDC_ADD_VIC:
        p.AddVic();
        return TRUE;
      case IDC_TOGGLE_NATIVE:
        p.ToggleNative();
        return TRUE;
      default:
        break;
    }
    if (!p.filling) {
      for (const auto& [box, mask] : p.speakerBoxes)
        if (box == id) {
          const bool on = p.Check(box).GetCheck() == BST_CHECKED;
          // Sets or clears one bit and leaves the others: with speakers 0b0101, clearing mask
          // 0b0100 leaves 0b0001.
          p.lists.speakers = on ? (p.lists.speakers | mask) : (p.lists.speakers & ~mask);
          return TRUE;
        }
    }
  }
  // CBN_EDITCHANGE reports typing and CBN_SELCHANGE a pick from the list; the preview has to
  // follow both.
  if (!p.filling && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) &&
      (id == IDC_TIMING_MODE || id == IDC_TIMING_STANDARD || id == IDC_PREFERRED_MODE ||
       id == IDC_PREFERRED_STANDARD)) {
    p.ShowTimingPreview();
    return TRUE;
  }
  if (!p.filling && code == CBN_SELCHANGE && id == IDC_AUDIO_PRESET) {
    const int index = p.Combo(id).GetCurSel();
    p.ReadVicChecks();
    // Entry 0 means no preset; the others are shifted by one, so entry 1 takes kAudioPresets[0].
    p.lists.SetAudioPreset(index > 0 ? std::optional(kAudioPresets[index - 1]) : std::nullopt);
    // The redraw brings the speaker boxes into line with the lists after the preset.
    p.ShowLists();
    return TRUE;
  }
  if (!p.filling && code == CBN_SELCHANGE && id == IDC_RANGE_CHOICE) {
    p.lists.range = static_cast<summary::RangeChoice>(std::max(0, p.Combo(id).GetCurSel()));
    p.Enable(IDC_RANGE_LIMITS, p.lists.range == summary::RangeChoice::Typed);
    p.ShowTimingPreview();
    return TRUE;
  }
  if (!p.filling && code == EN_CHANGE && id == IDC_RANGE_LIMITS) {
    // Stored at once, because the preview takes its limits from the lists and not from the
    // control.
    p.lists.rangeText = p.Text(id);
    p.ShowTimingPreview();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Hides the window instead of destroying it, so the next Show finds the controls and the position
// still there and only refills them.
void CEdidSummaryWnd::OnCancel() { ShowWindow(SW_HIDE); }

void CEdidSummaryWnd::Show() {
  if (!m_hWnd) {
    // Create runs OnInitDialog and with it Build. If it fails, nothing is shown.
    if (!Create(IDD, m_pOwner)) return;
    m_bPlaced = false;
  }
  m_p->Fill();
  // Placed once for each created window and before it appears; later calls leave it where the user
  // has moved it.
  if (!m_bPlaced) {
    m_p->Place();
    m_bPlaced = true;
  }
  ShowWindow(SW_SHOW);
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CEdidSummaryWnd::Refresh() {
  // A hidden window is skipped, since Show refills it anyway.
  if (m_hWnd && IsWindowVisible()) m_p->Fill();
}

void CEdidSummaryWnd::FixChecksums() {
  CEdidData& image = m_p->image;
  // Padding behind a one-block image is no block: a checksum there would
  // make it one.
  image.FixChecksums();
  Refresh();
  // The callback is optional; calling an empty std::function would throw.
  if (m_onImageChanged) m_onImageChanged();
}

void CEdidSummaryWnd::CompareWithFile() {
  CFileDialog dlg(TRUE, "edd", nullptr, 0, kCompareFilter, this);
  if (dlg.DoModal() != IDOK) return;
  edid::ImportResult other;
  std::string error;
  if (!edid::ReadEdidFile(dlg.GetPathName().str(), edid::kMaxReadBlocks, other, error)) {
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  m_p->Compare(std::move(other.image), dlg.GetPathName().str());
}

void CEdidSummaryWnd::CompareWithBox() {
  edid::Image read;
  std::string name;
  // Both an unset reader and a failed read leave the current comparison in place.
  if (!m_readBox || !m_readBox(read, name)) return;  // the read has said why
  m_p->Compare(std::move(read), name);
}

void CEdidSummaryWnd::CompareWithDisplay() {
  std::vector<edid::DisplayInfo> usable;
  std::vector<CString> choices;
  if (!DisplaysToChoose(m_listDisplays(), usable, choices)) return;
  CLoadDisplayDlg dlg(std::move(choices), this, "Compare with Display");
  // Points at a local dialog, so it is set only while DoModal runs and cleared before any return.
  m_pChooser = &dlg;
  const INT_PTR answer = dlg.DoModal();
  m_pChooser = nullptr;
  if (answer != IDOK || dlg.m_nChoice < 0 || dlg.m_nChoice >= static_cast<int>(usable.size())) return;
  // Read again: the display may have gone or changed while the list was up.
  const std::string operand = kDisplayPrefix + usable[static_cast<std::size_t>(dlg.m_nChoice)].name;
  const std::vector<DisplayConnector> all = m_listDisplays();
  std::string error;
  edid::ImportResult image;
  // The result points into `all`, which therefore has to stay alive until the decode is done.
  const DisplayConnector* display = FindDisplay(operand, all, error);
  // Either step may fail, and both report through the same error string.
  if (!display || !edid::DecodeEdid(operand, display->edid, edid::kMaxReadBlocks, image, error)) {
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  m_p->Compare(std::move(image.image), operand);
}

// Works on a copy: every failure returns before SetImage, so the held image either takes all the
// edits or stays unchanged.
void CEdidSummaryWnd::Apply() {
  CEdidData& image = m_p->image;
  edid::Image edited = image.GetImage();
  if (edited.Empty()) return;
  edid::EdidEdits edits;
  std::string error;
  std::vector<std::string> notes;
  // ApplyEdits is skipped when nothing was asked for; the test below then ends the call without a
  // refresh or a callback.
  if (!m_p->CollectEdits(edited, edits, error) ||
      (!edits.Empty() && !edid::ApplyEdits(edited, edits, error, notes))) {
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  if (edits.Empty()) return;
  std::string why;
  if (!edited.FitsStore(&why)) {
    AfxMessageBox(("The edited image cannot be kept: " + why).c_str(), MB_ICONWARNING);
    return;
  }
  image.SetImage(edited);
  // Stored before Refresh, because Fill shows and clears them. Notes are separated by line breaks,
  // with none before the first.
  for (const std::string& note : notes) m_p->notes += (m_p->notes.empty() ? "" : "\n") + note;
  Refresh();
  if (m_onImageChanged) m_onImageChanged();
}
