// The commands that talk to the Vexmora box: Read EDID, Write EDID, DVI
// Moniter Writer and Auto Scan ComPort. The main window and vexmora-cli run
// the same steps; each supplies a host for what the steps touch outside the
// port and the image.
#pragma once

#include "BoxProtocol.h"
#include "afxbase.h"
#include "io/ImageFile.h"
#include "serialport.h"

// What a command uses of the window that runs it.
class CDeviceHost {
 public:
  virtual ~CDeviceHost() = default;

  // The text of the port list ("COM 1" ... "COM 9").
  virtual CString GetPortText() = 0;
  // The number in the baud-rate list's text.
  virtual int GetBaudValue() = 0;
  // A message box with the window as owner; returns the button pressed.
  virtual int ShowMessage(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) = 0;
  virtual void ShowProgress(BOOL bShow) = 0;
  virtual void SetProgressRange(short nLower, short nUpper) = 0;
  virtual void SetProgressPos(int nPos) = 0;
  // UpdateData of the window: TRUE takes the controls into the members.
  virtual BOOL ExchangeData(BOOL bSaveAndValidate) = 0;
  // The members the commands write: the path text and the port index.
  virtual void SetCodePath(const CString& strPath) = 0;
  virtual void SetPortIndex(int nPort) = 0;
  // The scan could not open COM nPort (a system error code); the window
  // says nothing of it.
  virtual void PortUnavailable(int /*nPort*/, DWORD /*dwError*/) {}
};

class CDeviceCommands {
 public:
  // How a command ended when no port error stopped it.
  enum Result { Done, NotReady, NoData, Declined, NotFound, BadCount, BadAnswer };

  // Message texts and captions, shared with everything that shows them.
  static constexpr const char* kReadFinished = "Finish reading the EDID data from PC to Vexmora.";
  static constexpr const char* kWriteFinished = "Finish writing the EDID data from PC to Vexmora.";
  static constexpr const char* kMonitorFinished = "Finish writing EDID data from PC to Monitor.";
  static constexpr const char* kReadNotReady = "Please check if the Vexmora and RS232 connetor are ready!";
  // The box answered a read with more extensions than an image holds.
  static CString TooManyExtensionsText(int nCount);
  static constexpr const char* kNotReady = "Please check if the Vexmora and RS232 connetor are ready.";
  static constexpr const char* kNoData = "No EDID Data to Write.";
  static constexpr const char* kMonitorQuestion =
      "Are you sure to modify the EDID content of the connected Monitor?";
  static constexpr const char* kScanFound = "Scan Sucessfully!";
  static constexpr const char* kFromDevice = "From Vexmora Device...";
  static constexpr const char* kCaptionTransmission = "Transmission Message";
  static constexpr const char* kCaptionError = "Error";
  static constexpr const char* kCaptionWarning = "Warning";
  static constexpr const char* kCaptionScan = "Scan Message";

  enum : BYTE {
    kCmdRead = box::kRead,
    kCmdProbe = box::kProbe,
    kCmdWrite = box::kWrite,
    kCmdMonitor = box::kMonitor,
    kReady = box::kReady
  };
  enum { kScanPorts = 9, kScanBaud = 9600 };

  CDeviceCommands(CDeviceHost& host, CSerialPort& port, CEdidData& image);

  Result ReadEdid();
  // The blocks the box said it holds at the last read that was Done: 1 for a
  // one-block image, which the read pads to two in the image.
  int AnnouncedBlocks() const { return m_nAnnouncedBlocks; }
  Result WriteEdid();
  Result MonitorWriter();
  Result AutoScan();

  void OpenPort();
  void ClosePort();
  int GetPortNumber();
  int GetBaudRate();
  // Waits nTicks milliseconds on the monotonic clock, asleep.
  static void Delay(int nTicks);
  // Throws away what is waiting and whatever still arrives until the line
  // has been quiet for a few byte times, so no earlier answer is taken for
  // the next one. A line that carried anything is the rest of an answer
  // another command stopped taking: it must then stay quiet for longer than
  // the box may pause inside an answer. nQuietMs instead sets the quiet
  // time outright. Returns the bytes thrown away.
  int DrainLine(int nBaud, int nQuietMs = 0);
  // How long the line must stay quiet at a speed: five byte times, and never
  // less than a box mid-answer takes between two bytes.
  static int QuietMs(int nBaud);
  // How long the line must stay quiet once it has carried a stray answer.
  static constexpr int kTailQuietMs = box::kAnswerPauseMs + 100;
  // How long a command asks again when the box gives no answer: right after
  // an interrupted transfer the box is still taking or sending the rest.
  static constexpr int kRetryForMs = 3000;
  // What is wrong with an answer to a read, as the message says it; empty
  // when it is an image: block 0 begins with the header and the extension
  // count the box sent is the one its base block announces (or more, with
  // nothing but 0xFF padding behind).
  static CString AnswerFault(const edid::Bytes& answer, int nCount);
  // The blocks a command sends: padding behind the blocks the base block
  // announces is left behind.
  static int BlocksToSend(const CEdidData& image);

 private:
  Result WriteImage(BYTE byCommand, LPCTSTR lpszFinished);
  // Pauses nMs as Delay does, reading meanwhile; returns the bytes that came.
  int Listen(int nMs);
  // Sets the read time-out to nMs, for any byte at once.
  void SetReadWithin(int nMs, const COMMTIMEOUTS& saved);
  template <class F>
  Result Guarded(F&& command);
  // What a command held, let go on its way to an error.
  void Release();
  // A not-ready message with the port it was asked on as its second line.
  CString NotReadyText(LPCTSTR lpszText) const;

  CDeviceHost& m_host;
  CSerialPort& m_port;
  CEdidData& m_image;
  int m_nPortInUse = 0;  // the COM number last opened, 0 before any
  int m_nAnnouncedBlocks = 0;
  int m_nBaudInUse = 0;
};
