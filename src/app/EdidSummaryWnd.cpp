#include "EdidSummaryWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>

#include "EdidCheck.h"
#include "EdidData.h"
#include "EdidDiff.h"
#include "EdidEdit.h"
#include "EdidFields.h"
#include "EdidImport.h"
#include "EdidModes.h"
#include "EdidSummary.h"
#include "SummaryLists.h"
#include "SummaryPlacement.h"
#include "Timings.h"
#include "afxwin.h"

namespace {

const char kCompareFilter[] =
    "EDID Files (*.edd)|*.edd|EDID Binaries (*.bin *.raw)|*.bin;*.raw|All Files (*.*)|*.*|";

// The base block's fields, in the order `show` prints them. A form of
// labelled fields, so any of them can become editable.
enum Field {
  kManufacturer,
  kProduct,
  kSerial,
  kMade,
  kVersion,
  kInput,
  kPreferred,
  kName,
  kSerialText,
  kExtensions,
  kFieldCount
};
const char* const kFieldLabels[kFieldCount] = {
    "Manufacturer:", "Product code:", "Serial number:", "Made:",          "EDID version:",
    "Input:",        "Preferred:",    "Monitor name:",  "Serial string:", "Extensions:"};
const char* const kFieldNames[kFieldCount] = {"manufacturer", "productCode", "serialNumber", "made",
                                              "version",      "input",       "preferred",    "monitorName",
                                              "serialString", "extensions"};

QString Printf(const char* format, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return QString::fromUtf8(text);
}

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

QString HexByte(int value) { return value < 0 ? QString("--") : Printf("%02x", value); }

// The fields Apply writes; the others only show.
constexpr Field kEditable[] = {kManufacturer, kProduct, kSerial, kMade, kName, kSerialText};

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
  const char* suffix;
};
const StandardChoice kStandards[] = {{"DMT when listed, else CVT", ""},
                                     {"DMT", ",dmt"},
                                     {"CVT", ",cvt"},
                                     {"CVT RB", ",rb"},
                                     {"CVT RB v2", ",rb2"},
                                     {"GTF", ",gtf"}};

bool ParseFieldNumber(const char* label, const QString& text, long long& value, std::string& error) {
  if (edid::ParseNumber(text.trimmed().toStdString(), value)) return true;
  error = std::string(label) + " \"" + text.toStdString() + "\": a number (decimal, or hexadecimal after 0x)";
  return false;
}

// "week 45 of 2014", or a year alone (no week given). Read word by word: a
// regular expression runs out of stack on a long line.
bool ParseMade(const QString& text, edid::EdidEdits& edits, std::string& error) {
  const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
  const auto number = [](const QString& word, int most, long long& value) {
    bool ok = word.size() <= most && !word.isEmpty();
    for (const QChar c : word) ok = ok && c >= '0' && c <= '9';
    if (ok) value = word.toLongLong();
    return ok;
  };
  long long week = 0, year = 0;
  if (words.size() == 4 && words[0] == "week" && number(words[1], 3, week) && words[2] == "of" &&
      number(words[3], 4, year)) {
    edits.week = week;
    edits.year = year;
  } else if (words.size() == 1 && number(words[0], 4, year)) {
    edits.week = 0;
    edits.year = year;
  } else {
    QString shown = text.size() > 40 ? text.left(40) + "..." : text;
    error = "Made: \"" + shown.toStdString() + "\": type \"week W of YYYY\" or a year";
    return false;
  }
  return true;
}

// The basic-audio flag of the first CEA block that has one; empty without.
std::optional<bool> BasicAudio(const edid::Bytes& bytes) {
  for (std::size_t n = 1; n < edid::BlockCount(bytes); ++n) {
    const std::uint8_t* b = edid::Block(bytes, n);
    if (edid::IsCeaBlock(b) && b[1] >= 2) return (b[3] & 0x40) != 0;
  }
  return std::nullopt;
}

// The bytes of a field within its block: "54-71", "20", or nothing for a
// value with no bytes of its own.
QString ByteRange(int offset, int length) {
  if (length <= 0) return {};
  return length == 1 ? QString::number(offset) : QString("%1-%2").arg(offset).arg(offset + length - 1);
}

// A fault shown under the field or block it concerns, across the columns.
void AddFinding(QTreeWidgetItem* parent, const edid::CheckFinding& f) {
  if (f.ok) return;
  auto* row = new QTreeWidgetItem(
      parent, {QString("FAULT: %1%2").arg(QString::fromStdString(f.text), SeverityText(f.severity))});
  row->setForeground(0, Qt::red);
  row->setFirstColumnSpanned(true);
  row->setToolTip(0, row->text(0));
}

}  // namespace

struct CEdidSummaryWnd::Parts {
  CEdidData& image;
  QPointer<QDialog> dialog;
  QLabel* status = nullptr;
  QTabWidget* tabs = nullptr;
  QWidget* fieldsPage = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* fix = nullptr;
  bool placed = false;
  QLineEdit* fields[kFieldCount] = {};
  // What the fields said when filled: only a field that differs is applied.
  QString shown[kFieldCount];
  QComboBox* mode = nullptr;
  QComboBox* standard = nullptr;
  QCheckBox* audio = nullptr;
  QCheckBox* dropExtensions = nullptr;
  QLabel* preferredPreview = nullptr;

  // The lists, as the user has left them since the last refresh.
  summary::ListChoices lists;
  QWidget* listsPage = nullptr;
  QTreeWidget* timingList = nullptr;
  QComboBox* timingMode = nullptr;
  QComboBox* timingStandard = nullptr;
  QLabel* timingPreview = nullptr;
  QGroupBox* videoBox = nullptr;
  QTreeWidget* vicList = nullptr;
  QComboBox* vicTable = nullptr;
  QCheckBox* vicNative = nullptr;
  QGroupBox* audioBox = nullptr;
  QComboBox* audioPreset = nullptr;
  std::vector<std::pair<QCheckBox*, edid::SpeakerMask>> speakerBoxes;
  QLabel* rangeNow = nullptr;
  QComboBox* rangeChoice = nullptr;
  QLineEdit* rangeText = nullptr;
  QGroupBox* hdmiBox = nullptr;
  QLineEdit* hdmiAddress = nullptr;
  // What the last Apply did beyond what was asked, for the status line.
  QString notes;
  bool filling = false;  // the widgets' own signals are not the user's
  QTreeWidget* blocks = nullptr;
  QListWidget* findings = nullptr;
  QLabel* compareStatus = nullptr;
  QTreeWidget* differences = nullptr;
  // The file compared against, as read when it was chosen.
  std::optional<edid::Bytes> compared;
  QString comparedPath;

  explicit Parts(CEdidData& img) : image(img) {}

  edid::Bytes Bytes() const {
    const int blocks = std::min<int>(image.m_byBlockCount, CEdidData::kMaxBlocks);
    return edid::Bytes(image.m_byData, image.m_byData + blocks * CEdidData::kBlockSize);
  }

  void Build(QWidget* pParent);
  QWidget* BuildLists();
  void ShowLists();
  void ShowTimingPreview();
  void ListAction(bool (summary::ListChoices::*action)(std::size_t, std::string&));
  void Place();
  void Fill();
  void FillBase(const edid::Bytes& bytes);
  void FillBaseFields(const edid::Bytes& bytes);
  void FillBlocks(const edid::Bytes& bytes, const std::vector<edid::CheckFinding>& checks);
  void FillDifferences(const edid::Bytes& bytes);
  bool CollectEdits(const edid::Bytes& bytes, edid::EdidEdits& edits, std::string& error) const;
};

namespace {

QTreeWidget* ListView(const char* name, const QStringList& headers) {
  auto* view = new QTreeWidget;
  view->setObjectName(name);
  view->setHeaderLabels(headers);
  view->setRootIsDecorated(false);
  view->setMinimumHeight(110);
  view->header()->setStretchLastSection(true);
  return view;
}

QPushButton* Button(const char* text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

QLabel* PreviewLabel(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

const char* const kAudioChoices[] = {"As it is", "Stereo: LPCM 2.0", "5.1: LPCM, 6 channels",
                                     "7.1: LPCM, 8 channels"};
const edid::AudioPreset kAudioPresets[] = {edid::AudioPreset::Stereo, edid::AudioPreset::Surround51,
                                           edid::AudioPreset::Surround71};
const char* const kRangeChoices[] = {"Keep as they are", "Auto, from every timing listed", "As typed:"};

QString TimingChange(const summary::ListChoices& lists, const summary::TimingRow& row) {
  if (row.dtd == 0) return "to add";
  if (row.remove) return "to remove";
  if (row.dtd == lists.preferredDtd) return row.dtd == 1 ? "preferred" : "to become preferred";
  if (row.dtd == 1) return QString("to become DTD %1").arg(lists.preferredDtd);
  return "";
}

}  // namespace

namespace {

// A page that scrolls when the window is smaller than its content, so no
// field is ever squeezed under another.
QWidget* ScrollingPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  return scroll;
}

// Small enough for a 1024x768 screen beside the main window, big enough
// that the decode needs little scrolling on a larger one.
constexpr summary::Size kPreferredSize{640, 720};
constexpr summary::Size kMinimumSize{420, 400};

}  // namespace

void CEdidSummaryWnd::Parts::Build(QWidget* pParent) {
  dialog = new QDialog(pParent, Qt::Window);
  dialog->setObjectName("edidSummary");
  dialog->setWindowTitle("EDID Summary");
  dialog->setModal(false);
  auto* layout = new QVBoxLayout(dialog);

  status = new QLabel(dialog);
  status->setObjectName("status");
  status->setWordWrap(true);
  layout->addWidget(status);

  tabs = new QTabWidget(dialog);
  tabs->setObjectName("tabs");
  layout->addWidget(tabs, 1);

  fieldsPage = new QWidget;
  fieldsPage->setObjectName("fieldsPage");
  auto* form = new QFormLayout(fieldsPage);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (int i = 0; i < kFieldCount; ++i) {
    fields[i] = new QLineEdit(fieldsPage);
    fields[i]->setObjectName(kFieldNames[i]);
    if (std::find(std::begin(kEditable), std::end(kEditable), i) == std::end(kEditable)) {
      // Shown on the window's own background, so the fields that take typing stand out.
      fields[i]->setReadOnly(true);
      QPalette palette = fields[i]->palette();
      palette.setColor(QPalette::Base, palette.color(QPalette::Window));
      fields[i]->setPalette(palette);
    }
    form->addRow(kFieldLabels[i], fields[i]);
    if (i == kPreferred) {
      auto* row = new QHBoxLayout;
      mode = new QComboBox(fieldsPage);
      mode->setObjectName("preferredMode");
      mode->setEditable(true);
      for (const char* m : kCommonModes) mode->addItem(m);
      standard = new QComboBox(fieldsPage);
      standard->setObjectName("preferredStandard");
      for (const StandardChoice& c : kStandards) standard->addItem(c.label);
      row->addWidget(mode, 1);
      row->addWidget(standard);
      form->addRow("New preferred:", row);
      preferredPreview = PreviewLabel("preferredPreview");
      form->addRow("", preferredPreview);
    }
  }
  audio = new QCheckBox("Basic audio (CEA-861)", fieldsPage);
  audio->setObjectName("basicAudio");
  form->addRow("Audio:", audio);
  dropExtensions = new QCheckBox("Drop the extension blocks", fieldsPage);
  dropExtensions->setObjectName("dropExtensions");
  form->addRow("", dropExtensions);
  tabs->addTab(ScrollingPage(fieldsPage), "Fields");
  tabs->addTab(ScrollingPage(BuildLists()), "Lists");

  blocks = new QTreeWidget;
  blocks->setObjectName("blocks");
  blocks->setHeaderLabels({"Field", "Value", "Bytes"});
  blocks->header()->setStretchLastSection(false);
  blocks->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  blocks->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  blocks->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  blocks->setWordWrap(false);
  tabs->insertTab(0, blocks, "Decode");
  tabs->setCurrentIndex(0);

  findings = new QListWidget;
  findings->setObjectName("findings");
  tabs->addTab(findings, "Findings");

  auto* comparePage = new QWidget;
  auto* compareLayout = new QVBoxLayout(comparePage);
  compareStatus = new QLabel("No file compared.", comparePage);
  compareStatus->setObjectName("compareStatus");
  compareStatus->setWordWrap(true);
  compareLayout->addWidget(compareStatus);
  differences = new QTreeWidget(comparePage);
  differences->setObjectName("differences");
  differences->setHeaderLabels({"Offset", "Block", "Byte", "Image", "File", "Field"});
  differences->setRootIsDecorated(false);
  compareLayout->addWidget(differences);
  tabs->addTab(comparePage, "Comparison");

  auto* buttons = new QHBoxLayout;
  fix = new QPushButton("Fix Checksums", dialog);
  fix->setObjectName("fixChecksums");
  auto* compare = new QPushButton("Compare with File...", dialog);
  compare->setObjectName("compareWithFile");
  apply = new QPushButton("Apply", dialog);
  apply->setObjectName("apply");
  auto* close = new QPushButton("Close", dialog);
  close->setObjectName("close");
  buttons->addWidget(fix);
  buttons->addWidget(compare);
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  dialog->setMinimumSize(kMinimumSize.width, kMinimumSize.height);
  dialog->resize(kPreferredSize.width, kPreferredSize.height);
}

QWidget* CEdidSummaryWnd::Parts::BuildLists() {
  listsPage = new QWidget;
  listsPage->setObjectName("listsPage");
  auto* page = new QVBoxLayout(listsPage);

  auto* timingsBox = new QGroupBox("Detailed timings");
  auto* timings = new QVBoxLayout(timingsBox);
  timingList = ListView("timings", {"DTD", "Timing", "Change"});
  timings->addWidget(timingList);
  auto* rowActions = new QHBoxLayout;
  QPushButton* remove = Button("Remove", "removeTiming");
  QPushButton* preferred = Button("Make Preferred", "makePreferred");
  rowActions->addWidget(remove);
  rowActions->addWidget(preferred);
  rowActions->addStretch();
  timings->addLayout(rowActions);
  auto* add = new QHBoxLayout;
  timingMode = new QComboBox;
  timingMode->setObjectName("timingMode");
  timingMode->setEditable(true);
  for (const char* m : kCommonModes) timingMode->addItem(m);
  timingStandard = new QComboBox;
  timingStandard->setObjectName("timingStandard");
  for (const StandardChoice& c : kStandards) timingStandard->addItem(c.label);
  QPushButton* addTiming = Button("Add", "addTiming");
  add->addWidget(timingMode, 1);
  add->addWidget(timingStandard);
  add->addWidget(addTiming);
  timings->addLayout(add);
  timingPreview = PreviewLabel("timingPreview");
  timings->addWidget(timingPreview);
  page->addWidget(timingsBox);

  videoBox = new QGroupBox("Video formats (VICs): checked ones are kept");
  auto* video = new QVBoxLayout(videoBox);
  vicList = ListView("vics", {"VIC", "Native", "Mode"});
  video->addWidget(vicList);
  auto* addVic = new QHBoxLayout;
  vicTable = new QComboBox;
  vicTable->setObjectName("vicTable");
  for (const edid::Vic& v : edid::VicTable())
    vicTable->addItem(QString("%1: %2").arg(v.vic).arg(QString::fromStdString(summary::VicModeName(v.vic))),
                      v.vic);
  vicNative = new QCheckBox("native");
  vicNative->setObjectName("vicNative");
  QPushButton* addVicButton = Button("Add VIC", "addVic");
  addVic->addWidget(vicTable, 1);
  addVic->addWidget(vicNative);
  addVic->addWidget(addVicButton);
  video->addLayout(addVic);
  page->addWidget(videoBox);

  audioBox = new QGroupBox("Audio and speakers");
  auto* audioForm = new QFormLayout(audioBox);
  audioPreset = new QComboBox;
  audioPreset->setObjectName("audioPreset");
  for (const char* c : kAudioChoices) audioPreset->addItem(c);
  audioForm->addRow("Audio formats:", audioPreset);
  auto* speakerGrid = new QGridLayout;
  int shown = 0;
  for (int bit = 0; bit < 24; ++bit) {
    const edid::SpeakerMask mask = edid::SpeakerMask{1} << bit;
    const std::string name = edid::FormatSpeakers(mask);
    if (name.empty()) continue;
    auto* box = new QCheckBox(QString::fromStdString(name));
    box->setObjectName(QString("speaker:%1").arg(QString::fromStdString(name)));
    speakerGrid->addWidget(box, shown / 4, shown % 4);
    speakerBoxes.emplace_back(box, mask);
    ++shown;
  }
  audioForm->addRow("Speakers:", speakerGrid);
  page->addWidget(audioBox);

  auto* rangeBox = new QGroupBox("Display range limits");
  auto* rangeForm = new QFormLayout(rangeBox);
  rangeNow = new QLabel;
  rangeNow->setObjectName("rangeNow");
  rangeNow->setWordWrap(true);
  rangeForm->addRow("Now:", rangeNow);
  rangeChoice = new QComboBox;
  rangeChoice->setObjectName("rangeChoice");
  for (const char* c : kRangeChoices) rangeChoice->addItem(c);
  rangeText = new QLineEdit;
  rangeText->setObjectName("rangeLimits");
  rangeText->setPlaceholderText("VMIN-VMAX,HMIN-HMAX,CLOCK (Hz, kHz, MHz)");
  rangeForm->addRow("Change:", rangeChoice);
  rangeForm->addRow("Limits:", rangeText);
  page->addWidget(rangeBox);

  hdmiBox = new QGroupBox("HDMI");
  auto* hdmiForm = new QFormLayout(hdmiBox);
  hdmiAddress = new QLineEdit;
  hdmiAddress->setObjectName("hdmiAddress");
  hdmiAddress->setPlaceholderText("A.B.C.D");
  hdmiForm->addRow("Physical address:", hdmiAddress);
  page->addWidget(hdmiBox);
  page->addStretch();

  QObject::connect(remove, &QPushButton::clicked,
                   [this] { ListAction(&summary::ListChoices::ToggleRemove); });
  QObject::connect(preferred, &QPushButton::clicked,
                   [this] { ListAction(&summary::ListChoices::MakePreferred); });
  QObject::connect(addTiming, &QPushButton::clicked, [this] {
    std::string error;
    const std::optional<edid::Timing> timing =
        summary::ComputeMode(timingMode->currentText().trimmed().toStdString(),
                             kStandards[std::max(0, timingStandard->currentIndex())].suffix, error);
    if (!timing || !lists.AddTiming(*timing, error)) {
      AfxMessageBox(error.c_str(), MB_ICONWARNING);
      return;
    }
    ShowLists();
  });
  QObject::connect(timingMode, &QComboBox::editTextChanged, [this] { ShowTimingPreview(); });
  QObject::connect(timingStandard, &QComboBox::currentIndexChanged, [this] { ShowTimingPreview(); });
  QObject::connect(mode, &QComboBox::editTextChanged, [this] { ShowTimingPreview(); });
  QObject::connect(standard, &QComboBox::currentIndexChanged, [this] { ShowTimingPreview(); });
  QObject::connect(vicList, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
    if (filling) return;
    const int row = vicList->indexOfTopLevelItem(item);
    if (row < 0 || row >= static_cast<int>(lists.vics.size())) return;
    summary::VicRow& vic = lists.vics[static_cast<std::size_t>(row)];
    vic.keep = item->checkState(0) == Qt::Checked;
    vic.entry.native = item->checkState(1) == Qt::Checked;
  });
  QObject::connect(addVicButton, &QPushButton::clicked, [this] {
    if (vicTable->currentIndex() < 0) return;
    lists.AddVic({vicTable->currentData().toInt(), vicNative->isChecked()});
    ShowLists();
  });
  QObject::connect(audioPreset, &QComboBox::currentIndexChanged, [this](int index) {
    if (filling) return;
    lists.SetAudioPreset(index > 0 ? std::optional(kAudioPresets[index - 1]) : std::nullopt);
    ShowLists();
  });
  for (auto& [box, mask] : speakerBoxes) {
    QObject::connect(box, &QCheckBox::toggled, [this, mask = mask](bool on) {
      if (filling) return;
      lists.speakers = on ? (lists.speakers | mask) : (lists.speakers & ~mask);
    });
  }
  QObject::connect(rangeChoice, &QComboBox::currentIndexChanged, [this](int index) {
    if (filling) return;
    lists.range = static_cast<summary::RangeChoice>(std::max(0, index));
    rangeText->setEnabled(lists.range == summary::RangeChoice::Typed);
    ShowTimingPreview();
  });
  QObject::connect(rangeText, &QLineEdit::textEdited, [this](const QString& text) {
    lists.rangeText = text.toStdString();
    ShowTimingPreview();
  });
  QObject::connect(hdmiAddress, &QLineEdit::textEdited,
                   [this](const QString& text) { lists.hdmiText = text.trimmed().toStdString(); });
  return listsPage;
}

void CEdidSummaryWnd::Parts::ListAction(bool (summary::ListChoices::*action)(std::size_t, std::string&)) {
  const int row = timingList->indexOfTopLevelItem(timingList->currentItem());
  if (row < 0) return;
  std::string error;
  if (!(lists.*action)(static_cast<std::size_t>(row), error)) {
    if (!error.empty()) AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  ShowLists();
  timingList->setCurrentItem(timingList->topLevelItem(std::min(row, timingList->topLevelItemCount() - 1)));
}

void CEdidSummaryWnd::Parts::ShowLists() {
  filling = true;
  timingList->clear();
  for (const summary::TimingRow& row : lists.timings) {
    auto* item = new QTreeWidgetItem(
        timingList, {row.dtd ? QString::number(row.dtd) : QString("new"),
                     QString::fromStdString(edid::Describe(row.timing)), TimingChange(lists, row)});
    QFont font = item->font(1);
    font.setStrikeOut(row.remove);
    font.setItalic(row.dtd == 0);
    item->setFont(1, font);
  }
  timingList->resizeColumnToContents(0);
  timingList->resizeColumnToContents(1);

  videoBox->setEnabled(lists.hasCea);
  audioBox->setEnabled(lists.hasCea);
  vicList->clear();
  for (const summary::VicRow& row : lists.vics) {
    auto* item =
        new QTreeWidgetItem(vicList, {QString::number(row.entry.vic) + (row.added ? " (new)" : ""), QString(),
                                      QString::fromStdString(summary::VicModeName(row.entry.vic))});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.keep ? Qt::Checked : Qt::Unchecked);
    item->setCheckState(1, row.entry.native ? Qt::Checked : Qt::Unchecked);
  }
  vicList->resizeColumnToContents(0);
  vicList->resizeColumnToContents(1);
  audioPreset->setCurrentIndex(
      lists.audioPreset ? 1 + static_cast<int>(std::find(std::begin(kAudioPresets), std::end(kAudioPresets),
                                                         *lists.audioPreset) -
                                               std::begin(kAudioPresets))
                        : 0);
  for (auto& [box, mask] : speakerBoxes) box->setChecked((lists.speakers & mask) != 0);

  rangeNow->setText(lists.limitsBefore
                        ? QString::fromStdString(edid::FormatRangeLimits(*lists.limitsBefore)) +
                              " (V Hz, H kHz, max clock MHz)"
                        : QString("none in the image"));
  rangeChoice->setCurrentIndex(static_cast<int>(lists.range));
  rangeText->setText(QString::fromStdString(lists.rangeText));
  rangeText->setEnabled(lists.range == summary::RangeChoice::Typed);
  hdmiBox->setEnabled(lists.hdmiBefore.has_value());
  hdmiAddress->setText(QString::fromStdString(lists.hdmiText));
  filling = false;
  ShowTimingPreview();
}

void CEdidSummaryWnd::Parts::ShowTimingPreview() {
  const std::optional<edid::RangeLimits> limits = lists.LimitsInEffect();
  timingPreview->setText(QString::fromStdString(
      summary::PreviewMode(timingMode->currentText().toStdString(),
                           kStandards[std::max(0, timingStandard->currentIndex())].suffix, limits)));
  preferredPreview->setText(QString::fromStdString(summary::PreviewMode(
      mode->currentText().toStdString(), kStandards[std::max(0, standard->currentIndex())].suffix, limits)));
  // No room is kept for a preview of nothing.
  for (QLabel* preview : {timingPreview, preferredPreview}) preview->setVisible(!preview->text().isEmpty());
}

void CEdidSummaryWnd::Parts::Place() {
  QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : dialog->screen();
  if (!screen) return;
  const auto rect = [](const QRect& r) { return summary::Rect{r.x(), r.y(), r.width(), r.height()}; };
  // The window manager's frame is not known before the window is mapped;
  // the owner's frame is the best guess of it.
  QMargins frame;
  if (owner) {
    const QRect outer = owner->frameGeometry(), inner = owner->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const int extraW = frame.left() + frame.right(), extraH = frame.top() + frame.bottom();
  const summary::Rect available = rect(screen->availableGeometry());
  const summary::Rect ownerFrame =
      owner ? rect(owner->frameGeometry()) : summary::Rect{available.x, available.y, 0, 0};
  const summary::Placement placed = summary::PlaceBeside(
      ownerFrame, available, {kPreferredSize.width + extraW, kPreferredSize.height + extraH},
      {kMinimumSize.width + extraW, kMinimumSize.height + extraH});
  // A window's position is its frame's.
  if (owner && !(placed.owner == ownerFrame)) owner->move(placed.owner.x, placed.owner.y);
  dialog->resize(placed.window.width - extraW, placed.window.height - extraH);
  dialog->move(placed.window.x, placed.window.y);
}

void CEdidSummaryWnd::Parts::FillBase(const edid::Bytes& bytes) {
  for (QLineEdit* field : fields) field->clear();
  mode->setCurrentIndex(0);
  mode->setEditText("");
  standard->setCurrentIndex(0);
  const std::optional<bool> basicAudio = BasicAudio(bytes);
  audio->setChecked(basicAudio.value_or(false));
  audio->setEnabled(basicAudio.has_value());
  dropExtensions->setChecked(false);
  dropExtensions->setEnabled(edid::BlockCount(bytes) > 1);
  FillBaseFields(bytes);
  for (int i = 0; i < kFieldCount; ++i) shown[i] = fields[i]->text();
}

void CEdidSummaryWnd::Parts::FillBaseFields(const edid::Bytes& bytes) {
  if (bytes.empty()) return;
  const edid::BaseInfo base = edid::DecodeBase(bytes.data());
  fields[kManufacturer]->setText(QString::fromStdString(base.manufacturer));
  fields[kProduct]->setText(Printf("%04X (%u)", base.productCode, base.productCode));
  fields[kSerial]->setText(QString::number(base.serialNumber));
  if (base.week == 0xFF)
    fields[kMade]->setText(QString("model year %1").arg(base.year));
  else if (base.week == 0)
    fields[kMade]->setText(QString::number(base.year));
  else
    fields[kMade]->setText(QString("week %1 of %2").arg(base.week).arg(base.year));
  fields[kVersion]->setText(QString("%1.%2").arg(base.version).arg(base.revision));
  fields[kInput]->setText(base.digital ? "digital" : "analog");
  if (base.preferred) {
    const edid::DetailedTiming& t = *base.preferred;
    fields[kPreferred]->setText(Printf("%dx%d%s @ %.2f Hz (%.2f MHz)", t.hActive, t.vActive,
                                       t.interlaced ? "i" : "", t.refreshHz, t.pixelClockMHz));
  } else {
    fields[kPreferred]->setText("none");
  }
  fields[kName]->setText(base.monitorName.empty() ? "(none)" : QString::fromStdString(base.monitorName));
  fields[kSerialText]->setText(base.serialText.empty() ? "(none)" : QString::fromStdString(base.serialText));
  const edid::ExtensionClaim claim = edid::ClaimedExtensions(bytes);
  QString extensions = QString::number(base.extensionCount);
  if (claim.eeodb) extensions += QString(" (HF-EEODB: %1)").arg(*claim.eeodb);
  extensions += QString(", %1 present").arg(edid::BlockCount(bytes) - 1);
  fields[kExtensions]->setText(extensions);
}

void CEdidSummaryWnd::Parts::FillBlocks(const edid::Bytes& bytes,
                                        const std::vector<edid::CheckFinding>& checks) {
  blocks->clear();
  for (const edid::DecodedBlock& decoded : edid::DecodeFields(bytes, checks)) {
    const std::uint8_t* b = edid::Block(bytes, decoded.index);
    const bool ok = edid::ChecksumOk(b);
    const QString verdict = ok ? Printf("0x%02x ok", b[127])
                               : Printf("0x%02x WRONG, should be 0x%02x", b[127], edid::CorrectChecksum(b));
    auto* item = new QTreeWidgetItem(blocks, {QString::fromStdString(decoded.title), verdict, "0-127"});
    if (!ok) item->setForeground(1, Qt::red);
    for (const edid::CheckFinding& f : decoded.findings) AddFinding(item, f);
    for (const edid::DecodedSection& section : decoded.sections) {
      auto* sectionItem = new QTreeWidgetItem(item, {QString::fromStdString(section.title), QString(),
                                                     ByteRange(section.offset, section.length)});
      for (const edid::DecodedField& field : section.fields) {
        auto* fieldItem = new QTreeWidgetItem(
            sectionItem, {QString::fromStdString(field.name), QString::fromStdString(field.value),
                          ByteRange(field.offset, field.length)});
        fieldItem->setToolTip(1, fieldItem->text(1));
        for (const edid::CheckFinding& f : field.findings) {
          AddFinding(fieldItem, f);
          if (!f.ok) fieldItem->setForeground(1, Qt::red);
        }
      }
    }
  }
  blocks->expandAll();
  blocks->resizeColumnToContents(0);
}

void CEdidSummaryWnd::Parts::FillDifferences(const edid::Bytes& bytes) {
  differences->clear();
  if (!compared) return;
  const std::vector<edid::ByteDiff> diffs = edid::DiffEdid(bytes, *compared);
  for (const edid::ByteDiff& d : diffs) {
    new QTreeWidgetItem(
        differences, {Printf("0x%03zx", d.offset), QString::number(d.offset / edid::kBlockSize),
                      QString::number(d.offset % edid::kBlockSize), HexByte(d.oldValue), HexByte(d.newValue),
                      QString::fromStdString(d.field)});
  }
  compareStatus->setText(
      diffs.empty() ? QString("%1: the images are equal (%2 bytes)").arg(comparedPath).arg(bytes.size())
                    : QString("%1: %2 byte(s) differ").arg(comparedPath).arg(diffs.size()));
  for (int c = 0; c < differences->columnCount(); ++c) differences->resizeColumnToContents(c);
}

void CEdidSummaryWnd::Parts::Fill() {
  const edid::Bytes bytes = Bytes();
  const std::size_t count = edid::BlockCount(bytes);
  const bool empty = count == 0;
  // Nothing loaded is a state, not a fault: no findings, nothing to apply.
  const std::vector<edid::CheckFinding> checks =
      empty ? std::vector<edid::CheckFinding>{} : edid::CheckEdid(bytes);
  const auto faults = std::count_if(checks.begin(), checks.end(), [](const auto& f) { return !f.ok; });
  QString text;
  if (empty)
    text = "No EDID loaded yet. Read EDID from the box or Load File.";
  else if (!image.m_bValid)
    text = QString("%1 block(s); the image is not valid: the last load or read did not complete.").arg(count);
  else
    text = QString("%1 block(s)").arg(count);
  if (faults) text += QString("; %1 fault(s), see Findings").arg(faults);
  if (!notes.isEmpty()) text += "\n" + notes;
  notes.clear();
  status->setText(text);
  fieldsPage->setEnabled(!empty);
  listsPage->setEnabled(!empty);
  apply->setEnabled(!empty);
  fix->setEnabled(!empty);
  FillBase(bytes);
  lists = empty ? summary::ListChoices{} : summary::ListChoices::Read(bytes);
  ShowLists();
  FillBlocks(bytes, checks);
  findings->clear();
  for (const edid::CheckFinding& f : checks) {
    const QString where = f.block < 0 ? QString("image") : QString("block %1").arg(f.block);
    // A warning names what a source may refuse; it does not fail the image.
    const bool warning = f.severity == edid::Severity::Warning;
    auto* item =
        new QListWidgetItem(QString("%1 %2: %3%4")
                                .arg(f.ok      ? "ok   "
                                     : warning ? "WARN "
                                               : "FAULT",
                                     where, QString::fromStdString(f.text), SeverityText(f.severity)),
                            findings);
    if (!f.ok) item->setForeground(warning ? QColor(0xA0, 0x60, 0x00) : QColor(Qt::red));
  }
  tabs->setTabText(tabs->indexOf(findings),
                   faults ? QString("Findings (%1)").arg(faults) : QString("Findings"));
  FillDifferences(bytes);
}

bool CEdidSummaryWnd::Parts::CollectEdits(const edid::Bytes& bytes, edid::EdidEdits& edits,
                                          std::string& error) const {
  const auto changed = [&](Field f) { return fields[f]->text() != shown[f]; };
  const auto text = [&](Field f) { return fields[f]->text().toStdString(); };
  long long number = 0;
  if (changed(kManufacturer)) edits.manufacturer = text(kManufacturer);
  if (changed(kProduct)) {
    // As shown, "A0A4 (41124)", or a number.
    if (!edid::ParseProductCode(fields[kProduct]->text().trimmed().toStdString(), number)) {
      error = "Product code: \"" + text(kProduct) + "\": a number (decimal, or hexadecimal after 0x)";
      return false;
    }
    edits.productCode = number;
  }
  if (changed(kSerial)) {
    if (!ParseFieldNumber("Serial number:", fields[kSerial]->text(), number, error)) return false;
    edits.serialNumber = number;
  }
  if (changed(kMade) && !ParseMade(fields[kMade]->text(), edits, error)) return false;
  if (changed(kName)) edits.monitorName = text(kName);
  if (changed(kSerialText)) edits.serialText = text(kSerialText);
  const QString typed = mode->currentText().trimmed();
  if (!typed.isEmpty()) {
    // A standard typed with the mode wins over the list.
    std::string request = typed.toStdString();
    if (!typed.contains(',')) request += kStandards[std::max(0, standard->currentIndex())].suffix;
    const std::optional<edid::ModeRequest> parsed = edid::ParseModeRequest(request, error);
    if (parsed) edits.preferred = edid::CalculateTiming(*parsed, error);
    if (!edits.preferred) return false;
  }
  if (const std::optional<bool> before = BasicAudio(bytes); before && *before != audio->isChecked())
    edits.audio = audio->isChecked();
  edits.dropExtensions = dropExtensions->isChecked();
  return lists.AddEdits(edits, error);
}

CEdidSummaryWnd::CEdidSummaryWnd(CEdidData& image, QWidget* pParent) : m_p(std::make_unique<Parts>(image)) {
  m_p->Build(pParent);
  QObject::connect(m_p->dialog->findChild<QPushButton*>("fixChecksums"), &QPushButton::clicked,
                   [this] { FixChecksums(); });
  QObject::connect(m_p->dialog->findChild<QPushButton*>("compareWithFile"), &QPushButton::clicked,
                   [this] { CompareWithFile(); });
  QObject::connect(m_p->dialog->findChild<QPushButton*>("apply"), &QPushButton::clicked, [this] { Apply(); });
}

CEdidSummaryWnd::~CEdidSummaryWnd() { delete m_p->dialog.data(); }

void CEdidSummaryWnd::Show() {
  if (!m_p->dialog) return;
  m_p->Fill();
  if (!m_p->placed) {
    m_p->Place();
    m_p->placed = true;
  }
  m_p->dialog->show();
  m_p->dialog->raise();
}

void CEdidSummaryWnd::Refresh() {
  if (m_p->dialog && m_p->dialog->isVisible()) m_p->Fill();
}

QWidget* CEdidSummaryWnd::Widget() const { return m_p->dialog; }

void CEdidSummaryWnd::FixChecksums() {
  CEdidData& image = m_p->image;
  edid::FixChecksums(image.m_byData, std::min<int>(image.m_byBlockCount, CEdidData::kMaxBlocks));
  Refresh();
}

void CEdidSummaryWnd::CompareWithFile() {
  CFileDialog dlg(TRUE, "edd", nullptr, 0, kCompareFilter);
  if (dlg.DoModal() != IDOK) return;
  edid::EdidImage other;
  std::string error;
  if (!edid::ReadEdidFile(std::string(dlg.GetPathName()), edid::kMaxReadBlocks, other, error)) {
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  m_p->compared = other.bytes;
  m_p->comparedPath = QString::fromUtf8(static_cast<LPCTSTR>(dlg.GetPathName()));
  Refresh();
}

void CEdidSummaryWnd::Apply() {
  CEdidData& image = m_p->image;
  edid::Bytes bytes = m_p->Bytes();
  if (bytes.empty()) return;
  edid::EdidEdits edits;
  std::string error;
  std::vector<std::string> notes;
  if (!m_p->CollectEdits(bytes, edits, error) ||
      (!edits.Empty() && !edid::ApplyEdits(bytes, edits, error, notes))) {
    AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  if (edits.Empty()) return;
  const std::size_t blocks = edid::BlockCount(bytes);
  std::copy(bytes.begin(), bytes.end(), image.m_byData);
  if (static_cast<int>(blocks) != image.m_byBlockCount) {
    // As a one-block file loads: the second block's bytes 0xFF, the rest 0.
    std::fill(image.m_byData + blocks * CEdidData::kBlockSize, std::end(image.m_byData), 0);
    if (blocks == 1) std::fill_n(image.m_byData + CEdidData::kBlockSize, CEdidData::kBlockSize, 0xFF);
    image.SetExtensionCount(static_cast<int>(blocks) - 1);
  }
  for (const std::string& note : notes)
    m_p->notes += (m_p->notes.isEmpty() ? "" : "\n") + QString::fromStdString(note);
  Refresh();
}
