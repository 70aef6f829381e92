/*
 * Wraps one Win32 communications handle and turns failed system calls into CSerialException
 * objects that carry the system's error code. Open acquires the handle and sets up the line, and
 * the transfer, state and purge methods work on it until Close or Detach gives it up. The flag
 * passed to Open decides whether the blocking or the overlapped calls may be used, and debug
 * builds assert the choice. ReadEx and WriteEx find their way back to the object through a
 * completion routine. Exceptions are heap objects, so a handler that ends one must delete it.
 */
#include "serialport.h"

#include <cstring>

// ---------------------------------------------------------------- globals
CCancelIoLoader g_cancelIoLoader;

// ---------------------------------------------------------------- CSerialException
IMPLEMENT_DYNAMIC(CSerialException, CException)

CSerialException::CSerialException(DWORD dwError) : m_dwError(dwError) {}

CSerialException::~CSerialException() = default;

void CSerialException::Dump(CDumpContext& dc) const {
  CObject::Dump(dc);
  dc << "m_dwError = " << static_cast<unsigned int>(m_dwError) << "\n";
}

// Looks up the system's text for m_dwError and, if a caller has filled m_strPort, adds that on a
// new line. An error code without a text gives an empty string and FALSE, and m_strPort is then
// not shown.
BOOL CSerialException::GetErrorMessage(LPTSTR pszError, UINT nMaxError, PUINT pnHelpContext) {
  ASSERT(pszError != nullptr && nMaxError > 0);
  if (pnHelpContext) *pnHelpContext = 0;
  LPTSTR lpBuffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in lpBuffer, hence
  // the cast of a pointer to the pointer. The block must go back through LocalFree.
  const DWORD dwReturn =
      FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, m_dwError,
                    LANG_SYSTEM_DEFAULT, reinterpret_cast<LPTSTR>(&lpBuffer), 0, nullptr);
  if (dwReturn == 0) {
    if (pszError && nMaxError > 0) *pszError = '\0';
    return FALSE;
  }
  CString strText(lpBuffer);
  LocalFree(lpBuffer);
  if (!m_strPort.IsEmpty()) {
    strText.TrimRight();  // some systems end their texts with a line end
    strText += "\n" + m_strPort;
  }
  // Cuts the text to nMaxError - 1 characters and always ends it with a null.
  lstrcpyn(pszError, strText, static_cast<int>(nMaxError));
  return TRUE;
}

// The result of the lookup can be ignored here, because a failed one leaves an empty string in the
// buffer.
CString CSerialException::GetErrorMessage() {
  char szError[4096];
  GetErrorMessage(szError, sizeof szError);
  return CString(szError);
}

void ThrowSerialException(DWORD dwError) {
  // Zero means the thread's last error, read before the allocation below can change it. A code
  // passed in, such as the one from CancelIo, is kept.
  if (dwError == 0) dwError = ::GetLastError();
  CSerialException* pException = new CSerialException(dwError);
  TRACE("Warning: throwing CSerialException for error %d\n", static_cast<int>(dwError));
  // Thrown by pointer, as MFC does. A handler that does not rethrow must call Delete, as AutoScan
  // does.
  throw pException;
}

// ---------------------------------------------------------------- CCancelIoLoader
CCancelIoLoader::CCancelIoLoader() : m_hKernel(LoadLibrary("KERNEL32.DLL")), m_pfnCancelIo(nullptr) {
  // CancelIo is looked up at run time, so a system without it can still start the program. The
  // pointer then stays null and CSerialPort::CancelIo throws.
  ASSERT(m_hKernel != nullptr);
  // Through the generic function type, which the system's FARPROC need not be.
  if (m_hKernel)
    m_pfnCancelIo =
        reinterpret_cast<CancelIoFn>(reinterpret_cast<void (*)()>(GetProcAddress(m_hKernel, "CancelIo")));
}

CCancelIoLoader::~CCancelIoLoader() {
  // Gives back the reference taken by LoadLibrary in the constructor.
  FreeLibrary(m_hKernel);
  m_hKernel = nullptr;
}

// ---------------------------------------------------------------- CSerialPort
IMPLEMENT_DYNAMIC(CSerialPort, CObject)

namespace {
// Every DCB field a flow-control choice sets, by choice; kKeep leaves a line's
// control as the driver had it.
constexpr int kKeep = -1;
// The BOOL fields are always copied into the DCB. The two line controls are int so that they can
// also hold kKeep, which no real control value uses.
struct FlowRow {
  BOOL bOutxCts, bOutxDsr;
  int nDtrControl, nRtsControl;
  BOOL bOutX, bInX;
};
// Open indexes this table with the FlowControl value itself, so the rows must stay in the order of
// the enum. FlowCtsRts, for example, makes sending wait for CTS, gives RTS to the driver's
// handshake and leaves DTR alone.
constexpr FlowRow kFlowTable[] = {
    /* FlowNone    */ {FALSE, FALSE, kKeep, kKeep, FALSE, FALSE},
    /* FlowCtsRts  */ {TRUE, FALSE, kKeep, RTS_CONTROL_HANDSHAKE, FALSE, FALSE},
    /* FlowCtsDtr  */ {TRUE, FALSE, DTR_CONTROL_HANDSHAKE, kKeep, FALSE, FALSE},
    /* FlowDsrRts  */ {FALSE, TRUE, kKeep, RTS_CONTROL_HANDSHAKE, FALSE, FALSE},
    /* FlowDsrDtr  */ {FALSE, TRUE, DTR_CONTROL_HANDSHAKE, kKeep, FALSE, FALSE},
    /* FlowXonXoff */ {FALSE, FALSE, kKeep, kKeep, TRUE, TRUE},
};
}  // namespace

CSerialPort::CSerialPort() : m_bQuietOpen(false), m_hComm(INVALID_HANDLE_VALUE), m_bOverlapped(FALSE) {}

CSerialPort::~CSerialPort() { Close(); }

// Opens the port and changes the driver's current settings only where the arguments ask for it. A
// port that cannot be opened throws, or returns INVALID_HANDLE_VALUE when m_bQuietOpen is 1. A
// failure in GetState or SetState throws in both modes and leaves the handle open until the next
// Close, which is why AutoScan closes in its handler.
HANDLE CSerialPort::Open(int nPort, DWORD dwBaud, Parity parity, BYTE nDataBits, StopBits stopBits,
                         FlowControl flow, BOOL bOverlapped) {
  ASSERT(nPort > 0 && nPort <= 255);
  // A handle left over from a command that ended in an error must not keep
  // the port locked.
  Close();

  CString sPort;
  // The device prefix is needed from COM10 upwards, where the bare name is not enough: port 12
  // becomes \\.\COM12.
  sPort.Format("\\\\.\\COM%d", nPort);
  // Share mode 0 gives exclusive use, so a port that is already held elsewhere fails here.
  m_hComm = CreateFile(sPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       bOverlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  if (m_hComm == INVALID_HANDLE_VALUE) {
    // Nothing may come between the failed CreateFile and this return, because AutoScan reads
    // GetLastError afterwards.
    if (m_bQuietOpen == 1) return INVALID_HANDLE_VALUE;
    TRACE("Failed to open up the comms port\n");
    ThrowSerialException();
  }
  m_bOverlapped = bOverlapped;

  DCB dcb;
  // Read first, so that fields not set below, such as a line control marked kKeep, go back to the
  // driver unchanged.
  GetState(dcb);
  dcb.BaudRate = dwBaud;
  // In a release build an unknown parity, like an unknown stop bit value below, leaves the
  // driver's setting in place.
  switch (parity) {
    case ParityEven:
      dcb.Parity = EVENPARITY;
      break;
    case ParityMark:
      dcb.Parity = MARKPARITY;
      break;
    case ParityNone:
      dcb.Parity = NOPARITY;
      break;
    case ParityOdd:
      dcb.Parity = ODDPARITY;
      break;
    case ParitySpace:
      dcb.Parity = SPACEPARITY;
      break;
    default:
      ASSERT(FALSE);
      break;
  }
  dcb.ByteSize = nDataBits;
  switch (stopBits) {
    case StopBitsOne:
      dcb.StopBits = ONESTOPBIT;
      break;
    case StopBitsOneAndHalf:
      dcb.StopBits = ONE5STOPBITS;
      break;
    case StopBitsTwo:
      dcb.StopBits = TWOSTOPBITS;
      break;
    default:
      ASSERT(FALSE);
      break;
  }
  // With this on, the driver would drop bytes that arrive while DSR is low.
  dcb.fDsrSensitivity = FALSE;
  // The range test protects the table index; a value outside it leaves the flow control as the
  // driver had it.
  if (flow >= FlowNone && flow <= FlowXonXoff) {
    const FlowRow& row = kFlowTable[flow];
    dcb.fOutxCtsFlow = row.bOutxCts;
    dcb.fOutxDsrFlow = row.bOutxDsr;
    if (row.nDtrControl != kKeep) dcb.fDtrControl = static_cast<DWORD>(row.nDtrControl);
    if (row.nRtsControl != kKeep) dcb.fRtsControl = static_cast<DWORD>(row.nRtsControl);
    dcb.fOutX = row.bOutX;
    dcb.fInX = row.bInX;
    if (flow == FlowXonXoff) {
      dcb.XonChar = 0x11;
      dcb.XoffChar = 0x13;
      // XOFF goes out when fewer than 100 bytes are free in the input buffer, and XON when fewer
      // than 100 are left waiting in it.
      dcb.XoffLim = 100;
      dcb.XonLim = 100;
    }
  } else {
    ASSERT(FALSE);
  }
  SetState(dcb);

  COMMTIMEOUTS timeouts;
  // A read may take 0 * count + 1000 ms in total, so on a silent line Read returns 0 after one
  // second instead of failing.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 1000;
  // Two zeros mean no time limit: under a handshake, Write can block for as long as the other side
  // holds the line.
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  SetCommTimeouts(m_hComm, &timeouts);  // a failure here leaves the defaults; not worth an error
  return m_hComm;
}

// Harmless when nothing is open, and a failure is only traced, so the destructor and error paths
// can call it without a second exception. The handle is forgotten even if CloseHandle fails, so it
// is not closed twice.
void CSerialPort::Close() {
  if (!IsOpen()) return;
  const BOOL bSuccess = CloseHandle(m_hComm);
  m_hComm = INVALID_HANDLE_VALUE;
  if (!bSuccess)
    TRACE("Failed to close up the comms port, GetLastError:%d\n", static_cast<int>(::GetLastError()));
  m_bOverlapped = FALSE;
}

// Takes ownership: the handle will be closed by Close or the destructor. Line settings and
// timeouts stay as they come with it.
void CSerialPort::Attach(HANDLE hComm) {
  Close();
  m_hComm = hComm;
}

// Hands the handle over still open; the caller must close it from now on.
HANDLE CSerialPort::Detach() {
  HANDLE hReturn = m_hComm;
  m_hComm = INVALID_HANDLE_VALUE;
  return hReturn;
}

// A timeout is not an error. It shows as a count below dwCount, possibly 0, so callers must check
// the result, as ReadEdid does for each byte.
DWORD CSerialPort::Read(void* pBuf, DWORD dwCount) {
  ASSERT(IsOpen());
  ASSERT(!m_bOverlapped);
  DWORD dwBytesRead = 0;
  if (!ReadFile(m_hComm, pBuf, dwCount, &dwBytesRead, nullptr)) {
    TRACE("Failed in call to ReadFile\n");
    ThrowSerialException();
  }
  return dwBytesRead;
}

// If a write timeout has been set, the count returned can be smaller than dwCount.
DWORD CSerialPort::Write(const void* pBuf, DWORD dwCount) {
  ASSERT(IsOpen());
  ASSERT(!m_bOverlapped);
  DWORD dwBytesWritten = 0;
  if (!WriteFile(m_hComm, pBuf, dwCount, &dwBytesWritten, nullptr)) {
    TRACE("Failed in call to WriteFile\n");
    ThrowSerialException();
  }
  return dwBytesWritten;
}

// TRUE means the read finished at once, FALSE that it is still running. The byte count is not
// passed on, so get it from GetOverlappedResult. The buffer and the OVERLAPPED must stay alive
// until the read has ended.
BOOL CSerialPort::ReadOverlapped(void* pBuf, DWORD dwCount, OVERLAPPED& overlapped) {
  ASSERT(IsOpen());
  ASSERT(m_bOverlapped);
  ASSERT(overlapped.hEvent);
  DWORD dwBytesRead = 0;
  const BOOL bSuccess = ReadFile(m_hComm, pBuf, dwCount, &dwBytesRead, &overlapped);
  if (!bSuccess && ::GetLastError() != ERROR_IO_PENDING) {
    TRACE("Failed in call to ReadFile\n");
    ThrowSerialException();
  }
  return bSuccess;
}

// Same contract as ReadOverlapped; the buffer must also stay unchanged until the write has ended.
BOOL CSerialPort::WriteOverlapped(const void* pBuf, DWORD dwCount, OVERLAPPED& overlapped) {
  ASSERT(IsOpen());
  ASSERT(m_bOverlapped);
  ASSERT(overlapped.hEvent);
  DWORD dwBytesWritten = 0;
  const BOOL bSuccess = WriteFile(m_hComm, pBuf, dwCount, &dwBytesWritten, &overlapped);
  if (!bSuccess && ::GetLastError() != ERROR_IO_PENDING) {
    TRACE("Failed in call to WriteFile\n");
    ThrowSerialException();
  }
  return bSuccess;
}

void CSerialPort::GetOverlappedResult(OVERLAPPED& overlapped, DWORD& dwBytesTransferred, BOOL bWait) {
  ASSERT(IsOpen());
  ASSERT(m_bOverlapped);
  ASSERT(overlapped.hEvent);
  // The leading :: is needed to reach the system function, since the method of the same name hides
  // it.
  if (!::GetOverlappedResult(m_hComm, &overlapped, &dwBytesTransferred, bWait) &&
      ::GetLastError() != ERROR_IO_PENDING) {
    TRACE("Failed in call to GetOverlappedResult\n");
    ThrowSerialException();
  }
}

// Starts a read that ends in IoCompletionRoutine, which runs only while the calling thread is in
// an alertable wait such as SleepEx. The port must be open for overlapped use, and both this
// object and the buffer must outlive the read. The OVERLAPPED belongs to the request and is
// deleted in OnIoCompleted.
void CSerialPort::ReadEx(void* pBuf, DWORD dwCount) {
  ASSERT(IsOpen());
  OVERLAPPED* pOverlapped = new OVERLAPPED;
  std::memset(pOverlapped, 0, sizeof(OVERLAPPED));
  // The system ignores hEvent for ReadFileEx, so it is free to carry the object to the static
  // completion routine.
  pOverlapped->hEvent = static_cast<HANDLE>(this);
  if (!ReadFileEx(m_hComm, pBuf, dwCount, pOverlapped, IoCompletionRoutine)) {
    // No completion follows a failed start, so the block has to be freed here.
    delete pOverlapped;
    TRACE("Failed in call to ReadFileEx\n");
    ThrowSerialException();
  }
}

// Works as ReadEx does, with the same lifetimes and the same use of hEvent.
void CSerialPort::WriteEx(const void* pBuf, DWORD dwCount) {
  ASSERT(IsOpen());
  OVERLAPPED* pOverlapped = new OVERLAPPED;
  std::memset(pOverlapped, 0, sizeof(OVERLAPPED));
  pOverlapped->hEvent = static_cast<HANDLE>(this);
  if (!WriteFileEx(m_hComm, pBuf, dwCount, pOverlapped, IoCompletionRoutine)) {
    delete pOverlapped;
    TRACE("Failed in call to WriteFileEx\n");
    ThrowSerialException();
  }
}

void CSerialPort::IoCompletionRoutine(DWORD dwErrorCode, DWORD dwCount, OVERLAPPED* pOverlapped) {
  ASSERT(pOverlapped);
  if (!pOverlapped) return;
  // Undoes the cast made in ReadEx and WriteEx; an OVERLAPPED with a real event handle must never
  // arrive here.
  CSerialPort* pSerialPort = static_cast<CSerialPort*>(pOverlapped->hEvent);
  ASSERT(pSerialPort && pSerialPort->IsKindOf(RUNTIME_CLASS(CSerialPort)));
  pSerialPort->OnIoCompleted(dwErrorCode, dwCount, pOverlapped);
}

// Frees the block allocated by ReadEx or WriteEx. Any code put in its place must still do so, once
// per request.
void CSerialPort::OnIoCompleted(DWORD /*dwErrorCode*/, DWORD /*dwCount*/, OVERLAPPED* pOverlapped) {
  delete pOverlapped;
}

// Cancels only requests started by the calling thread. Those still complete, with an aborted
// status, so the blocks of ReadEx and WriteEx are freed in the usual way.
void CSerialPort::CancelIo() {
  ASSERT(IsOpen());
  if (g_cancelIoLoader.m_pfnCancelIo == nullptr) {
    TRACE(
        "CancelIo function is not supported on this OS. You need to be running at least NT 4 or Win 98 to "
        "use "
        "this function\n");
    // The code is passed explicitly because no system call has failed here to set the last error.
    ThrowSerialException(ERROR_CALL_NOT_IMPLEMENTED);
  }
  if (!g_cancelIoLoader.m_pfnCancelIo(m_hComm)) {
    TRACE("Failed in call to CancelIO\n");
    ThrowSerialException();
  }
}

// Each wrapper: one system call; a failure traces the call's name and raises.
#define SERIAL_WRAP(call, name)              \
  do {                                       \
    ASSERT(IsOpen());                        \
    if (!(call)) {                           \
      TRACE("Failed in call to " name "\n"); \
      ThrowSerialException();                \
    }                                        \
  } while (0)

// The character overtakes bytes waiting in the output buffer. The call fails if an earlier such
// character has not gone out yet.
void CSerialPort::TransmitChar(char ch) { SERIAL_WRAP(TransmitCommChar(m_hComm, ch), "TransmitCommChar"); }

// There is room for the fixed structure only; a driver that needs more space for its own data
// makes the call fail.
void CSerialPort::GetConfig(COMMCONFIG& config) {
  DWORD dwSize = sizeof(COMMCONFIG);
  SERIAL_WRAP(GetCommConfig(m_hComm, &config, &dwSize), "GetCommConfig");
}

void CSerialPort::SetConfig(COMMCONFIG& config) {
  const DWORD dwSize = sizeof(COMMCONFIG);
  SERIAL_WRAP(SetCommConfig(m_hComm, &config, dwSize), "SetCommConfig");
}

// Works by port name on the stored defaults, so no port has to be open.
void CSerialPort::GetDefaultConfig(int nPort, COMMCONFIG& config) {
  ASSERT(nPort > 0 && nPort <= 255);
  CString sPort;
  sPort.Format("COM%d", nPort);
  DWORD dwSize = sizeof(COMMCONFIG);
  if (!GetDefaultCommConfig(sPort, &config, &dwSize)) {
    TRACE("Failed in call to GetDefaultCommConfig\n");
    ThrowSerialException();
  }
}

void CSerialPort::SetDefaultConfig(int nPort, COMMCONFIG& config) {
  ASSERT(nPort > 0 && nPort <= 255);
  CString sPort;
  sPort.Format("COM%d", nPort);
  const DWORD dwSize = sizeof(COMMCONFIG);
  if (!SetDefaultCommConfig(sPort, &config, dwSize)) ThrowSerialException();
}

// Sending stays suspended until ClearBreak.
void CSerialPort::SetBreak() { SERIAL_WRAP(SetCommBreak(m_hComm), "SetCommBreak"); }

void CSerialPort::ClearBreak() {
  ASSERT(IsOpen());
  if (!ClearCommBreak(m_hComm)) ThrowSerialException();
}

void CSerialPort::ClearError(DWORD& dwErrors) {
  SERIAL_WRAP(ClearCommError(m_hComm, &dwErrors, nullptr), "ClearCommError");
}

// The same system call as ClearError, so it also clears a pending error and drops the flags. Call
// ClearError first if they matter.
void CSerialPort::GetStatus(COMSTAT& stat) {
  DWORD dwErrors;
  SERIAL_WRAP(ClearCommError(m_hComm, &dwErrors, &stat), "ClearCommError");
}

void CSerialPort::GetState(DCB& dcb) { SERIAL_WRAP(GetCommState(m_hComm, &dcb), "GetCommState"); }
void CSerialPort::SetState(DCB& dcb) { SERIAL_WRAP(SetCommState(m_hComm, &dcb), "SetCommState"); }
void CSerialPort::Escape(DWORD dwFunc) {
  SERIAL_WRAP(EscapeCommFunction(m_hComm, dwFunc), "EscapeCommFunction");
}
// If Open gave DTR or RTS to a handshake, the driver controls that line and switching it by hand
// is an error.
void CSerialPort::ClearDtr() { Escape(CLRDTR); }
void CSerialPort::ClearRts() { Escape(CLRRTS); }
void CSerialPort::SetDtr() { Escape(SETDTR); }
void CSerialPort::SetRts() { Escape(SETRTS); }
// Acts as if an XOFF had been received: sending stops until SetXon.
void CSerialPort::SetXoff() { Escape(SETXOFF); }
void CSerialPort::SetXon() { Escape(SETXON); }

void CSerialPort::GetProperties(COMMPROP& properties) {
  SERIAL_WRAP(GetCommProperties(m_hComm, &properties), "GetCommProperties");
}

void CSerialPort::GetModemStatus(DWORD& dwModemStatus) {
  SERIAL_WRAP(GetCommModemStatus(m_hComm, &dwModemStatus), "GetCommModemStatus");
}

// Selects the events for WaitEvent; changing the mask during a wait ends that wait with an empty
// event mask.
void CSerialPort::SetMask(DWORD dwMask) { SERIAL_WRAP(SetCommMask(m_hComm, dwMask), "SetCommMask"); }
void CSerialPort::GetMask(DWORD& dwMask) { SERIAL_WRAP(GetCommMask(m_hComm, &dwMask), "GetCommMask"); }
// Waits until written bytes have been sent, where a purge discards them. ClosePort therefore
// purges first, so little is left to wait for.
void CSerialPort::Flush() { SERIAL_WRAP(FlushFileBuffers(m_hComm), "FlushFileBuffers"); }
void CSerialPort::Purge(DWORD dwFlags) { SERIAL_WRAP(PurgeComm(m_hComm, dwFlags), "PurgeComm"); }
// The abort calls end pending operations, while PurgeOutput and PurgeInput empty the buffers;
// neither does the other's work.
void CSerialPort::AbortWrites() { Purge(PURGE_TXABORT); }
void CSerialPort::AbortReads() { Purge(PURGE_RXABORT); }
void CSerialPort::PurgeOutput() { Purge(PURGE_TXCLEAR); }
void CSerialPort::PurgeInput() { Purge(PURGE_RXCLEAR); }
// The sizes are a recommendation that the driver may change.
void CSerialPort::Setup(DWORD dwInQueue, DWORD dwOutQueue) {
  SERIAL_WRAP(SetupComm(m_hComm, dwInQueue, dwOutQueue), "SetupComm");
}
void CSerialPort::SetTimeouts(COMMTIMEOUTS& timeouts) {
  SERIAL_WRAP(SetCommTimeouts(m_hComm, &timeouts), "SetCommTimeouts");
}
void CSerialPort::GetTimeouts(COMMTIMEOUTS& timeouts) {
  SERIAL_WRAP(GetCommTimeouts(m_hComm, &timeouts), "GetCommTimeouts");
}

// Blocks until an event chosen with SetMask occurs; the read and write timeouts do not limit this
// wait.
void CSerialPort::WaitEvent(DWORD& dwMask) {
  ASSERT(!m_bOverlapped);
  SERIAL_WRAP(WaitCommEvent(m_hComm, &dwMask, nullptr), "WaitCommEvent");
}

// When FALSE is returned, dwMask is filled in only on completion, so the caller's variable must
// live until then, like the OVERLAPPED.
BOOL CSerialPort::WaitEventOverlapped(DWORD& dwMask, OVERLAPPED& overlapped) {
  ASSERT(IsOpen());
  ASSERT(m_bOverlapped);
  ASSERT(overlapped.hEvent);
  const BOOL bSuccess = WaitCommEvent(m_hComm, &dwMask, &overlapped);
  if (!bSuccess && ::GetLastError() != ERROR_IO_PENDING) {
    TRACE("Failed in call to WaitCommEvent\n");
    ThrowSerialException();
  }
  return bSuccess;
}

void CSerialPort::SetImmediateTimeouts() {
  COMMTIMEOUTS timeouts;
  // MAXDWORD with two zeros is a special case: a read returns at once with whatever is buffered,
  // even nothing. Open's constant of 1000 makes it wait instead.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  SetTimeouts(timeouts);
}

void CSerialPort::DisableWriteTimeout() {
  COMMTIMEOUTS timeouts;
  // Read first, so the read timeouts survive the change.
  GetTimeouts(timeouts);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  SetTimeouts(timeouts);
}

void CSerialPort::SetImmediateReads() {
  COMMTIMEOUTS timeouts;
  // Here the write timeouts are the ones kept, unlike in SetImmediateTimeouts, which resets both.
  GetTimeouts(timeouts);
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  SetTimeouts(timeouts);
}

void CSerialPort::Dump(CDumpContext& dc) const {
  CObject::Dump(dc);
  dc << "m_hComm = " << static_cast<const void*>(m_hComm) << "\n";
  dc << "m_bOverlapped = " << static_cast<int>(m_bOverlapped) << "\n";
}
