#include "DeviceCommands.h"

#include <algorithm>
#include <cstring>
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

void CDeviceCommands::DrainLine(int nBaud) {
  m_port.PurgeInput();
  COMMTIMEOUTS saved{};
  m_port.GetTimeouts(saved);
  // Any byte at once, or nothing after the quiet time.
  COMMTIMEOUTS quiet{};
  quiet.ReadIntervalTimeout = MAXDWORD;
  quiet.ReadTotalTimeoutMultiplier = MAXDWORD;
  quiet.ReadTotalTimeoutConstant = static_cast<DWORD>(QuietMs(nBaud));
  quiet.WriteTotalTimeoutMultiplier = saved.WriteTotalTimeoutMultiplier;
  quiet.WriteTotalTimeoutConstant = saved.WriteTotalTimeoutConstant;
  m_port.SetTimeouts(quiet);
  // A line that never falls quiet is no reason to hang: after a few seconds
  // the command goes ahead and the answer is judged as it comes.
  const auto giveUp = AfxClock::now() + std::chrono::seconds(3);
  BYTE byStale[256];
  while (m_port.Read(byStale, sizeof byStale) > 0 && AfxClock::now() < giveUp) {
  }
  m_port.SetTimeouts(saved);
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
    m_port.Write(&byRequest, 1);

    BYTE byCount = 0;
    bool bReady = m_port.Read(&byCount, 1) == 1;
    // More extensions than the image holds is no answer we can take: the
    // image stays as it was, and the message says what the box answered.
    if (bReady && byCount > CEdidData::kMaxBlocks - 1) {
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

    m_nAnnouncedBlocks = byCount + 1;
    m_image.SetImage(edid::Image::FromBytes(std::move(read))->AsRead());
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
    m_port.Write(&byProbe, 1);
    BYTE byReply = 0;
    m_port.Read(&byReply, 1);
    if (byReply != kReady) {
      m_host.ShowMessage(NotReadyText(kNotReady), kCaptionError, MB_ICONWARNING);
      ClosePort();
      return NotReady;
    }

    m_host.SetProgressPos(0);
    m_host.ShowProgress(TRUE);
    Delay(1500);
    DrainLine(m_nBaudInUse);
    const int nBlocks = BlocksToSend(m_image);
    const BYTE byRequest[2] = {byCommand, static_cast<BYTE>(nBlocks - 1)};
    m_port.Write(byRequest, 2);
    Delay(100);
    const int nBytes = nBlocks * CEdidData::kBlockSize;
    m_host.SetProgressRange(0, static_cast<short>(nBytes));
    for (int i = 0; i < nBytes; ++i) {
      m_port.Write(&m_image.m_byData[i], 1);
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
      DrainLine(kScanBaud);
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
