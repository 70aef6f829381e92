// The desktop side: the application object, the real message box, file
// chooser and URL opener.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "afxwin_p.h"

// Q_INIT_RESOURCE has to expand outside any namespace, hence this global function.
static void InitResources() { Q_INIT_RESOURCE(vexmora); }

struct CAfxDesktop::Impl {
  // QApplication keeps referring to argc and argv, so both must outlive this object.
  Impl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
};

CAfxDesktop::CAfxDesktop(int& argc, char** argv) : m_pImpl(std::make_unique<Impl>(argc, argv)) {
  InitResources();
  AfxSetStringTable(&AfxFindStringResource);
}

CAfxDesktop::~CAfxDesktop() = default;

void CAfxDesktop::ProcessEvents() { QApplication::processEvents(); }

namespace {
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as not set.
  return value && *value;
}
}  // namespace

// Qt aborts when it finds no display. A platform named on the command line
// or in QT_QPA_PLATFORM (offscreen, say) is left to Qt.
bool CAfxDesktop::HasDisplay(int argc, char** argv) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
  // Accepts both "-platform offscreen" and "-platform=offscreen"; 10 is the length of
  // "-platform=". The program name at index 0 is skipped.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return true;
  return false;
}

// ---------------------------------------------------------------- message box
namespace {
int ShowQtMessageBox(const AfxMessageBoxRequest& r) {
  QMessageBox box(AfxActiveWidget());
  box.setWindowTitle(QString::fromUtf8(r.caption.str()));
  box.setText(QString::fromUtf8(r.text.str()));
  switch (r.type & MB_ICONMASK) {
    case MB_ICONSTOP:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // Pairs each button with the ID to return, in display order, which the default-button index
  // below relies on.
  std::vector<std::pair<QAbstractButton*, int>> answers;
  auto add = [&](QMessageBox::StandardButton b, int id) { answers.emplace_back(box.addButton(b), id); };
  switch (r.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      add(QMessageBox::Ok, IDOK);
      add(QMessageBox::Cancel, IDCANCEL);
      break;
    case MB_YESNOCANCEL:
      add(QMessageBox::Yes, IDYES);
      add(QMessageBox::No, IDNO);
      add(QMessageBox::Cancel, IDCANCEL);
      break;
    case MB_YESNO:
      add(QMessageBox::Yes, IDYES);
      add(QMessageBox::No, IDNO);
      break;
    // MB_OK and types not listed above get a single OK button, so answers is never empty.
    default:
      add(QMessageBox::Ok, IDOK);
      break;
  }
  // The default-button bits count in steps of 0x100: MB_DEFBUTTON2 (0x100) gives index 1. The
  // minimum keeps the index in range: MB_DEFBUTTON3 on an OK/Cancel box gives min(2, 1) = 1, which
  // is Cancel.
  const std::size_t nDefault = std::min<std::size_t>((r.type & MB_DEFMASK) >> 8, answers.size() - 1);
  box.setDefaultButton(static_cast<QPushButton*>(answers[nDefault].first));
  box.exec();
  for (auto& [button, id] : answers)
    if (box.clickedButton() == button) return id;
  // Closed without a button: the box's cancel, or its only button.
  for (auto& [button, id] : answers)
    if (id == IDCANCEL) return id;
  // A Yes/No box is the one that gets here with two answers, so closing it counts as No.
  return answers.size() == 1 ? answers.front().second : IDNO;
}

AfxFileDialogAnswer ShowQtFileDialog(const AfxFileDialogRequest& r) {
  QFileDialog dlg(AfxActiveWidget());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(r.bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (r.bOpenFileDialog)
    dlg.setFileMode((r.dwFlags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so the question is switched off unless the caller
  // wanted it.
  if (!(r.dwFlags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilters(
      QString::fromUtf8(AfxConvertFileFilter(r.strFilter).str()).split(";;", Qt::SkipEmptyParts));
  if (!r.strFileName.IsEmpty()) dlg.selectFile(QString::fromUtf8(r.strFileName.str()));
  // An accepted dialog without a file is treated as cancelled, which keeps front() below valid.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {IDCANCEL, {}};
  return {IDOK, CString(dlg.selectedFiles().front().toStdString())};
}
}  // namespace

void AfxInstallPresenters() {
  AfxSetMessageBoxHandler(&ShowQtMessageBox);
  AfxSetFileDialogHandler(&ShowQtFileDialog);
  AfxSetShellExecuteHandler([](const CString& strOperation, const CString& strFile) -> INT_PTR {
    if (strOperation != "open") return SE_ERR_NOASSOC;
    // ShellExecute reports success as a value above 32, which 42 satisfies.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromUtf8(strFile.str()))) ? 42
                                                                                            : SE_ERR_NOASSOC;
  });
}

// Turns an MFC filter into Qt's form: "Text (*.txt)|*.txt|All files|*.*||" becomes "Text
// (*.txt);;All files (*)". Null gives an empty result.
CString AfxConvertFileFilter(LPCTSTR lpszFilter) {
  const QStringList parts = QString::fromUtf8(lpszFilter ? lpszFilter : "").split('|');
  QStringList filters;
  // Reads description and pattern in pairs. A last description without a pattern is dropped, and
  // an empty description, as left by the closing "||", ends the list.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // In Qt "*.*" would miss names without a dot, while the MFC filter means all files.
      if (p == "*.*") p = "*";
    }
    QString name = parts[i];
    const qsizetype paren = name.indexOf('(');
    // Patterns already written in the description are cut off because they are appended again
    // below; otherwise they would appear twice.
    if (paren >= 0) name = name.left(paren).trimmed();
    filters << QString("%1 (%2)").arg(name, patterns.join(' '));
  }
  return CString(filters.join(";;").toStdString());
}
