/*
 * Turns dialog templates into Qt widgets and implements the dialog, control and data-exchange
 * classes on top of them. CDialog::CreateDlgWindow makes the window, works out its dialog units
 * and menu height, then has CreateControl build the controls, and lastly sends WM_INITDIALOG. An
 * AfxWindow ties a Qt widget to the program's object; user actions travel from Qt signals through
 * it to the dialog as WM_COMMAND or WM_NOTIFY. In the other direction the control classes reach
 * the widget through m_hWnd and mostly fall back to a neutral result when it is null or of another
 * type. Units, font and menu bar must be settled before controls are placed, since their pixel
 * positions depend on all three.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <functional>

#include "afxlayer_p.h"
#include "afxwin_p.h"

// ---------------------------------------------------------------- edit fields
QValidator::State AfxEditValidator::validate(QString& input, int& /*pos*/) const {
  // Changing the argument in place is how a validator makes the field show capitals; QLineEdit
  // takes the altered text when the result is not Invalid.
  if (m_bUpper) input = input.toUpper();
  // Text over the limit is refused only if it is also longer than what was last accepted. With a
  // limit of 5 and a baseline of 8, a ninth character is refused, but deleting down to 7 passes
  // and lowers the baseline to 7, so going back to 8 is then refused. A limit of 0 means no limit.
  if (m_nLimit > 0 && input.size() > m_nLimit && input.size() > m_nBaseline) return Invalid;
  m_nBaseline = static_cast<int>(input.size());
  return Acceptable;
}

// The line edit behind the window, whether it is the widget itself or sits inside a combo. A combo
// that is not editable has none, so callers get null for it.
QLineEdit* AfxWindow::EditField() const {
  if (kind == AfxCtl::Edit) return static_cast<QLineEdit*>(widget);
  if (combo) return combo->lineEdit();
  return nullptr;
}

// The target is chosen by what the window is: dialog title, edit field, then label, button or
// group title. A combo without an edit field matches none of these, so the call leaves it
// unchanged.
void AfxWindow::SetText(const QString& text) {
  if (bDialog) {
    widget->setWindowTitle(text);
    return;
  }
  if (QLineEdit* edit = EditField()) {
    // The two upper-case styles are different bits, so the one to test depends on whether this is
    // an edit control or a combo.
    const QString value =
        (dwStyle & (kind == AfxCtl::Edit ? ES_UPPERCASE : CBS_UPPERCASE)) ? text.toUpper() : text;
    // The baseline moves before the text does, so the validator accepts a value the program sets
    // beyond the limit: 8 characters against a limit of 5 pass because 8 is not more than the
    // baseline of 8.
    if (validator) validator->m_nBaseline = static_cast<int>(value.size());
    edit->setText(value);
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  }
}

// Reads from the same places SetText writes to, and also gives the current item of a combo that
// has no edit field. Widgets with no text, such as a progress bar, give an empty string.
QString AfxWindow::Text() const {
  if (bDialog) return widget->windowTitle();
  if (QLineEdit* edit = EditField()) return edit->text();
  if (combo) return combo->currentText();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  return {};
}

// Brings the widget in line with dwStyle, so it has to run again after the style changes. For an
// edit control the validator must already exist, as it is used here without a test.
void AfxWindow::UpdateFromStyle() {
  if (kind == AfxCtl::Static && !bDialog) {
    // A static without the notify style lets the mouse through, as on the desktop it was made for.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !(dwStyle & SS_NOTIFY));
  }
  if (kind == AfxCtl::Edit) {
    auto* edit = static_cast<QLineEdit*>(widget);
    edit->setReadOnly(dwStyle & ES_READONLY);
    edit->setFrame(dwStyle & WS_BORDER);
    validator->m_bUpper = dwStyle & ES_UPPERCASE;
  }
  if (combo && validator) validator->m_bUpper = dwStyle & CBS_UPPERCASE;
}

// ---------------------------------------------------------------- building from a template
namespace {
// A missing face name or a size of zero or less falls back to a default, so the units computed
// from this font are never based on an empty template entry.
QFont DialogFont(const AfxDlgTemplate& t) {
  QString face = QString::fromUtf8(t.pszFont ? t.pszFont : "");
  // The template fonts of the desktop this was laid out on are not installed here.
  if (face.isEmpty() || face == "MS Sans Serif" || face == "MS Shell Dlg") face = "DejaVu Sans";
  QFont font(face);
  font.setPointSize(t.nPointSize > 0 ? t.nPointSize : 8);
  return font;
}

// The width is the mean over the 52 letters and stays a fraction; rounding it here would add up to
// a visible drift across a wide dialog. ToPixels takes a quarter of this width and an eighth of
// the height as one unit.
void BaseUnits(const QFont& font, double* pAveWidth, int* pHeight) {
  const QFontMetrics fm(font);
  *pAveWidth =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  *pHeight = fm.height();
}

// Rounds the edges rather than the size, so that controls which touch in the template touch on
// screen. With a width of 6, x 1 and cx 1 give left 2 (from 1.5) and right 3, one pixel wide; a
// neighbour at x 2 starts at 3. Rounding the size by itself would give 2 and overlap.
QRect ToPixels(double w, double h, int x, int y, int cx, int cy) {
  const int left = static_cast<int>(std::lround(x * w / 4)), top = static_cast<int>(std::lround(y * h / 8));
  const int right = static_cast<int>(std::lround((x + cx) * w / 4));
  const int bottom = static_cast<int>(std::lround((y + cy) * h / 8));
  return QRect(left, top, right - left, bottom - top);
}

// A combo box that tells its window when its list is about to open, so the
// program can bring the items up to date first.
class AfxComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Empty until CreateControl fills it in, hence the test in showPopup.
  std::function<void()> onDropDown;

  // The callback runs to its end before the base class opens the list, so items added or removed
  // in it are already in the list the user sees.
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

// A group box as the templates were drawn for: the frame's top edge runs
// through the middle of the title, so the fields placed below the title sit
// inside the frame.
class AfxGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  // Replaces the base class painting altogether, so frame, title and the disabled look are all
  // drawn here. The order matters: the frame first, then the title's background over it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics fm = fontMetrics();
    const int top = fm.height() / 2;
    // The top edge is lowered by half the title's height, 8 pixels for a font 16 high. Right and
    // bottom come in by one because drawRect with a thin pen paints one pixel past the rectangle's
    // size.
    const QRect frame = rect().adjusted(0, top, -1, -1);
    if (isFlat()) {
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawRect(frame);
    } else {
      // The light frame, shifted by one pixel, goes under the darker one to give an etched line.
      painter.setPen(palette().color(QPalette::Light));
      painter.drawRect(frame.translated(1, 1));
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawRect(frame);
    }
    if (title().isEmpty()) return;
    const int x = fm.averageCharWidth() * 3 / 2;
    const QRect textRect(x, 0, fm.horizontalAdvance(title()) + 4, fm.height());
    // Wipes out the piece of the frame behind the title; without this the line would run through
    // the letters.
    painter.fillRect(textRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::PlaceholderText));
    painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
  }
};

// Uses the units stored in the dialog's window, which CreateDlgWindow must have filled in
// beforehand.
QRect ToPixels(const AfxWindow* pDlg, int x, int y, int cx, int cy) {
  return ToPixels(pDlg->dAveCharWidth, pDlg->nCharHeight, x, y, cx, cy);
}

// Picture statics name their image as a number after a hash: "#12" looks for bitmap 12 first and
// for icon 12 if there is none. Other text, or a null pointer, gives a null pixmap, which
// CreateControl tests for when it sizes the label.
QPixmap ResourceImage(const char* pszText) {
  if (!pszText || pszText[0] != '#') return {};
  const UINT id = static_cast<UINT>(std::strtoul(pszText + 1, nullptr, 10));
  QPixmap pm(QString(":/res/bitmap%1.png").arg(id));
  if (pm.isNull()) pm = QPixmap(QString(":/res/icon%1.png").arg(id));
  return pm;
}

// Builds one control in a fixed order: widget, AfxWindow, validator, style, geometry, focus, and
// the signals last. The dialog must have its font, units and menu height by then. The window keeps
// the address of the template item, so the item table has to outlive any use of pItem.
AfxWindow* CreateControl(AfxWindow* pDlg, const AfxDlgItem& it) {
  QWidget* parent = pDlg->widget;
  QWidget* w = nullptr;
  QTabBar* tabBar = nullptr;
  QComboBox* combo = nullptr;
  const QString text = QString::fromUtf8(it.pszText ? it.pszText : "");
  switch (it.kind) {
    case AfxCtl::Button: {
      const DWORD type = it.dwStyle & BS_TYPEMASK;
      if (type == BS_GROUPBOX) {
        auto* g = new AfxGroupBox(text, parent);
        // The flat style selects the single-line frame in AfxGroupBox::paintEvent.
        g->setFlat(it.dwStyle & BS_FLAT);
        w = g;
      } else if (type == BS_AUTOCHECKBOX) {
        w = new QCheckBox(text, parent);
      } else {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);  // Enter is routed by the layer
        w = b;
      }
      break;
    }
    case AfxCtl::Static: {
      auto* label = new QLabel(parent);
      const DWORD type = it.dwStyle & SS_TYPEMASK;
      if (type == SS_ICON || type == SS_BITMAP) {
        // For a picture the template text is a resource number, not a caption, so it is never
        // shown as text.
        label->setPixmap(ResourceImage(it.pszText));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      } else {
        // Plain text keeps captions that happen to contain markup characters from being read as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        // A label one line high keeps to one line, as it was laid out to.
        label->setWordWrap(it.cy >= 16);
        Qt::Alignment a = type == SS_CENTER  ? Qt::AlignHCenter
                          : type == SS_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft;
        a |= (it.dwStyle & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        label->setAlignment(a);
      }
      if ((it.dwStyle & SS_SUNKEN) || (it.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      w = label;
      break;
    }
    case AfxCtl::Edit: {
      auto* edit = new QLineEdit(text, parent);
      w = edit;
      break;
    }
    case AfxCtl::ComboBox: {
      combo = new AfxComboBox(parent);
      // The low two bits hold the combo's type. Only the drop-down type gets an edit field; others
      // stay a list to choose from.
      if ((it.dwStyle & 0x3) == CBS_DROPDOWN) {
        combo->setEditable(true);
        // Without this, pressing Enter in the field would add the typed text to the list as a new
        // item.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        // The edit field's text stays apart from the list selection: the
        // combo must not pick an item because the typed text matches one.
        QObject::disconnect(combo->lineEdit(), nullptr, combo, nullptr);
      }
      combo->setMaxVisibleItems(15);
      w = combo;
      break;
    }
    case AfxCtl::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      w = bar;
      break;
    }
    case AfxCtl::ListView: {
      auto* list = new QTreeWidget(parent);
      list->setRootIsDecorated(false);
      // Starts with no columns, because CListCtrl::InsertColumn adds one to whatever count it
      // finds.
      list->setColumnCount(0);
      list->setSelectionMode((it.dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
      w = list;
      break;
    }
    case AfxCtl::TreeView: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      tree->setColumnCount(1);
      tree->setRootIsDecorated(it.dwStyle & TVS_LINESATROOT);
      w = tree;
      break;
    }
    case AfxCtl::Tab: {
      // A tab control is a plain widget with the strip inside it. The widget covers the whole
      // template rectangle, and the strip takes just its top.
      w = new QWidget(parent);
      tabBar = new QTabBar(w);
      tabBar->setExpanding(false);
      tabBar->setFocusPolicy(Qt::ClickFocus);
      break;
    }
  }
  auto* win = new AfxWindow(w, it.kind, false, it.nID, it.dwStyle, it.dwExStyle);
  win->pOwner = pDlg;
  win->pItem = &it;
  win->tabBar = tabBar;
  win->combo = combo;
  // Edit controls and editable combos share the same validator for the length limit and upper
  // case. It is owned by the widget and goes away with it.
  if (it.kind == AfxCtl::Edit || (combo && combo->isEditable())) {
    win->validator = new AfxEditValidator(w);
    QLineEdit* edit = win->EditField();
    edit->setValidator(win->validator);
    // A combo's line edit is a widget of its own, apart from w, so it is passed to Watch
    // separately.
    if (combo) win->Watch(edit);
  }
  win->pDefaultWnd = AfxStandIn(it.kind);
  win->Attach(win->pDefaultWnd.get());
  win->UpdateFromStyle();
  // The line edit was created with the template text before it had a validator, so the text is set
  // once more to have it turned to upper case.
  if (it.kind == AfxCtl::Edit && (it.dwStyle & ES_UPPERCASE)) win->SetText(text);

  // Template coordinates start below the menu bar, while the widget's own start at its top, so
  // everything moves down by the bar's height.
  QRect r = ToPixels(pDlg, it.x, it.y, it.cx, it.cy).translated(0, pDlg->nMenuHeight);
  // A combo's height in a template also covers its opened list. Capping it at the size hint leaves
  // just the closed box.
  if (combo) r.setHeight(std::min(r.height(), combo->sizeHint().height()));
  w->setGeometry(r);
  // The dialog font here is wider than the one the templates were measured
  // with; a one-line label grows to its text rather than clip it.
  if (auto* label = qobject_cast<QLabel*>(w);
      label && !label->wordWrap() && label->pixmap().isNull() && (it.dwStyle & SS_TYPEMASK) == SS_LEFT)
    label->resize(std::max(r.width(), label->sizeHint().width()), r.height());
  // A picture static takes the size of its image, framed.
  if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull())
    label->resize(label->pixmap().size() + QSize(2 * label->frameWidth(), 2 * label->frameWidth()));
  if (tabBar) {
    tabBar->setGeometry(0, 0, r.width(), tabBar->sizeHint().height());
    win->Watch(tabBar);
    // The user's choice of a tab, by mouse or key, is told to the dialog;
    // the program's own changes are not.
    QObject::connect(tabBar, &QTabBar::currentChanged, win, [win] {
      // The quiet property is set by QuietTabs while the program itself changes the strip. Without
      // this test, inserting the first tab would already reach the dialog as a choice by the user.
      if (!win->pOwner || !win->pOwner->pWnd || win->tabBar->property("afxQuiet").toBool()) return;
      // The header lives on the stack and is valid during the call alone, so a handler must not
      // keep its address.
      NMHDR hdr{win, static_cast<UINT_PTR>(win->nID), TCN_SELCHANGE};
      AfxCallWndProc(win->pOwner->pWnd, WM_NOTIFY, static_cast<WPARAM>(win->nID),
                     reinterpret_cast<LPARAM>(&hdr));
    });
  }
  switch (it.kind) {
    case AfxCtl::Static:
    case AfxCtl::Progress:
      w->setFocusPolicy(Qt::NoFocus);
      break;
    case AfxCtl::Tab:
      // The policy comes before the proxy on purpose. Once a proxy is set, setFocusPolicy is
      // passed on to it, and the strip would lose the click focus it was given above.
      w->setFocusPolicy(Qt::NoFocus);
      w->setFocusProxy(tabBar);
      break;
    case AfxCtl::Button:
      if ((it.dwStyle & BS_TYPEMASK) == BS_GROUPBOX) {
        w->setFocusPolicy(Qt::NoFocus);
        break;
      }
      // Check boxes and push buttons follow the tab-stop rule below; the group box has already
      // left the switch.
      [[fallthrough]];
    default:
      // Without the tab-stop style a control can still take the focus by a click, but the Tab key
      // passes over it.
      w->setFocusPolicy((it.dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
      break;
  }
  w->setEnabled(!(it.dwStyle & WS_DISABLED));
  w->setVisible(it.dwStyle & WS_VISIBLE);

  // Notifications go to the dialog as WM_COMMAND.
  if (auto* button = qobject_cast<QAbstractButton*>(w))
    QObject::connect(button, &QAbstractButton::clicked, win, [win] { win->SendNotify(BN_CLICKED); });
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so
  // ComboSetCurSel sends no CBN_SELCHANGE.
  if (combo) QObject::connect(combo, &QComboBox::activated, win, [win] { win->SendNotify(CBN_SELCHANGE); });
  if (combo) static_cast<AfxComboBox*>(combo)->onDropDown = [win] { win->SendNotify(CBN_DROPDOWN); };
  if (combo && combo->isEditable())
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, win, [win, combo] {
      // Text the user edits is no item of the list, as on Windows: the
      // selection goes and the text stays as typed.
      if (combo->currentIndex() >= 0) {
        // Text and caret are saved first because clearing the selection also empties the edit
        // field. Putting them back with setText does not raise textEdited, so this handler is not
        // entered again.
        QLineEdit* edit = combo->lineEdit();
        const QString text = edit->text();
        const int nCaret = edit->cursorPosition();
        combo->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(nCaret);
      }
      win->SendNotify(CBN_EDITCHANGE);
    });
  // Unlike the combo's textEdited, textChanged also fires when the program sets the text, so
  // SetText leads to EN_CHANGE as well. It is connected after the template text is in, which
  // therefore sends nothing.
  if (it.kind == AfxCtl::Edit)
    QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, win,
                     [win] { win->SendNotify(EN_CHANGE); });
  return win;
}
}  // namespace

// ---------------------------------------------------------------- combo boxes
// On the window itself, whichever object is attached to it.
namespace {
// Inserts and then puts selection and edit text back as they were. With item 1 selected, inserting
// at 0 makes it item 2, while inserting at 3 leaves it at 1. An index below 0 or past the end
// appends. Returns the index used, or CB_ERR if the window has no combo.
int ComboInsert(HWND h, int nIndex, const QString& text) {
  QComboBox* box = h ? h->combo : nullptr;
  if (!box) return CB_ERR;
  if (nIndex < 0 || nIndex > box->count()) nIndex = box->count();
  // Both must be read before the insert: Qt selects the first item added to an empty combo, which
  // would change them.
  const int nSel = box->currentIndex();
  const QString edit = box->isEditable() ? box->lineEdit()->text() : QString();
  box->insertItem(nIndex, text);
  // Adding an item selects nothing and leaves the edit field alone.
  box->setCurrentIndex(nSel >= nIndex && nSel >= 0 ? nSel + 1 : nSel);
  if (box->isEditable()) box->lineEdit()->setText(edit);
  return nIndex;
}

// With the sort style the item goes after those that compare less or equal, ignoring case: "Beta"
// added to alpha, beta, Gamma lands at 2. Without it the item goes to the end. The scan relies on
// the list being in order already.
int ComboAdd(HWND h, const QString& text) {
  QComboBox* box = h ? h->combo : nullptr;
  if (!box) return CB_ERR;
  int index = box->count();
  if (h->dwStyle & CBS_SORT) {
    index = 0;
    while (index < box->count() && QString::compare(box->itemText(index), text, Qt::CaseInsensitive) <= 0)
      ++index;
  }
  return ComboInsert(h, index, text);
}

// An index out of range clears the selection and the edit field and returns CB_ERR, so passing -1
// to clear also reports CB_ERR.
int ComboSetCurSel(HWND h, int nSelect) {
  QComboBox* box = h ? h->combo : nullptr;
  if (!box) return CB_ERR;
  if (nSelect < 0 || nSelect >= box->count()) {
    box->setCurrentIndex(-1);
    if (box->isEditable()) h->SetText(QString());
    return CB_ERR;
  }
  box->setCurrentIndex(nSelect);
  // Setting the text through SetText applies the upper-case style and moves the validator's
  // baseline, so an item longer than the limit is accepted.
  if (box->isEditable()) h->SetText(box->itemText(nSelect));
  return nSelect;
}
}  // namespace

// Goes through ComboAdd, so in a combo with the sort style the item lands at its sorted place and
// not at the end.
void AfxComboAppend(AfxWndRecord* r, const char* pszItem) {
  ComboAdd(AfxWindow::Of(r), QString::fromUtf8(pszItem));
}

// ---------------------------------------------------------------- CDialog

CRect CDialog::MapDialogRect(const CRect& rc) const {
  // Uses the units of the living window if there is one, otherwise computes them from the
  // template's font. With neither, the units stay zero and so does the resulting rectangle.
  double w = 0;
  int h = 0;
  if (m_hWnd) {
    w = m_hWnd->dAveCharWidth;
    h = m_hWnd->nCharHeight;
  } else if (const AfxDlgTemplate* t = GetTemplate()) {
    BaseUnits(DialogFont(*t), &w, &h);
  }
  const QRect r = ToPixels(w, h, rc.left, rc.top, rc.Width(), rc.Height());
  // The right and bottom of a CRect lie just past the area, whereas QRect::right() is the last
  // pixel inside, so they are computed from the width and height.
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

namespace {
// The menu bar from its table; its height.
int BuildMenuBar(AfxWindow* win, std::span<const AfxMenuEntry> entries, int nWidth) {
  // A text with ID 0 opens a new menu, a null text is a separator, and anything else is a command
  // in the menu opened last. Entries ahead of the first menu are skipped, as there is nothing to
  // put them in.
  auto* bar = new QMenuBar(win->widget);
  QMenu* menu = nullptr;
  for (const AfxMenuEntry& e : entries) {
    if (e.pszText && e.nID == 0) {
      menu = bar->addMenu(QString::fromUtf8(e.pszText));
    } else if (!menu) {
      continue;
    } else if (!e.pszText) {
      menu->addSeparator();
    } else {
      const UINT nID = e.nID;
      QAction* action = menu->addAction(QString::fromUtf8(e.pszText), win, [win, nID] {
        // The attached object is looked up when the command is chosen, not when the menu is built,
        // so a later change of pWnd is respected. The zero high word and zero lParam mark the
        // command as coming from a menu.
        if (win->pWnd) AfxCallWndProc(win->pWnd, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
      });
      action->setData(nID);
    }
  }
  const int h = bar->sizeHint().height();
  bar->setGeometry(0, 0, nWidth, h);
  return h;
}
}  // namespace

// How far a child must move down to clear its parent's menu bar. Gives 0 for null, for a window of
// its own, and for a parent the layer does not know.
int AfxMenuBarHeight(const QWidget* pWidget) {
  const QWidget* parent = pWidget && !pWidget->isWindow() ? pWidget->parentWidget() : nullptr;
  const AfxWindow* p = parent ? AfxWindow::FromWidget(parent) : nullptr;
  return p ? p->nMenuHeight : 0;
}

// Creates a modal dialog, a separate modeless window or an embedded child, then runs
// WM_INITDIALOG. Returns FALSE if the handler destroyed the window. A modal dialog is still hidden
// on return; AfxRunModalLoop shows it.
BOOL CDialog::CreateDlgWindow(const AfxDlgTemplate* t, CWnd* pParentWnd, BOOL bModal) {
  QWidget* parent = pParentWnd && pParentWnd->m_hWnd ? pParentWnd->m_hWnd->widget : nullptr;
  QWidget* w = nullptr;
  if (bModal) {
    // A modal dialog without a given parent is placed over the active window. The parent is then
    // raised to its top-level window, so a child page never owns the dialog.
    if (!parent) parent = AfxActiveWidget();
    if (parent) parent = parent->window();
    auto* dlg = new QDialog(parent);
    // A dialog with the app-window style, or one without a parent, becomes an ordinary window
    // instead of one that depends on another.
    Qt::WindowFlags flags = ((t->dwExStyle & WS_EX_APPWINDOW) || !parent) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->dwStyle & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t->dwStyle & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    dlg->setWindowFlags(flags);
    dlg->setWindowTitle(QString::fromUtf8(t->pszCaption ? t->pszCaption : ""));
    w = dlg;
  } else if (!(t->dwStyle & WS_CHILD)) {
    // A modeless window of its own, above its owner's window.
    auto* dlg = new QDialog(parent ? parent->window() : nullptr);
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->dwStyle & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t->dwStyle & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    dlg->setWindowFlags(flags);
    dlg->setModal(false);
    dlg->setWindowTitle(QString::fromUtf8(t->pszCaption ? t->pszCaption : ""));
    w = dlg;
  } else {
    w = new QWidget(parent);
  }
  auto* win = new AfxWindow(w, AfxCtl::Static, true, static_cast<int>(t->nID), t->dwStyle, t->dwExStyle);
  const QFont font = DialogFont(*t);
  // The font is set before any control exists, so that the controls inherit it and their size
  // hints are measured with it.
  w->setFont(font);
  BaseUnits(font, &win->dAveCharWidth, &win->nCharHeight);
  const QRect r = ToPixels(win, t->x, t->y, t->cx, t->cy);
  if (w->isWindow()) {
    // The menu bar has to be built before the controls, because CreateControl shifts them by
    // nMenuHeight. The fixed size below grows by the same amount.
    if (!t->menu.empty()) win->nMenuHeight = BuildMenuBar(win, t->menu, r.width());
    w->setFixedSize(r.width(), r.height() + win->nMenuHeight);
  } else {
    w->setGeometry(r.translated(0, AfxMenuBarHeight(w)));
  }
  // Attached ahead of the controls, so signals raised from here on find the dialog's object
  // through pWnd.
  win->Attach(this);
  for (const AfxDlgItem& it : t->items) win->controls.push_back(CreateControl(win, it));
  // Chains the tab stops in template order. For a tab control the strip is linked, as it is what
  // takes the focus in place of the outer widget.
  QWidget* prev = nullptr;
  for (AfxWndRecord* r : win->controls) {
    AfxWindow* c = AfxWindow::Of(r);
    if (!(c->dwStyle & WS_TABSTOP)) continue;
    QWidget* cw = c->widget->focusProxy() ? c->widget->focusProxy() : c->widget;
    if (prev) QWidget::setTabOrder(prev, cw);
    prev = cw;
  }
  w->setVisible(false);
  // Kept for comparison after WM_INITDIALOG. The handler may end the dialog, so win and w must not
  // be used again until that test has passed.
  HWND hWnd = win;
  const BOOL bFocusFirst = static_cast<BOOL>(AfxCallWndProc(this, WM_INITDIALOG, 0, 0));
  if (m_hWnd != hWnd) return FALSE;  // destroyed during initialisation
  if (!bModal && (t->dwStyle & WS_VISIBLE)) w->show();
  // A zero result from WM_INITDIALOG means that the handler has placed the focus itself, and it is
  // left where it is.
  if (bFocusFirst) {
    for (AfxWndRecord* r : win->controls) {
      AfxWindow* c = AfxWindow::Of(r);
      // Tests isHidden and not isVisible: a modal dialog is not on screen yet, so isVisible would
      // be false for every control in it.
      if ((c->dwStyle & WS_TABSTOP) && !c->widget->isHidden() && c->widget->isEnabled()) {
        QWidget* cw = c->widget->focusProxy() ? c->widget->focusProxy() : c->widget;
        cw->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  return TRUE;
}

// Shows the dialog and blocks until AfxWakeModalLoop is called. Modality is set while the window
// is hidden, since Qt applies it when the window is shown. The widget is not touched after the
// loop, so it may be gone by then.
void AfxRunModalLoop(CDialog* pDlg, AfxModalLoop* pState) {
  QWidget* w = pDlg->m_hWnd->widget;
  w->setWindowModality(Qt::ApplicationModal);
  // The control chosen during initialisation is remembered, because showing and activating the
  // window can move the focus.
  QWidget* focus = w->focusWidget();
  w->show();
  w->activateWindow();
  if (focus) focus->setFocus(Qt::TabFocusReason);
  QEventLoop loop;
  pState->pLoop = &loop;
  // Calling quit on a loop that is not running has no effect, so a dialog ended before this point
  // would wait forever without the bEnded test.
  if (!pState->bEnded) loop.exec(QEventLoop::DialogExec);
  // The loop is a local variable; clearing the pointer stops a late wake-up from reaching it after
  // it is destroyed.
  pState->pLoop = nullptr;
}

void AfxWakeModalLoop(AfxModalLoop* pState) {
  if (pState->pLoop) static_cast<QEventLoop*>(pState->pLoop)->quit();
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing a dialog is its Cancel command.
    AfxWindow* cancel = m_hWnd ? m_hWnd->FindControl(IDCANCEL) : nullptr;
    // The dialog's own IDCANCEL handler decides what happens, so it may keep the dialog open.
    // Where the template has no such button the command is still sent, with a null control.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- data exchange
void AfxFocusFailedControl(HWND c, BOOL bSelectText) {
  if (!c) return;
  // A tab control takes the focus through its strip, as in CreateDlgWindow.
  QWidget* w = c->widget->focusProxy() ? c->widget->focusProxy() : c->widget;
  w->setFocus(Qt::OtherFocusReason);
  if (QLineEdit* edit = c->EditField(); edit && bSelectText) edit->selectAll();
}

// Control text crosses between CString and QString as UTF-8, in both directions. Reading and
// writing need a valid handle; setting the limit also accepts null.
CString AfxGetControlText(HWND h) { return CString(h->Text().toStdString()); }
void AfxSetControlText(HWND h, const CString& text) { h->SetText(QString::fromUtf8(text.str())); }
void AfxSetControlLimit(HWND h, int nChars) {
  // The new limit applies to later input; text already in the field is not cut.
  if (h && h->validator) h->validator->m_nLimit = nChars;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Data exchange runs more than once for a dialog. The control is attached on the first pass and
  // later passes stop here.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  // The stand-in gives the window up to the program's object.
  if (h->pWnd) h->pWnd->m_hWnd = nullptr;
  h->pWnd = nullptr;
  rControl.SubclassWindow(h);
}

// No selection travels as -1 both ways: it is what currentIndex reports, and ComboSetCurSel clears
// the combo when given it.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h->combo) return;
  if (pDX->m_bSaveAndValidate)
    index = h->combo->currentIndex();
  else
    ComboSetCurSel(h, index);
}

// Does nothing for a control that is not a button. On loading, a value other than BST_CHECKED
// clears the box.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  auto* box = qobject_cast<QAbstractButton*>(h->widget);
  if (!box) return;
  if (pDX->m_bSaveAndValidate)
    value = box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  else
    box->setChecked(value == BST_CHECKED);
}

// ---------------------------------------------------------------- controls
int CButton::GetCheck() const {
  auto* b = m_hWnd ? qobject_cast<QAbstractButton*>(m_hWnd->widget) : nullptr;
  return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck) {
  if (auto* b = m_hWnd ? qobject_cast<QAbstractButton*>(m_hWnd->widget) : nullptr)
    b->setChecked(nCheck == BST_CHECKED);
}

void CEdit::LimitText(int nChars) {
  if (m_hWnd && m_hWnd->validator) m_hWnd->validator->m_nLimit = nChars;
}

int CEdit::GetLimitText() const { return m_hWnd && m_hWnd->validator ? m_hWnd->validator->m_nLimit : 0; }

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  QLineEdit* edit = m_hWnd ? m_hWnd->EditField() : nullptr;
  if (!edit) return;
  // From 0 to -1 selects the whole text, and a negative start removes the selection. Otherwise the
  // end is exclusive: 2 to 5 becomes start 2 and length 3.
  if (nStartChar == 0 && nEndChar == -1)
    edit->selectAll();
  else if (nStartChar < 0)
    edit->deselect();
  else
    edit->setSelection(nStartChar, nEndChar - nStartChar);
}

int CComboBox::GetCount() const { return m_hWnd && m_hWnd->combo ? m_hWnd->combo->count() : 0; }

// Qt reports no selection as -1, which is also the value of CB_ERR, so the index is passed on as
// it is.
int CComboBox::GetCurSel() const { return m_hWnd && m_hWnd->combo ? m_hWnd->combo->currentIndex() : CB_ERR; }

int CComboBox::SetCurSel(int nSelect) { return ComboSetCurSel(m_hWnd, nSelect); }

int CComboBox::AddString(LPCTSTR lpszString) {
  return ComboAdd(m_hWnd, QString::fromUtf8(lpszString ? lpszString : ""));
}

// Places the item exactly where asked, even in a combo with the sort style; AddString is the call
// that sorts.
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
  return ComboInsert(m_hWnd, nIndex, QString::fromUtf8(lpszString ? lpszString : ""));
}

void CComboBox::ResetContent() {
  if (m_hWnd && m_hWnd->combo) m_hWnd->combo->clear();
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  rString = m_hWnd && m_hWnd->combo ? CString(m_hWnd->combo->itemText(nIndex).toStdString()) : CString();
}

// The tip is stored with the item itself, so it moves along when others are inserted before it and
// goes when the item is removed.
void CComboBox::SetItemTip(int nIndex, LPCTSTR lpszTip) {
  if (m_hWnd && m_hWnd->combo && nIndex >= 0 && nIndex < m_hWnd->combo->count())
    m_hWnd->combo->setItemData(nIndex, QString::fromUtf8(lpszTip ? lpszTip : ""), Qt::ToolTipRole);
}

CString CComboBox::GetItemTip(int nIndex) const {
  if (!m_hWnd || !m_hWnd->combo) return CString();
  return CString(m_hWnd->combo->itemData(nIndex, Qt::ToolTipRole).toString().toStdString());
}

int CComboBox::FindStringExact(int, LPCTSTR lpszFind) const {
  if (!m_hWnd || !m_hWnd->combo) return CB_ERR;
  // Compares whole strings without regard to case, so "com1" finds "COM1" but not "COM10". The
  // start index is ignored and the search begins at the top.
  const int i = m_hWnd->combo->findText(QString::fromUtf8(lpszFind ? lpszFind : ""), Qt::MatchFixedString);
  return i < 0 ? CB_ERR : i;
}

namespace {
QProgressBar* Bar(HWND h) { return h ? qobject_cast<QProgressBar*>(h->widget) : nullptr; }
}  // namespace

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
  if (QProgressBar* bar = Bar(m_hWnd)) bar->setRange(nLower, nUpper);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  QProgressBar* bar = Bar(m_hWnd);
  nLower = bar ? bar->minimum() : 0;
  nUpper = bar ? bar->maximum() : 0;
}

int CProgressCtrl::SetPos(int nPos) {
  QProgressBar* bar = Bar(m_hWnd);
  if (!bar) return 0;
  const int old = bar->value();
  // QProgressBar ignores a value outside its range, so it is clamped first: 120 in a range of 0 to
  // 100 shows 100 instead of leaving the bar where it was.
  bar->setValue(std::clamp(nPos, bar->minimum(), bar->maximum()));
  // The serial commands block the event loop; paint now.
  if (bar->isVisible()) bar->repaint();
  return old;
}

int CProgressCtrl::GetPos() const {
  QProgressBar* bar = Bar(m_hWnd);
  return bar ? bar->value() : 0;
}

namespace {
// The program's own changes to a strip, which tell the dialog nothing.
struct QuietTabs {
  // Marks the strip as quiet for the lifetime of the guard; the handler connected in CreateControl
  // reads the mark as the signal arrives. The destructor clears it without looking at the earlier
  // value, so an inner guard on the same strip would end the silence of an outer one.
  explicit QuietTabs(QTabBar* bar) : m_bar(bar) { m_bar->setProperty("afxQuiet", true); }
  ~QuietTabs() { m_bar->setProperty("afxQuiet", false); }
  QTabBar* m_bar;
};
}  // namespace

int CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  QTabBar* bar = m_hWnd ? m_hWnd->tabBar : nullptr;
  if (!bar) return -1;
  // The first tab added becomes the current one and raises currentChanged, which the guard keeps
  // from the dialog.
  const QuietTabs quiet(bar);
  const int index = bar->insertTab(nItem, QString::fromUtf8(lpszItem ? lpszItem : ""));
  // An empty strip has a different size hint, so the height is taken again after each insert.
  bar->resize(m_hWnd->widget->width(), bar->sizeHint().height());
  return index;
}

BOOL CTabCtrl::DeleteItem(int nItem) {
  QTabBar* bar = m_hWnd ? m_hWnd->tabBar : nullptr;
  if (!bar || nItem < 0 || nItem >= bar->count()) return FALSE;
  // Removing the current tab makes Qt choose another one, a change the dialog is not told about.
  const QuietTabs quiet(bar);
  bar->removeTab(nItem);
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  QTabBar* bar = m_hWnd ? m_hWnd->tabBar : nullptr;
  if (!bar) return FALSE;
  const QuietTabs quiet(bar);
  while (bar->count()) bar->removeTab(0);
  return TRUE;
}

int CTabCtrl::GetItemCount() const { return m_hWnd && m_hWnd->tabBar ? m_hWnd->tabBar->count() : 0; }
int CTabCtrl::GetCurSel() const { return m_hWnd && m_hWnd->tabBar ? m_hWnd->tabBar->currentIndex() : -1; }

// Returns the tab that was current before, or -1 for an index out of range. The dialog receives no
// TCN_SELCHANGE, so the caller has to switch the page itself.
int CTabCtrl::SetCurSel(int nItem) {
  QTabBar* bar = m_hWnd ? m_hWnd->tabBar : nullptr;
  if (!bar || nItem < 0 || nItem >= bar->count()) return -1;
  const int old = bar->currentIndex();
  const QuietTabs quiet(bar);
  bar->setCurrentIndex(nItem);
  return old;
}

BOOL CTabCtrl::GetItemRect(int nItem, CRect* lpRect) const {
  QTabBar* bar = m_hWnd ? m_hWnd->tabBar : nullptr;
  if (!bar || nItem < 0 || nItem >= bar->count()) return FALSE;
  // tabRect is relative to the strip, so the strip's position is added to get coordinates within
  // the tab control.
  const QRect r = bar->tabRect(nItem).translated(bar->pos());
  *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return TRUE;
}

// ---------------------------------------------------------------- lists and trees
// Both are a QTreeWidget: a list's rows are top-level items without
// decoration, a tree's items are the layer's HTREEITEMs.
namespace {
QTreeWidget* TreeWidget(HWND h) { return h ? qobject_cast<QTreeWidget*>(h->widget) : nullptr; }
// A handle is the item's address in another type, so null stays null both ways. It is valid until
// the item is deleted, and the casts cannot detect a stale one.
QTreeWidgetItem* ItemOf(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM HandleOf(QTreeWidgetItem* p) { return reinterpret_cast<HTREEITEM>(p); }
}  // namespace

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t || nCol < 0) return -1;
  const int n = t->columnCount();
  // A position past the end appends. The header is then rebuilt from the list of labels: with A
  // and C present, inserting B at 1 gives A, B, C.
  nCol = std::min(nCol, n);
  QStringList labels;
  for (int i = 0; i < n; ++i) labels << t->headerItem()->text(i);
  labels.insert(nCol, QString::fromUtf8(lpszColumnHeading ? lpszColumnHeading : ""));
  t->setColumnCount(n + 1);
  t->setHeaderLabels(labels);
  const Qt::Alignment align = (nFormat & LVCFMT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  t->headerItem()->setTextAlignment(nCol, align | Qt::AlignVCenter);
  // A negative width leaves the column at Qt's default.
  if (nWidth >= 0) t->setColumnWidth(nCol, nWidth);
  return nCol;
}

int CListCtrl::GetColumnCount() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t ? t->columnCount() : 0;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t || nItem < 0) return -1;
  nItem = std::min(nItem, t->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromUtf8(lpszItem ? lpszItem : ""));
  t->insertTopLevelItem(nItem, item);
  // SetCheck finds the item by its row, so this has to follow the insertion.
  if (t->property("afxExStyle").toUInt() & LVS_EX_CHECKBOXES) SetCheck(nItem, FALSE);
  return nItem;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = t ? t->topLevelItem(nItem) : nullptr;
  // Column 0 is accepted even before any column exists, hence the minimum of 1.
  if (!item || nSubItem < 0 || nSubItem >= std::max(t->columnCount(), 1)) return FALSE;
  item->setText(nSubItem, QString::fromUtf8(lpszText ? lpszText : ""));
  // Alignment is stored per cell in Qt, so the one given to the column in InsertColumn is copied
  // from the header.
  item->setTextAlignment(nSubItem, Qt::Alignment(t->headerItem()->textAlignment(nSubItem)));
  return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = t ? t->topLevelItem(nItem) : nullptr;
  return item && nSubItem >= 0 ? CString(item->text(nSubItem).toStdString()) : CString();
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteItem(int nItem) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  // Taking the item out of the tree hands over its ownership, so it must be deleted here. A row
  // that does not exist yields null.
  QTreeWidgetItem* item = t && nItem >= 0 ? t->takeTopLevelItem(nItem) : nullptr;
  delete item;
  return item != nullptr;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return FALSE;
  t->clear();
  return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return 0;
  // The style is kept as a property on the widget, where InsertItem reads it to give later rows
  // their check box.
  const DWORD old = static_cast<DWORD>(t->property("afxExStyle").toUInt());
  t->setProperty("afxExStyle", static_cast<uint>(dwNewStyle));
  // The strip of check boxes is the first column's; rows are always whole.
  if (dwNewStyle & LVS_EX_CHECKBOXES)
    for (int i = 0; i < t->topLevelItemCount(); ++i)
      if (!t->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid()) SetCheck(i, FALSE);
  return old;
}

BOOL CListCtrl::GetCheck(int nItem) const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = t ? t->topLevelItem(nItem) : nullptr;
  // A row without a check box reads as not checked.
  return item && item->checkState(0) == Qt::Checked;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = t ? t->topLevelItem(nItem) : nullptr;
  if (!item) return FALSE;
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, fCheck ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

// Only the search for selected rows is supported; other flags give -1. The search starts after
// nItem, so -1 begins at the top: with rows 1 and 4 selected, successive calls give 1, 4 and then
// -1.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t || !(nFlags & LVNI_SELECTED)) return -1;
  for (int i = std::max(nItem + 1, 0); i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->isSelected()) return i;
  return -1;
}

// Bits outside the mask are left as they are. The focus can be given to a row but not taken away:
// a masked focus bit with a zero state does nothing.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nStateMask) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = t ? t->topLevelItem(nItem) : nullptr;
  if (!item) return FALSE;
  if (nStateMask & LVIS_SELECTED) {
    // One row at most where the list says so, however it is chosen.
    if ((nState & LVIS_SELECTED) && t->selectionMode() == QAbstractItemView::SingleSelection)
      t->clearSelection();
    item->setSelected(nState & LVIS_SELECTED);
  }
  if ((nStateMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED))
    t->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  return TRUE;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t || nCol < 0 || nCol >= t->columnCount()) return FALSE;
  if (cx >= 0) {
    t->setColumnWidth(nCol, cx);
  } else {
    // Negative widths ask for automatic sizing. With the header variant the wider of the two wins:
    // contents of 40 and a heading of 65 give 65.
    t->resizeColumnToContents(nCol);
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      const int header = t->header()->sectionSizeHint(nCol);
      t->setColumnWidth(nCol, std::max(t->columnWidth(nCol), header));
    }
  }
  return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t && nCol >= 0 && nCol < t->columnCount() ? t->columnWidth(nCol) : 0;
}

int CListCtrl::GetCountPerPage() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return 0;
  QTreeWidgetItem* first = t->topLevelItem(0);
  const int row = first ? t->visualItemRect(first).height() : 0;
  // Counts whole rows: a view 205 high with rows of 20 gives 10. An empty list has no row to
  // measure, so the font height plus 4 stands in, and the minimum of 1 prevents a division by
  // zero.
  return t->viewport()->height() / std::max(row > 0 ? row : t->fontMetrics().height() + 4, 1);
}

int CListCtrl::GetViewWidth() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t ? t->viewport()->width() : 0;
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return nullptr;
  // Null and TVI_ROOT both mean the top level. The special handles are not item addresses, so here
  // and below they must be ruled out before ItemOf is applied.
  QTreeWidgetItem* parent = !hParent || hParent == TVI_ROOT ? t->invisibleRootItem() : ItemOf(hParent);
  int index = parent->childCount();
  if (hInsertAfter == TVI_FIRST) {
    index = 0;
  } else if (hInsertAfter && hInsertAfter != TVI_LAST && hInsertAfter != TVI_ROOT) {
    // Placed after the first of three children, the item gets index 1. If the given item is not a
    // child of this parent, the new one goes to the end.
    const int after = parent->indexOfChild(ItemOf(hInsertAfter));
    if (after >= 0) index = after + 1;
  }
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::fromUtf8(lpszItem ? lpszItem : ""));
  parent->insertChild(index, item);
  return HandleOf(item);
}

BOOL CTreeCtrl::DeleteAllItems() {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return FALSE;
  // Deletes the items, so handles obtained earlier must not be used afterwards.
  t->clear();
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  QTreeWidgetItem* item = ItemOf(hItem);
  if (!TreeWidget(m_hWnd) || !item) return FALSE;
  // The low two bits hold the action, and further flags in the code are dropped. An action that is
  // neither toggle nor expand collapses the item.
  const UINT action = nCode & 0x3;
  item->setExpanded(action == TVE_TOGGLE ? !item->isExpanded() : action == TVE_EXPAND);
  return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  return hItem ? CString(ItemOf(hItem)->text(0).toStdString()) : CString();
}

// An empty tree has no first item and gives a null handle, as does GetChildItem for an item
// without children, so a walk can stop on null.
HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t ? HandleOf(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
  return hItem ? HandleOf(ItemOf(hItem)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  QTreeWidgetItem* item = ItemOf(hItem);
  if (!t || !item) return nullptr;
  // Qt reports no parent for a top-level item, so its siblings are looked up under the invisible
  // root. After the last sibling child() returns null, which ends the walk.
  QTreeWidgetItem* parent = item->parent() ? item->parent() : t->invisibleRootItem();
  return HandleOf(parent->child(parent->indexOfChild(item) + 1));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
  QTreeWidget* t = TreeWidget(m_hWnd);
  // A null handle is refused, so this call cannot be used to clear the selection.
  if (!t || !hItem) return FALSE;
  t->setCurrentItem(ItemOf(hItem));
  t->scrollToItem(ItemOf(hItem));
  return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  return t ? HandleOf(t->currentItem()) : nullptr;
}

// Walks the whole tree, collapsed branches included, so the cost grows with the number of items.
UINT CTreeCtrl::GetCount() const {
  QTreeWidget* t = TreeWidget(m_hWnd);
  if (!t) return 0;
  UINT n = 0;
  for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
  return n;
}
