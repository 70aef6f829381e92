// Standard error as the tool's terminal: message lines with a bound, and the
// one progress line, which any message clears before it is printed.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace edidcli {

// Put between std::cerr and the terminal for the program's run. Messages
// name what they were given, and a name can be as long as the system lets
// an argument be: a message line is cut after kKeep bytes and says how much
// it lost. The progress line is drawn beside the messages, never counted
// with them, and cleared before the next message byte.
class CStderrLines : public std::streambuf {
 public:
  static constexpr std::size_t kKeep = 1000;
  explicit CStderrLines(std::streambuf* out);
  ~CStderrLines() override;

  // The one installed on std::cerr, if any.
  static CStderrLines* Installed();
  // Draws `bar` as the progress line, over the last one.
  void DrawBar(const std::string& bar);
  void ClearBar();
  bool BarShown() const { return m_bBar; }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override { return m_out->pubsync(); }

 private:
  std::streambuf* m_out;
  std::size_t m_line = 0, m_cut = 0;
  bool m_bBar = false;
};

// A transfer's progress as "LABEL [#####     ] 42%" on standard error when
// that is a terminal and -q was not given; nothing otherwise.
class CProgressLine {
 public:
  CProgressLine(std::ostream& err, bool quiet);
  ~CProgressLine() { Clear(); }
  bool Drawn() const { return m_bDraw; }
  // Redrawn only when the figure changes, or after a message cleared it.
  void Show(const std::string& label, int done, int total);
  void Clear();

 private:
  static constexpr int kWidth = 40;
  std::ostream& m_err;
  bool m_bDraw;
  bool m_bOpen = false;
  int m_nDrawn = -1;
};

}  // namespace edidcli
