#include "Terminal.h"

#include <algorithm>
#include <iostream>

#include "afxmain.h"

namespace edidcli {

namespace {

CStderrLines* g_installed = nullptr;

constexpr char kClearLine[] = "\r\033[K";

}  // namespace

CStderrLines::CStderrLines(std::streambuf* out) : m_out(out) { g_installed = this; }

CStderrLines::~CStderrLines() {
  ClearBar();
  if (g_installed == this) g_installed = nullptr;
}

CStderrLines* CStderrLines::Installed() { return g_installed; }

void CStderrLines::DrawBar(const std::string& bar) {
  // A prompt left open was answered on the terminal, whose echo ended it.
  m_line = m_cut = 0;
  m_out->sputc('\r');
  m_out->sputn(bar.data(), static_cast<std::streamsize>(bar.size()));
  m_out->pubsync();
  m_bBar = true;
}

void CStderrLines::ClearBar() {
  if (!m_bBar) return;
  m_out->sputn(kClearLine, sizeof kClearLine - 1);
  m_out->pubsync();
  m_bBar = false;
}

CStderrLines::int_type CStderrLines::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  ClearBar();
  const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
  if (c == '\n') {
    if (m_cut > 0) {
      const std::string note = "\u2026 (" + std::to_string(m_cut) + " more bytes)";
      m_out->sputn(note.data(), static_cast<std::streamsize>(note.size()));
    }
    m_line = m_cut = 0;
    return m_out->sputc(static_cast<char>(c));
  }
  // A character of several bytes is kept or cut whole.
  const bool continuation = (c & 0xC0) == 0x80;
  if (m_cut > 0 || (m_line >= kKeep && !continuation)) {
    ++m_cut;
    return ch;
  }
  ++m_line;
  return m_out->sputc(static_cast<char>(c));
}

CProgressLine::CProgressLine(std::ostream& err, bool quiet)
    : m_err(err), m_bDraw(!quiet && &err == &std::cerr && AfxIsTerminal(2)) {}

void CProgressLine::Show(const std::string& label, int done, int total) {
  if (!m_bDraw) return;
  const int span = total > 0 ? total : 1;
  const int percent = std::clamp(done * 100 / span, 0, 100);
  CStderrLines* lines = CStderrLines::Installed();
  const bool shown = lines ? lines->BarShown() : m_bOpen;
  if (shown && percent == m_nDrawn) return;
  m_nDrawn = percent;
  const int filled = percent * kWidth / 100;
  const std::string bar = (label.empty() ? "" : label + " ") + "[" + std::string(filled, '#') +
                          std::string(kWidth - filled, ' ') + "] " + std::to_string(percent) + "%";
  if (lines) {
    lines->DrawBar(bar);
  } else {
    m_err << "\r" << bar << std::flush;
    m_bOpen = true;
  }
}

void CProgressLine::Clear() {
  if (!m_bDraw) return;
  m_nDrawn = -1;
  if (CStderrLines* lines = CStderrLines::Installed()) {
    lines->ClearBar();
  } else if (m_bOpen) {
    m_err << kClearLine << std::flush;
  }
  m_bOpen = false;
}

}  // namespace edidcli
