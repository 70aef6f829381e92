// Scripted answers for message boxes, file choosers and the shell, for
// tests: queue what the next one answers, read back what was shown. A box
// with nothing queued is reported as a failure and answered with its first
// button, so a test never waits for a person.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"

class CAfxTestScript {
 public:
  CAfxTestScript();
  ~CAfxTestScript();
  CAfxTestScript(const CAfxTestScript&) = delete;
  CAfxTestScript& operator=(const CAfxTestScript&) = delete;

  // What an unexpected box, chooser or shell call reports (a test framework
  // failure, say). Without one the process stops with a message.
  static void SetFailureReporter(std::function<void(const std::string&)> reporter);

  void AnswerBox(int nResult) { m_boxAnswers.push_back(nResult); }
  void AnswerFile(int nResult, const CString& strPath = CString()) {
    m_fileAnswers.push_back({nResult, strPath});
  }
  void AnswerShell(INT_PTR nResult) { m_shellAnswers.push_back(nResult); }
  // Runs while the next box is up, before it answers.
  void OnNextBox(std::function<void()> fn) { m_onBox = std::move(fn); }

  std::vector<AfxMessageBoxRequest> m_boxes;        // every box shown, in order
  std::vector<AfxFileDialogRequest> m_fileDialogs;  // every chooser shown
  std::vector<CString> m_opened;                    // every address handed to the shell

 private:
  std::deque<int> m_boxAnswers;
  std::deque<AfxFileDialogAnswer> m_fileAnswers;
  std::deque<INT_PTR> m_shellAnswers;
  std::function<void()> m_onBox;
  AfxMessageBoxHandler m_prevBox;
  AfxFileDialogHandler m_prevFile;
  AfxShellExecuteHandler m_prevShell;
};
