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

#include "afxwin_p.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays at global scope.
static void InitResources() { Q_INIT_RESOURCE(vexmora); }

struct CAfxDesktop::Impl {
  // QApplication keeps a reference to argc, so the caller's variable is passed through by
  // reference and must outlive this object. A copy taken here would dangle.
  Impl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
};

CAfxDesktop::CAfxDesktop(int& argc, char** argv) : m_pImpl(std::make_unique<Impl>(argc, argv)) {
  InitResources();
  AfxSetStringTable(&AfxFindStringResource);
}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
CAfxDesktop::~CAfxDesktop() = default;

void CAfxDesktop::ProcessEvents() { QApplication::processEvents(); }

// ---------------------------------------------------------------- message box
namespace {
// Builds the box from the Win32 style bits and turns the clicked button back into a Win32 ID. Icon
// and button set lie in separate bits of the type, so each is masked out before its switch.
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
  // Pairs each button with the ID it answers, in the order added; the first pair also names the
  // default button.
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
    default:
      add(QMessageBox::Ok, IDOK);
      break;
  }
  // The cast holds because addButton with a standard button returns a QPushButton.
  box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
  box.exec();
  for (auto& [button, id] : answers)
    if (box.clickedButton() == button) return id;
  // Closed without a button: the box's cancel, or its only button.
  for (auto& [button, id] : answers)
    if (id == IDCANCEL) return id;
  // Reached when no button was clicked and there is no Cancel: a lone OK answers IDOK, a Yes/No
  // box answers IDNO.
  return answers.size() == 1 ? answers.front().second : IDNO;
}

AfxFileDialogAnswer ShowQtFileDialog(const AfxFileDialogRequest& r) {
  QFileDialog dlg(AfxActiveWidget());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(r.bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (r.bOpenFileDialog)
    dlg.setFileMode((r.dwFlags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting unless told not to, while Win32 asks only when the flag is set, so
  // the test is inverted.
  if (!(r.dwFlags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setNameFilters(
      QString::fromUtf8(AfxConvertFileFilter(r.strFilter).str()).split(";;", Qt::SkipEmptyParts));
  if (!r.strFileName.IsEmpty()) dlg.selectFile(QString::fromUtf8(r.strFileName.str()));
  // An accepted dialog without a selected file counts as cancelled, so front() below has an entry
  // to return.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {IDCANCEL, {}};
  return {IDOK, CString(dlg.selectedFiles().front().toStdString())};
}
}  // namespace

void AfxInstallQtPresenters() {
  AfxSetMessageBoxHandler(&ShowQtMessageBox);
  AfxSetFileDialogHandler(&ShowQtFileDialog);
  AfxSetShellExecuteHandler([](const CString& strOperation, const CString& strFile) -> INT_PTR {
    // Only the "open" verb is handled; any other is reported as having no association.
    if (strOperation != "open") return SE_ERR_NOASSOC;
    // Win32 callers take a result above 32 as success, which 42 meets and SE_ERR_NOASSOC does not.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromUtf8(strFile.str()))) ? 42
                                                                                            : SE_ERR_NOASSOC;
  });
}

// ---------------------------------------------------------------- file chooser
namespace {
// The static inside the function is built at first use, so a handler can be set during static
// initialisation in any order. It is empty until one is set.
AfxFileDialogHandler& FileDialogHandler() {
  static AfxFileDialogHandler handler;
  return handler;
}
AfxShellExecuteHandler& ShellHandler() {
  static AfxShellExecuteHandler handler;
  return handler;
}
}  // namespace

// Returns the handler that was set before, so that a caller can put it back.
AfxFileDialogHandler AfxSetFileDialogHandler(AfxFileDialogHandler handler) {
  return std::exchange(FileDialogHandler(), std::move(handler));
}

// Turns a Win32 filter, pairs of name and patterns split by bars, into Qt's form. "Data
// (*.dat)|*.dat;*.bin|All (*.*)|*.*||" becomes "Data (*.dat *.bin);;All (*)". The empty name after
// the last pair ends the loop; a null or empty filter gives an empty string.
CString AfxConvertFileFilter(LPCTSTR lpszFilter) {
  const QStringList parts = QString::fromUtf8(lpszFilter ? lpszFilter : "").split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // On Win32 "*.*" matches names without a dot too; in Qt it would demand one.
      if (p == "*.*") p = "*";
    }
    QString name = parts[i];
    // Drops the patterns written in the name, since the parentheses are added again below from the
    // real list.
    const qsizetype paren = name.indexOf('(');
    if (paren >= 0) name = name.left(paren).trimmed();
    filters << QString("%1 (%2)").arg(name, patterns.join(' '));
  }
  return CString(filters.join(";;").toStdString());
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* /*pParentWnd*/)
    : m_request{bOpenFileDialog, CString(lpszDefExt), CString(lpszFileName), CString(lpszFilter), dwFlags} {}

// Without a handler the dialog answers as cancelled. Any answer but IDOK leaves m_strPathName as
// it was.
INT_PTR CFileDialog::DoModal() {
  const AfxFileDialogAnswer answer =
      FileDialogHandler() ? FileDialogHandler()(m_request) : AfxFileDialogAnswer{IDCANCEL, {}};
  if (answer.nResult != IDOK) return answer.nResult;
  QString path = QString::fromUtf8(answer.strPathName.str());
  QString ext = QString::fromUtf8(m_request.strDefExt.str());
  // The default extension may come with or without its dot. With "dat", a typed "panel" becomes
  // "panel.dat", while "panel.v2" already has a dot and stays.
  if (ext.startsWith('.')) ext.remove(0, 1);
  // A typed name without extension takes the default one; an existing file
  // chosen for opening is taken as it is.
  if (!ext.isEmpty() && !QFileInfo(path).fileName().contains('.') &&
      !(m_request.bOpenFileDialog && QFileInfo::exists(path)))
    path += "." + ext;
  m_strPathName = CString(path.toStdString());
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  // When there is no slash, npos becomes -1 in the cast, which the next line tests; the whole path
  // is then the name.
  const int slash = static_cast<int>(m_strPathName.str().find_last_of('/'));
  return slash < 0 ? m_strPathName : m_strPathName.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  // Looks in the file name alone, so a dot in a folder's name is not taken for an extension:
  // "/a.b/panel" has none.
  const CString name = GetFileName();
  const int dot = static_cast<int>(name.str().find_last_of('.'));
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// ---------------------------------------------------------------- shell
AfxShellExecuteHandler AfxSetShellExecuteHandler(AfxShellExecuteHandler handler) {
  return std::exchange(ShellHandler(), std::move(handler));
}

// Passes on just the verb and the file; the window, parameters, folder and show mode are ignored.
// A null verb means "open", as on Win32, and without a handler the call fails with SE_ERR_NOASSOC.
INT_PTR ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR, LPCTSTR, int) {
  if (!ShellHandler()) return SE_ERR_NOASSOC;
  return ShellHandler()(CString(lpOperation ? lpOperation : "open"), CString(lpFile));
}
