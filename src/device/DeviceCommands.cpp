#include "DeviceCommands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>

#include "afxtime.h"
#include "model/Frame.h"
#include "portadvice.h"

CDeviceCommands::CDeviceCommands(CDeviceHost& host, CSerialPort& port, CEdidData& image)
    : m_host(host), m_port(port), m_image(image) {}

// A port error ends a command where it happens and travels on to whoever
// reports it. On its way out it releases what the command held, so the port
// is not left locked, the bar not left over a finished command and the next
// open not quiet. The close here skips the purges: they could fail again.
template <class F>
CDeviceCommands::Result CDeviceCommands::Guarded(F&& command) {
  try {
    return command();
  } catch (CSerialException* e) {
    Release();
    // The system's text says what went wrong, not where: name the port, its
    // device and the fix (once the port is closed, so a busy port's holder
    // is never ourselves).
    if (m_nPortInUse > 0) e->m_strPort = PortErrorDetail(m_nPortInUse, e->m_dwError).c_str();
    throw;
  } catch (...) {
    Release();
    throw;
  }
}

void CDeviceCommands::Release() {
  m_port.m_bQuietOpen = 0;
  m_port.Close();
  m_host.ShowProgress(FALSE);
}

CString CDeviceCommands::NotReadyText(LPCTSTR lpszText) const {
  return CString(lpszText) + "\n" + PortNotReadyDetail(m_nPortInUse).c_str();
}

void CDeviceCommands::OpenPort() {
  const int nBaud = GetBaudRate();
  const int nPort = GetPortNumber();
  m_nPortInUse = nPort;
  m_nBaudInUse = nBaud;
  m_port.Open(nPort, static_cast<DWORD>(nBaud), CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne,
              CSerialPort::FlowNone, FALSE);
}

void CDeviceCommands::ClosePort() {
  m_port.PurgeInput();
  m_port.PurgeOutput();
  m_port.Flush();
  m_port.Close();
}

int CDeviceCommands::GetPortNumber() {
  const CString strPort = m_host.GetPortText();
  const char ch = strPort.GetLength() > 4 ? strPort[4] : '\0';
  return ch >= '0' && ch <= '9' ? ch - '0' : 0;
}

int CDeviceCommands::GetBaudRate() { return m_host.GetBaudValue(); }

void CDeviceCommands::Delay(int nTicks) {
  if (nTicks <= 0) return;
  AfxSleepUntil(AfxClock::now() + std::chrono::milliseconds(nTicks));
}

int CDeviceCommands::QuietMs(int nBaud) {
  // Ten bits a byte; a box mid-answer sends a byte every millisecond or so.
  const int nByteTimes = nBaud > 0 ? (5 * 10 * 1000 + nBaud - 1) / nBaud : 5;
  return std::max(5, nByteTimes);
}

CString CDeviceCommands::TooManyExtensionsText(int nCount) {
  return CString("The Vexmora announced " + std::to_string(nCount) +
                 " extension blocks; an image holds at most 3.");
}

void CDeviceCommands::SetReadWithin(int nMs, const COMMTIMEOUTS& saved) {
  // Any byte at once, or nothing after nMs.
  COMMTIMEOUTS within{};
  within.ReadIntervalTimeout = MAXDWORD;
  within.ReadTotalTimeoutMultiplier = MAXDWORD;
  within.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max(1, nMs));
  within.WriteTotalTimeoutMultiplier = saved.WriteTotalTimeoutMultiplier;
  within.WriteTotalTimeoutConstant = saved.WriteTotalTimeoutConstant;
  m_port.SetTimeouts(within);
}

int CDeviceCommands::DrainLine(int nBaud, int nQuietMs) {
  COMMTIMEOUTS saved{};
  m_port.GetTimeouts(saved);
  const bool bFixed = nQuietMs > 0;
  SetReadWithin(bFixed ? nQuietMs : QuietMs(nBaud), saved);
  // A line that never falls quiet is no reason to hang: after a few seconds
  // the command goes ahead and the answer is judged as it comes.
  const auto giveUp = AfxClock::now() + std::chrono::milliseconds(kTailQuietMs + 4000);
  int nStale = 0;
  BYTE byStale[256];
  // What is waiting is read rather than purged: it tells whether the line
  // carries the rest of an answer.
  while (DWORD n = m_port.Read(byStale, sizeof byStale)) {
    if (nStale == 0 && !bFixed) SetReadWithin(kTailQuietMs, saved);
    nStale += static_cast<int>(n);
    if (AfxClock::now() >= giveUp) break;
  }
  m_port.SetTimeouts(saved);
  return nStale;
}

int CDeviceCommands::Listen(int nMs) {
  const auto until = AfxClock::now() + std::chrono::milliseconds(nMs);
  COMMTIMEOUTS saved{};
  m_port.GetTimeouts(saved);
  int nHeard = 0;
  BYTE byHeard[256];
  for (auto now = AfxClock::now(); now < until; now = AfxClock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    if (left <= 0) break;
    SetReadWithin(static_cast<int>(left), saved);
    nHeard += static_cast<int>(m_port.Read(byHeard, sizeof byHeard));
  }
  m_port.SetTimeouts(saved);
  AfxSleepUntil(until);  // the pause lasts its full length whatever the reads did
  return nHeard;
}

CString CDeviceCommands::AnswerFault(const edid::Bytes& answer, int nCount) {
  constexpr const char* kAgain =
      " Nothing was taken; the line may have carried the rest of an earlier answer: try again.";
  if (answer.size() < CEdidData::kBlockSize ||
      !std::equal(std::begin(box::kHeader), std::end(box::kHeader), answer.begin()))
    return CString(
        std::string(
            "The Vexmora's answer is no EDID image: block 0 lacks the header 00 ff ff ff ff ff ff 00.") +
        kAgain);
  const int nAnnounced = answer[126];
  bool bConsistent = nCount == nAnnounced;
  // The blocks behind the announced ones may only be padding, as a box
  // written with a one-block image padded to two holds.
  if (nCount > nAnnounced) {
    bConsistent =
        std::all_of(answer.begin() + static_cast<std::ptrdiff_t>((nAnnounced + 1) * CEdidData::kBlockSize),
                    answer.end(), [](BYTE b) { return b == 0xFF; });
  }
  if (!bConsistent)
    return CString("The Vexmora announced " + std::to_string(nCount) +
                   " extension block(s), but its base block announces " + std::to_string(nAnnounced) + "." +
                   kAgain);
  return CString();
}

int CDeviceCommands::BlocksToSend(const CEdidData& image) {
  return static_cast<int>(image.GetImage().Blocks());
}

CDeviceCommands::Result CDeviceCommands::ReadEdid() {
  return Guarded([this] {
    OpenPort();
    m_host.SetProgressPos(0);
    m_host.ShowProgress(TRUE);
    DrainLine(m_nBaudInUse);
    const BYTE byRequest = kCmdRead;
    BYTE byCount = 0;
    bool bReady = false;
    // A box that does not answer may still be taking the rest of an image an
    // interrupted write left it: once it has given that up, it answers.
    for (const auto until = AfxClock::now() + std::chrono::milliseconds(kRetryForMs);;) {
      m_port.Write(&byRequest, 1);
      bReady = m_port.Read(&byCount, 1) == 1;
      if (bReady || AfxClock::now() >= until) break;
      DrainLine(m_nBaudInUse, kTailQuietMs);
    }
    // More extensions than the image holds is no answer we can take: the
    // image stays as it was, and the message says what the box answered.
    if (bReady && byCount > CEdidData::kMaxBlocks - 1) {
      DrainLine(m_nBaudInUse, kTailQuietMs);
      m_host.ShowMessage(TooManyExtensionsText(byCount), kCaptionError, MB_ICONWARNING);
      ClosePort();
      m_host.ShowProgress(FALSE);
      return BadCount;
    }
    // Read aside: a read cut short leaves the image as it was.
    edid::Bytes read;
    if (bReady) {
      Delay(100);
      read.resize((byCount + 1u) * CEdidData::kBlockSize);
      const int nBytes = static_cast<int>(read.size());
      m_host.SetProgressRange(0, static_cast<short>(nBytes));
      for (int i = 0; i < nBytes && bReady; ++i) {
        if (m_port.Read(&read[static_cast<std::size_t>(i)], 1) != 1) {
          bReady = false;
        } else {
          Delay(1);
          m_host.SetProgressPos(i);
        }
      }
    }
    if (!bReady) {
      m_host.ShowMessage(NotReadyText(kReadNotReady), kCaptionError, MB_ICONWARNING);
      ClosePort();
      m_host.ShowProgress(FALSE);
      return NotReady;
    }
    // The rest of an earlier answer taken for this one gives bytes that are
    // no image, or a count its base block does not announce. Refused, with
    // the line left quiet for the next command.
    if (const CString strFault = AnswerFault(read, byCount); !strFault.IsEmpty()) {
      DrainLine(m_nBaudInUse, kTailQuietMs);
      m_host.ShowMessage(strFault, kCaptionError, MB_ICONWARNING);
      ClosePort();
      m_host.ShowProgress(FALSE);
      return BadAnswer;
    }

    m_nAnnouncedBlocks = byCount + 1;
    m_image.SetImage(edid::Image::ForStore(std::move(read))->AsRead());
    m_host.ShowMessage(kReadFinished, kCaptionTransmission, MB_OK);
    m_image.ClearLengthOverrides();
    ClosePort();
    m_host.ShowProgress(FALSE);
    m_image.m_bValid = 1;
    m_host.ExchangeData(TRUE);
    m_host.SetCodePath(kFromDevice);
    m_host.ExchangeData(FALSE);
    return Done;
  });
}

CDeviceCommands::Result CDeviceCommands::WriteEdid() { return WriteImage(kCmdWrite, kWriteFinished); }

CDeviceCommands::Result CDeviceCommands::MonitorWriter() {
  if (m_host.ShowMessage(kMonitorQuestion, kCaptionWarning, MB_ICONWARNING | MB_YESNO) == IDNO)
    return Declined;
  return WriteImage(kCmdMonitor, kMonitorFinished);
}

CDeviceCommands::Result CDeviceCommands::WriteImage(BYTE byCommand, LPCTSTR lpszFinished) {
  return Guarded([&] {
    // Opened before the image is looked at, so a port error is reported
    // even when there is nothing to write.
    OpenPort();
    // An image without blocks has nothing to send: its extension count
    // would tell the box to expect 32 KiB.
    if (!m_image.m_bValid || m_image.m_byBlockCount == 0) {
      m_host.ShowMessage(kNoData, kCaptionError, MB_ICONWARNING);
      ClosePort();
      return NoData;
    }
    DrainLine(m_nBaudInUse);
    const BYTE byProbe = kCmdProbe;
    bool bShown = false;
    // The ready answer counts once the line stays quiet through the pause
    // after it, which outlasts any pause inside an answer: a byte then means
    // the 0x31 was part of an earlier answer. A box that does not answer may
    // still be taking or sending the rest of an interrupted transfer; it is
    // asked again for a few seconds, each time after the line fell quiet.
    bool bSettled = false;  // the line was quiet for longer than any pause inside an answer
    for (const auto until = AfxClock::now() + std::chrono::milliseconds(kRetryForMs);;) {
      m_port.Write(&byProbe, 1);
      BYTE byReply = 0;
      const bool bAnswered = m_port.Read(&byReply, 1) == 1;
      if (byReply == kReady) {
        if (!bShown) {
          m_host.SetProgressPos(0);
          m_host.ShowProgress(TRUE);
          bShown = true;
        }
        if (Listen(1500) == 0) break;
      }
      // A wrong answer on a settled line is the box's own.
      if ((bAnswered && byReply != kReady && bSettled) || AfxClock::now() >= until) {
        m_host.ShowMessage(NotReadyText(kNotReady), kCaptionError, MB_ICONWARNING);
        ClosePort();
        if (bShown) m_host.ShowProgress(FALSE);
        return NotReady;
      }
      DrainLine(m_nBaudInUse, kTailQuietMs);
      bSettled = true;
    }
    const int nBlocks = BlocksToSend(m_image);
    const BYTE byRequest[2] = {byCommand, static_cast<BYTE>(nBlocks - 1)};
    m_port.Write(byRequest, 2);
    Delay(100);
    const int nBytes = nBlocks * CEdidData::kBlockSize;
    m_host.SetProgressRange(0, static_cast<short>(nBytes));
    for (int i = 0; i < nBytes; ++i) {
      const BYTE byValue = m_image.GetByte(i);
      m_port.Write(&byValue, 1);
      m_host.SetProgressPos(i);
      Delay(2);
    }
    m_host.ShowMessage(lpszFinished, kCaptionTransmission, MB_OK);
    ClosePort();
    m_host.ShowProgress(FALSE);
    return Done;
  });
}

CDeviceCommands::Result CDeviceCommands::AutoScan() {
  return Guarded([this] {
    for (int n = 1; n <= kScanPorts; ++n) {
      m_nPortInUse = n;
      m_port.m_bQuietOpen = 1;
      // A port that opens but cannot be set up (Windows maps a COM number to
      // a path that is gone, say) is passed over like one that does not open.
      HANDLE hPort = INVALID_HANDLE_VALUE;
      DWORD dwError = 0;
      try {
        hPort = m_port.Open(n, kScanBaud, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne,
                            CSerialPort::FlowNone, FALSE);
        if (hPort == INVALID_HANDLE_VALUE) dwError = GetLastError();
      } catch (CSerialException* e) {
        dwError = e->m_dwError;
        e->Delete();
        m_port.Close();
      }
      if (hPort == INVALID_HANDLE_VALUE) {
        m_port.m_bQuietOpen = 0;
        m_host.PortUnavailable(n, dwError);
        continue;
      }
      BYTE byReply = 0;
      const BYTE byProbe = kCmdProbe;
      // Short: a port that chatters is passed over, not waited out.
      DrainLine(kScanBaud, QuietMs(kScanBaud));
      m_port.Write(&byProbe, 1);
      m_port.Read(&byReply, 1);
      if (byReply == kReady) {
        m_host.SetPortIndex(n - 1);
        m_port.m_bQuietOpen = 0;
        m_host.ExchangeData(FALSE);
        m_host.ShowMessage(kScanFound, kCaptionScan, MB_OK);
        m_port.PurgeOutput();
        m_port.PurgeInput();
        m_port.Flush();
        m_port.Close();
        return Done;
      }
      m_port.m_bQuietOpen = 0;
      m_port.PurgeOutput();
      m_port.PurgeInput();
      m_port.Flush();
      m_port.Close();
    }
    m_host.ShowMessage(kNotReady, kCaptionScan, MB_ICONWARNING);
    return NotFound;
  });
}
