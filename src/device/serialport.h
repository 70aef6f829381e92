// One RS-232 port over the communications calls, and the error it raises.
// Every failing system call writes a trace line and raises a
// CSerialException with the system's error code; nothing fails by result.
#pragma once

#include "afxbase.h"
#include "winserial.h"

class CSerialException : public CException {
  DECLARE_DYNAMIC(CSerialException)
 public:
  explicit CSerialException(DWORD dwError = 0);
  ~CSerialException() override;

  void Dump(CDumpContext& dc) const override;
  BOOL GetErrorMessage(LPTSTR pszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
  CString GetErrorMessage();

  DWORD m_dwError;
  // The port it happened on, its device and the fix, shown as a second line
  // under the system's text; set by whoever knows the port.
  CString m_strPort;
};

// Raises a CSerialException; 0 takes the thread's last system error now.
[[noreturn]] void ThrowSerialException(DWORD dwError = 0);

// Looks up the system's CancelIo once, before the program starts its work.
class CCancelIoLoader {
 public:
  using CancelIoFn = BOOL (*)(HANDLE);
  CCancelIoLoader();
  ~CCancelIoLoader();

  HMODULE m_hKernel;
  CancelIoFn m_pfnCancelIo;
};

class CSerialPort : public CObject {
  DECLARE_DYNAMIC(CSerialPort)
 public:
  enum FlowControl { FlowNone, FlowCtsRts, FlowCtsDtr, FlowDsrRts, FlowDsrDtr, FlowXonXoff };
  enum Parity { ParityEven, ParityMark, ParityNone, ParityOdd, ParitySpace };
  enum StopBits { StopBitsOne, StopBitsOneAndHalf, StopBitsTwo };

  CSerialPort();
  ~CSerialPort() override;

  HANDLE Open(int nPort = 1, DWORD dwBaud = 9600, Parity parity = ParityNone, BYTE nDataBits = 8,
              StopBits stopBits = StopBitsOne, FlowControl flow = FlowNone, BOOL bOverlapped = FALSE);
  void Close();
  BOOL IsOpen() const { return m_hComm != INVALID_HANDLE_VALUE; }
  void Attach(HANDLE hComm);
  HANDLE Detach();

  DWORD Read(void* pBuf, DWORD dwCount);
  DWORD Write(const void* pBuf, DWORD dwCount);
  BOOL ReadOverlapped(void* pBuf, DWORD dwCount, OVERLAPPED& overlapped);
  BOOL WriteOverlapped(const void* pBuf, DWORD dwCount, OVERLAPPED& overlapped);
  void GetOverlappedResult(OVERLAPPED& overlapped, DWORD& dwBytesTransferred, BOOL bWait);
  void ReadEx(void* pBuf, DWORD dwCount);
  void WriteEx(const void* pBuf, DWORD dwCount);
  void CancelIo();

  void TransmitChar(char ch);
  void GetConfig(COMMCONFIG& config);
  void SetConfig(COMMCONFIG& config);
  static void GetDefaultConfig(int nPort, COMMCONFIG& config);
  static void SetDefaultConfig(int nPort, COMMCONFIG& config);
  void SetBreak();
  void ClearBreak();
  void ClearError(DWORD& dwErrors);
  void GetStatus(COMSTAT& stat);
  void GetState(DCB& dcb);
  void SetState(DCB& dcb);
  void Escape(DWORD dwFunc);
  void ClearDtr();
  void ClearRts();
  void SetDtr();
  void SetRts();
  void SetXoff();
  void SetXon();
  void GetProperties(COMMPROP& properties);
  void GetModemStatus(DWORD& dwModemStatus);
  void SetMask(DWORD dwMask);
  void GetMask(DWORD& dwMask);
  void WaitEvent(DWORD& dwMask);
  BOOL WaitEventOverlapped(DWORD& dwMask, OVERLAPPED& overlapped);
  void Flush();
  void Purge(DWORD dwFlags);
  void AbortWrites();
  void AbortReads();
  void PurgeOutput();
  void PurgeInput();
  void Setup(DWORD dwInQueue, DWORD dwOutQueue);
  void SetTimeouts(COMMTIMEOUTS& timeouts);
  void GetTimeouts(COMMTIMEOUTS& timeouts);
  void SetImmediateTimeouts();
  void DisableWriteTimeout();
  void SetImmediateReads();

  void Dump(CDumpContext& dc) const override;

  static void IoCompletionRoutine(DWORD dwErrorCode, DWORD dwCount, OVERLAPPED* pOverlapped);

  bool m_bQuietOpen;  // 1: a port that cannot be opened gives INVALID_HANDLE_VALUE
  HANDLE m_hComm;
  BOOL m_bOverlapped;

 protected:
  // The default frees the record; an override takes that over.
  virtual void OnIoCompleted(DWORD dwErrorCode, DWORD dwCount, OVERLAPPED* pOverlapped);

 private:
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;
};

extern CCancelIoLoader g_cancelIoLoader;
