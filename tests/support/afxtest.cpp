/*
 * Replaces the message box, file chooser and shell handlers while a script object lives, and
 * restores the earlier ones when it ends. Each handler records the request and then takes the
 * oldest queued answer; an empty queue goes to Fail and yields a fallback. Scripts must end in
 * reverse order of creation for the handlers to be restored properly.
 */
#include "afxtest.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::function<void(const std::string&)>& Reporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

// Returns when a reporter is set, so callers still need a fallback value; otherwise the process
// aborts.
void Fail(const std::string& what) {
  if (Reporter()) {
    Reporter()(what);
    return;
  }
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}
}  // namespace

void CAfxTestScript::SetFailureReporter(std::function<void(const std::string&)> reporter) {
  Reporter() = std::move(reporter);
}

CAfxTestScript::CAfxTestScript() {
  m_prevBox = AfxSetMessageBoxHandler([this](const AfxMessageBoxRequest& r) {
    m_boxes.push_back(r);
    // Cleared before the call, so it serves one box, and it may still queue that box's answer.
    if (auto fn = std::exchange(m_onBox, nullptr)) fn();
    if (m_boxAnswers.empty()) {
      Fail("unexpected message box: \"" + r.text.str() + "\"");
      return (r.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    const int n = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return n;
  });
  m_prevFile = AfxSetFileDialogHandler([this](const AfxFileDialogRequest& r) {
    m_fileDialogs.push_back(r);
    if (m_fileAnswers.empty()) {
      Fail("unexpected file chooser");
      return AfxFileDialogAnswer{IDCANCEL, {}};
    }
    AfxFileDialogAnswer a = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return a;
  });
  m_prevShell = AfxSetShellExecuteHandler([this](const CString&, const CString& strFile) -> INT_PTR {
    m_opened.push_back(strFile);
    if (m_shellAnswers.empty()) {
      Fail("unexpected shell call for \"" + strFile.str() + "\"");
      return SE_ERR_NOASSOC;
    }
    const INT_PTR n = m_shellAnswers.front();
    m_shellAnswers.pop_front();
    return n;
  });
}

CAfxTestScript::~CAfxTestScript() {
  AfxSetMessageBoxHandler(std::move(m_prevBox));
  AfxSetFileDialogHandler(std::move(m_prevFile));
  AfxSetShellExecuteHandler(std::move(m_prevShell));
  if (!m_boxAnswers.empty() || !m_fileAnswers.empty() || !m_shellAnswers.empty())
    Fail("scripted answers left unused");
}
