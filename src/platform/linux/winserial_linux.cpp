/*
 * Carries out Win32-style serial calls on Linux terminal devices. CreateFile turns a COM name into
 * a device path, locks the terminal, puts it in raw mode and returns a CommPort whose address is
 * the handle; later calls check that handle against a registry before using it. Reads and writes
 * finish inside the call, with poll providing the time-outs, so overlapped results are final on
 * return and completion routines only queue per thread for an alertable SleepEx. Errors are errno
 * values kept per thread for GetLastError. Open descriptors also sit in a lock-free table, from
 * which a signal handler can release them.
 */
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "comports.h"
#include "winserial.h"
#include "winserial_speed_linux.h"

// Fail is handed raw errno values throughout, so these constants must equal their errno
// counterparts. A caller can then compare GetLastError with ERROR_FILE_NOT_FOUND whether it came
// from a failed stat or from a name that is no port.
static_assert(ERROR_FILE_NOT_FOUND == ENOENT && ERROR_INVALID_HANDLE == EBADF && ERROR_BUSY == EBUSY &&
              ERROR_INVALID_PARAMETER == EINVAL && ERROR_CALL_NOT_IMPLEMENTED == ENOSYS &&
              ERROR_MR_MID_NOT_FOUND == ENOMSG && ERROR_IO_PENDING == EINPROGRESS &&
              ERROR_OPERATION_ABORTED == ECANCELED);

namespace {

using Clock = std::chrono::steady_clock;

// Most successful calls leave this as it was, so it means something only after a call has reported
// failure.
thread_local DWORD t_dwLastError = 0;

// Returns FALSE so that a BOOL function can record the error and leave in one statement. Functions
// that return a handle or a pointer ignore the result and return their own failure value.
BOOL Fail(DWORD dwError) {
  t_dwLastError = dwError;
  return FALSE;
}

// What Linux keeps no place for: the DCB fields without a termios
// counterpart travel with the handle.
struct DcbExtras {
  // SetCommState drives DTR and RTS only when the new setting differs from the one kept here.
  // Enabled is the right start because Linux normally raises both lines when it opens a serial
  // port.
  DWORD fDtrControl = DTR_CONTROL_ENABLE;
  DWORD fRtsControl = RTS_CONTROL_ENABLE;
  DWORD fTXContinueOnXoff = FALSE;
  // From here down the values are only stored by SetCommState and handed back by GetCommState; no
  // read or write acts on them.
  WORD XonLim = 2048;
  WORD XoffLim = 512;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// One open port. CreateFile allocates it and CloseHandle deletes it, so a handle must not be
// closed while another thread is still inside a call that uses it.
struct CommPort {
  int fd = -1;
  // Makes the OVERLAPPED argument compulsory in ReadFile, WriteFile and WaitCommEvent. It does not
  // make them asynchronous.
  bool overlapped = false;
  // All zero until SetCommTimeouts is called, which means that reads and writes wait without
  // limit.
  COMMTIMEOUTS timeouts{};
  DWORD eventMask = 0;
  DcbExtras extras;
  serial_icounter_struct counts{};  // error counters at the last ClearCommError
};

// Never destroyed: ports held by global objects close after static teardown began.
std::mutex& RegistryMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_set<const void*>& Registry() {
  static auto* handles = new std::unordered_set<const void*>;
  return *handles;
}

// The descriptors of the open ports, kept where a signal handler can reach
// them without a lock.
std::atomic<int> g_portFds[16];
// Static atomics start at 0, which is a valid descriptor. The slots must hold -1, the mark of a
// free one, or AfxReleasePortsForExit would close descriptor 0.
struct PortFdsInit {
  PortFdsInit() {
    for (auto& fd : g_portFds) fd.store(-1);
  }
} g_portFdsInit;

// Claims the first free slot by compare-exchange, so two threads opening ports at once cannot take
// the same one. When all 16 are taken the descriptor is not recorded: the port works as usual, but
// AfxReleasePortsForExit does not see it.
void RememberPortFd(int fd) {
  for (auto& slot : g_portFds) {
    int expected = -1;
    if (slot.compare_exchange_strong(expected, fd)) return;
  }
}

// Does nothing when the descriptor is not in the table, because it never got a slot or the exit
// path has already taken it.
void ForgetPortFd(int fd) {
  for (auto& slot : g_portFds) {
    int expected = fd;
    if (slot.compare_exchange_strong(expected, -1)) return;
  }
}

// A handle is only ever dereferenced once it is known to be ours.
CommPort* Lookup(HANDLE h) {
  // The search compares addresses only, so null and INVALID_HANDLE_VALUE are turned away without
  // being read. The lock covers the search, not the use of the returned pointer.
  std::lock_guard lock(RegistryMutex());
  return Registry().count(h) ? static_cast<CommPort*>(h) : nullptr;
}

int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ioctl(fd, request, arg);
  while (r != 0 && errno == EINTR);
  return r;
}

// Milliseconds left until the deadline, for poll; -1 waits without end.
int PollWait(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  // Rounded up, because WaitReady takes a poll that returns 0 for a time-out: with 2.3 ms left,
  // waiting 2 ms would end the operation early, so it waits 3. The cap keeps the value within an
  // int.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for fd to become ready for `events` until the deadline. Returns 1
// when ready, 0 on time-out, -1 with errno on failure.
int WaitReady(int fd, short events, const std::optional<Clock::time_point>& deadline) {
  for (;;) {
    // The wait is worked out afresh on each turn, so signals that interrupt poll do not push the
    // deadline back.
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, PollWait(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    // Only a descriptor that is not open is an error here. A hang-up or device error counts as
    // ready, and the read or write that follows finds out what happened.
    if (p.revents & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
    return 1;
  }
}

std::optional<Clock::time_point> DeadlineAfter(ULONGLONG ms) {
  // A total of 0 means no time-out at all, not an immediate return.
  if (ms == 0) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(ms);
}

// A read that honours the handle's time-outs; see COMMTIMEOUTS.
BOOL DoRead(CommPort* port, BYTE* buf, DWORD count, DWORD* pRead) {
  // Reads until count bytes are in, a time-out passes or the line hangs up. A time-out is a
  // success with fewer bytes, so callers must look at *pRead; after an error it still counts the
  // bytes that came first.
  const COMMTIMEOUTS& t = port->timeouts;
  *pRead = 0;
  if (count == 0) return TRUE;
  // An interval of MAXDWORD switches the gap timer off. With both totals 0 as well, the read takes
  // what is already buffered and never waits.
  const bool intervalOff = t.ReadIntervalTimeout == MAXDWORD;
  const bool immediate = intervalOff && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
  // MAXDWORD / MAXDWORD / constant: return as soon as anything is there.
  const bool anyBytes = intervalOff && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
  // The budget for the whole read: a multiplier of 2, a constant of 50 and a count of 100 give 250
  // ms. The sum is done in 64 bits because the product of two DWORDs can exceed 32.
  const ULONGLONG total = anyBytes
                              ? t.ReadTotalTimeoutConstant
                              : ULONGLONG{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
  const auto totalDeadline = DeadlineAfter(total);
  const bool useInterval = !intervalOff && t.ReadIntervalTimeout != 0;

  DWORD got = 0;
  for (;;) {
    // The descriptor is non-blocking, so the read is tried first and the wait comes only after
    // EAGAIN. Bytes already buffered are therefore delivered whatever the time-outs say.
    const ssize_t n = read(port->fd, buf + got, count - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      if (got == count || anyBytes) break;
      continue;
    }
    if (n == 0) break;  // the line was hung up: hand over what came
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      *pRead = got;
      return Fail(static_cast<DWORD>(errno));
    }
    if (immediate) break;
    std::optional<Clock::time_point> deadline = totalDeadline;
    // The gap timer runs only once a byte has come, and starts again with each wait; the earlier
    // deadline wins. With an interval of 20 ms and a total of 250 ms, silence at the start lasts
    // the full 250, but after the first byte a gap of 20 ms ends the read.
    if (useInterval && got > 0) {
      const auto interval = Clock::now() + std::chrono::milliseconds(t.ReadIntervalTimeout);
      if (!deadline || interval < *deadline) deadline = interval;
    }
    const int r = WaitReady(port->fd, POLLIN, deadline);
    if (r < 0) {
      *pRead = got;
      return Fail(static_cast<DWORD>(errno));
    }
    if (r == 0) break;
  }
  *pRead = got;
  return TRUE;
}

// Sends the block in as many pieces as the driver takes, under one deadline fixed at the start.
// TRUE means only that no error occurred: after a time-out *pWritten is less than count, and the
// caller has to compare them.
BOOL DoWrite(CommPort* port, const BYTE* buf, DWORD count, DWORD* pWritten) {
  const COMMTIMEOUTS& t = port->timeouts;
  const auto deadline =
      DeadlineAfter(ULONGLONG{t.WriteTotalTimeoutMultiplier} * count + t.WriteTotalTimeoutConstant);
  DWORD done = 0;
  while (done < count) {
    const ssize_t n = write(port->fd, buf + done, count - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      *pWritten = done;
      return Fail(static_cast<DWORD>(errno));
    }
    const int r = WaitReady(port->fd, POLLOUT, deadline);
    if (r < 0) {
      *pWritten = done;
      return Fail(static_cast<DWORD>(errno));
    }
    if (r == 0) break;  // write time-out: report what went out
  }
  *pWritten = done;
  return TRUE;
}

// Leaves the outcome where GetOverlappedResult looks for it: the error in Internal, 0 for success,
// and the byte count in InternalHigh.
void Complete(LPOVERLAPPED ov, DWORD dwError, DWORD dwBytes) {
  ov->Internal = dwError;
  ov->InternalHigh = dwBytes;
}

// A finished ReadFileEx or WriteFileEx whose routine has not run yet. The OVERLAPPED is borrowed,
// so the caller must keep it alive until SleepEx has delivered the completion.
struct PendingCompletion {
  LPOVERLAPPED_COMPLETION_ROUTINE routine;
  DWORD dwError;
  DWORD dwBytes;
  LPOVERLAPPED ov;
};
// Per thread, because a routine must run on the thread that started the operation. It runs only
// when that thread calls SleepEx with bAlertable set.
thread_local std::deque<PendingCompletion> t_completions;

// "\\.\COMn" or "COMn" to the device path; empty when the name is no port.
std::string ResolvePortName(LPCTSTR name) {
  if (!name) return {};
  std::string s = name;
  // Example: "\\.\COM12" loses its first four characters, and "COM12" then gives n = 1 and n = 12.
  // The prefix is matched in capitals only.
  if (s.rfind("\\\\.\\", 0) == 0) s.erase(0, 4);
  if (s.size() < 4 || s.compare(0, 3, "COM") != 0) return {};
  int n = 0;
  for (size_t i = 3; i < s.size(); ++i) {
    // The bound is tested before each multiplication, so n never passes 100000 * 10 + 9 and cannot
    // overflow.
    if (s[i] < '0' || s[i] > '9' || n > 100000) return {};
    n = n * 10 + (s[i] - '0');
  }
  if (n < 1) return {};
  return ResolveComPort(n).device;
}

// Raw binary mode: no echo, no line editing, no translation of any byte,
// and no flow control until the caller asks for one.
int MakeRaw(int fd) {
  // Speed, character size and parity stay as they were found; SetCommState sets those.
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  tio.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL | IUCLC | IXON | IXOFF);
  tio.c_cflag &= ~CRTSCTS;
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  // CLOCAL ignores the carrier line, so a device that does not drive it can still be used; CREAD
  // turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  // DoRead does its own timing and takes a read of 0 bytes for a hang-up. With VMIN at 0 an empty
  // buffer could read as 0 too; with 1 it gives EAGAIN on this non-blocking descriptor.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  return 0;
}

// Drives a modem line where the device has one; a pseudo-terminal has none.
int SetModemLine(int fd, int bit, bool on) {
  // The errno is returned rather than recorded so that the caller can judge it: SetCommState lets
  // ENOTTY and EINVAL pass, while EscapeCommFunction reports them.
  if (Ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) return errno;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- errors
DWORD GetLastError() { return t_dwLastError; }
void SetLastError(DWORD dwErrCode) { t_dwLastError = dwErrCode; }

DWORD FormatMessage(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId, DWORD /*dwLanguageId*/,
                    LPTSTR lpBuffer, DWORD nSize, va_list* /*Arguments*/) {
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ||
      (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer)
    return Fail(ERROR_INVALID_PARAMETER);
  // glibc names every errno it knows; anything else is "Unknown error N".
  const int code = static_cast<int>(dwMessageId);
  if (dwMessageId > 0x7FFFFFFFu || (code != 0 && strerrorname_np(code) == nullptr))
    return Fail(ERROR_MR_MID_NOT_FOUND);
  char scratch[256];
  // The GNU strerror_r may return a string of its own and leave scratch untouched, so only the
  // returned pointer is used.
  const char* text = strerror_r(code, scratch, sizeof scratch);
  if (!text || std::strncmp(text, "Unknown error", 13) == 0) return Fail(ERROR_MR_MID_NOT_FOUND);
  const size_t len = std::strlen(text);
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode nSize is a minimum size, and lpBuffer is really the address of a pointer that
    // receives the block. The caller owns the block and frees it with LocalFree, which is why it
    // comes from malloc.
    char* copy = static_cast<char*>(std::malloc(std::max<size_t>(len + 1, nSize)));
    if (!copy) return Fail(ENOMEM);
    std::memcpy(copy, text, len + 1);
    *reinterpret_cast<char**>(lpBuffer) = copy;
  } else {
    // The terminator has to fit although the returned length leaves it out: a text of 7 characters
    // needs an nSize of 8.
    if (len + 1 > nSize) return Fail(ERANGE);
    std::memcpy(lpBuffer, text, len + 1);
  }
  return static_cast<DWORD>(len);
}

HLOCAL LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

LPTSTR lstrcpyn(LPTSTR lpString1, LPCTSTR lpString2, int iMaxLength) {
  // iMaxLength includes the terminator, so a limit of 4 cuts "COM12" to "COM". A null source gives
  // an empty string; with a null target or a limit below 1 nothing is written.
  if (!lpString1 || iMaxLength <= 0) return lpString1;
  int i = 0;
  for (; lpString2 && i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
  lpString1[i] = '\0';
  return lpString1;
}

// ---------------------------------------------------------------- modules
namespace {
char g_kernelModule;  // its address is the module handle
}

HMODULE LoadLibrary(LPCTSTR lpLibFileName) {
  // The one module that can be loaded, in any letter case. Nothing is counted or unloaded, so
  // FreeLibrary merely checks the handle and may be called any number of times.
  if (lpLibFileName && strcasecmp(lpLibFileName, "KERNEL32.DLL") == 0) return &g_kernelModule;
  Fail(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCTSTR lpProcName) {
  if (hModule != &g_kernelModule) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The only function that can be looked up by name; the comparison is case-sensitive.
  if (lpProcName && std::strcmp(lpProcName, "CancelIo") == 0) return reinterpret_cast<FARPROC>(&CancelIo);
  Fail(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  return hLibModule == &g_kernelModule ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

// ---------------------------------------------------------------- files
HANDLE CreateFile(LPCTSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                  DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  const std::string path = ResolvePortName(lpFileName);
  if (path.empty()) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A port is never shared and never created.
  if (dwShareMode != 0 || dwCreationDisposition != OPEN_EXISTING ||
      !(dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE))) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Look before opening: nothing but a terminal is ever opened, let alone written.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    Fail(static_cast<DWORD>(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISCHR(st.st_mode)) {
    Fail(ENOTTY);
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier and must stay set afterwards, since
  // DoRead and DoWrite reach their timed wait through EAGAIN. O_NOCTTY stops the port from
  // becoming the controlling terminal.
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if ((dwDesiredAccess & GENERIC_READ) && (dwDesiredAccess & GENERIC_WRITE))
    flags |= O_RDWR;
  else
    flags |= (dwDesiredAccess & GENERIC_WRITE) ? O_WRONLY : O_RDONLY;
  const int fd = open(path.c_str(), flags);
  if (fd < 0) {
    Fail(static_cast<DWORD>(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Takes the error as an argument because close may change errno; the caller's value is read
  // before the descriptor goes.
  auto fail = [fd](int err) {
    close(fd);
    Fail(static_cast<DWORD>(err));
    return INVALID_HANDLE_VALUE;
  };
  // The check above lets any character device through, /dev/null included; this one needs an open
  // descriptor.
  if (!isatty(fd)) return fail(ENOTTY);
  // TIOCEXCL keeps others out, but not root; the lock keeps out everyone.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  if (Ioctl(fd, TIOCEXCL, nullptr) != 0) return fail(errno);
  if (const int err = MakeRaw(fd)) {
    // The exclusive flag can outlive this descriptor and has to be cleared by hand, whereas the
    // flock goes with the close.
    Ioctl(fd, TIOCNXCL, nullptr);
    return fail(err);
  }
  auto* port = new CommPort;
  port->fd = fd;
  port->overlapped = (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
  // Takes the driver's present totals as the starting point, so ClearCommError does not report
  // errors from before the open. Where the call is not supported the counts stay 0.
  Ioctl(fd, TIOCGICOUNT, &port->counts);  // serial drivers only
  std::lock_guard lock(RegistryMutex());
  Registry().insert(port);
  RememberPortFd(fd);
  return port;
}

// Runs inside the signal handler, so it takes no lock and frees no memory. The registry and its
// CommPort objects keep descriptors that are now closed, so the process must end right after. The
// exchange gives each descriptor to one taker only, even if ForgetPortFd runs at the same moment.
void AfxReleasePortsForExit() {
  for (auto& slot : g_portFds) {
    const int fd = slot.exchange(-1);
    if (fd < 0) continue;
    ioctl(fd, TIOCNXCL, nullptr);
    close(fd);
  }
}

BOOL CloseHandle(HANDLE hObject) {
  CommPort* port = nullptr;
  {
    std::lock_guard lock(RegistryMutex());
    // The erase decides who closes: when two threads pass the same handle, one goes on and the
    // other gets ERROR_INVALID_HANDLE.
    if (!Registry().erase(hObject)) return Fail(ERROR_INVALID_HANDLE);
    port = static_cast<CommPort*>(hObject);
  }
  // The exclusive flag outlives the descriptor while others hold the
  // terminal open; clear it so the next open is not refused.
  Ioctl(port->fd, TIOCNXCL, nullptr);
  // Must come before the close. Once closed, the number can be given to another file, which
  // AfxReleasePortsForExit would then close in its place.
  ForgetPortFd(port->fd);
  const int r = close(port->fd);
  const int err = errno;
  delete port;
  // Linux has released the descriptor even when close is interrupted, so EINTR counts as success.
  // A retry could close a descriptor that another thread has just been given.
  if (r != 0 && err != EINTR) return Fail(static_cast<DWORD>(err));
  return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  // An overlapped port requires an OVERLAPPED; without one the count needs lpNumberOfBytesRead to
  // go to. ERROR_IO_PENDING is never returned, as even an overlapped read waits here under the
  // port's time-outs.
  if (!lpBuffer || (port->overlapped && !lpOverlapped) || (!lpOverlapped && !lpNumberOfBytesRead))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  const BOOL ok = DoRead(port, static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, &n);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = n;
  if (lpOverlapped) Complete(lpOverlapped, ok ? 0 : GetLastError(), n);
  return ok;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpBuffer || (port->overlapped && !lpOverlapped) || (!lpOverlapped && !lpNumberOfBytesWritten))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  const BOOL ok = DoWrite(port, static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite, &n);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = n;
  // The count is stored after a failure as well, so a partly sent block can be seen through either
  // output.
  if (lpOverlapped) Complete(lpOverlapped, ok ? 0 : GetLastError(), n);
  return ok;
}

BOOL ReadFileEx(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPOVERLAPPED lpOverlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpBuffer || !lpOverlapped || !lpCompletionRoutine) return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  // A failed read queues nothing: the return value is the only report, and the routine will not be
  // called.
  if (!DoRead(port, static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, &n)) return FALSE;
  Complete(lpOverlapped, 0, n);
  t_completions.push_back({lpCompletionRoutine, 0, n, lpOverlapped});
  // Unlike ReadFile, success clears the last error here, so a code left by an earlier call is not
  // taken for a remark on this one.
  t_dwLastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL WriteFileEx(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPOVERLAPPED lpOverlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpBuffer || !lpOverlapped || !lpCompletionRoutine) return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  // A write time-out still counts as success, so the routine is queued with error 0 and a short
  // count. It has to check dwBytes to know whether the whole block went out.
  if (!DoWrite(port, static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite, &n)) return FALSE;
  Complete(lpOverlapped, 0, n);
  t_completions.push_back({lpCompletionRoutine, 0, n, lpOverlapped});
  t_dwLastError = ERROR_SUCCESS;
  return TRUE;
}

DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  // With routines waiting, they run at once and there is no sleep. With none, an alertable wait is
  // a plain sleep: the queue is filled only by this thread's own calls, so nothing can arrive
  // meanwhile.
  if (bAlertable && !t_completions.empty()) {
    // A routine may queue more I/O; those wait for the next alertable wait.
    std::deque<PendingCompletion> ready;
    ready.swap(t_completions);
    for (const PendingCompletion& c : ready) c.routine(c.dwError, c.dwBytes, c.ov);
    return WAIT_IO_COMPLETION;
  }
  if (dwMilliseconds != MAXDWORD) std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
  return 0;
}

BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                         BOOL /*bWait*/) {
  if (!Lookup(hFile)) return Fail(ERROR_INVALID_HANDLE);
  if (!lpOverlapped || !lpNumberOfBytesTransferred) return Fail(ERROR_INVALID_PARAMETER);
  *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
  // The byte count is already stored by now, so a caller also gets the partial count of an
  // operation that failed.
  if (lpOverlapped->Internal != 0) return Fail(static_cast<DWORD>(lpOverlapped->Internal));
  return TRUE;
}

// Every operation completes before its call returns, so none is left to cancel.
BOOL CancelIo(HANDLE hFile) { return Lookup(hFile) ? TRUE : Fail(ERROR_INVALID_HANDLE); }

BOOL FlushFileBuffers(HANDLE hFile) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  int r;
  // Waits until the output has left, however long that takes; the write time-outs do not apply.
  do r = tcdrain(port->fd);
  while (r != 0 && errno == EINTR);
  return r == 0 ? TRUE : Fail(static_cast<DWORD>(errno));
}

// ---------------------------------------------------------------- comms
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  // Framing, flow control and speed are read back from the device, so they show what is really in
  // force. Only the settings with no termios counterpart come from the handle.
  termios tio{};
  if (tcgetattr(port->fd, &tio) != 0) return Fail(static_cast<DWORD>(errno));
  unsigned int baud = 0;
  if (const int err = TtyGetSpeed(port->fd, &baud)) return Fail(static_cast<DWORD>(err));
  // Filled in locally and copied at the end, so a failure leaves the caller's DCB untouched.
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = baud;
  dcb.fBinary = TRUE;
  dcb.fParity = (tio.c_iflag & INPCK) ? TRUE : FALSE;
  dcb.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? TRUE : FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = port->extras.fDtrControl;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = port->extras.fTXContinueOnXoff;
  dcb.fOutX = (tio.c_iflag & IXON) ? TRUE : FALSE;
  dcb.fInX = (tio.c_iflag & IXOFF) ? TRUE : FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = port->extras.fRtsControl;
  dcb.fAbortOnError = FALSE;
  dcb.XonLim = port->extras.XonLim;
  dcb.XoffLim = port->extras.XoffLim;
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      dcb.ByteSize = 5;
      break;
    case CS6:
      dcb.ByteSize = 6;
      break;
    case CS7:
      dcb.ByteSize = 7;
      break;
    default:
      dcb.ByteSize = 8;
      break;
  }
  // CMSPAR turns the odd and even pair into mark and space, with PARODD choosing mark.
  // SetCommState writes the same encoding.
  if (!(tio.c_cflag & PARENB))
    dcb.Parity = NOPARITY;
  else if (tio.c_cflag & CMSPAR)
    dcb.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else
    dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  // One flag covers both longer settings: with 5 data bits it stands for 1.5 stop bits, otherwise
  // for 2. That is why SetCommState refuses 1.5 with any other size, and 2 with 5 bits.
  if (!(tio.c_cflag & CSTOPB))
    dcb.StopBits = ONESTOPBIT;
  else
    dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  dcb.ErrorChar = port->extras.ErrorChar;
  dcb.EofChar = port->extras.EofChar;
  dcb.EvtChar = port->extras.EvtChar;
  *lpDCB = dcb;
  return TRUE;
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpDCB) return Fail(ERROR_INVALID_PARAMETER);
  const DCB& dcb = *lpDCB;
  // Settings a termios line cannot carry out are refused, not pretended.
  if (!dcb.fBinary || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS || (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) ||
      (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) || dcb.BaudRate == 0)
    return Fail(ERROR_INVALID_PARAMETER);
  // CRTSCTS switches both directions together, so RTS handshake and CTS output flow must be asked
  // for as a pair; either one alone is refused.
  if (dcb.fOutxDsrFlow || dcb.fDsrSensitivity || dcb.fDtrControl == DTR_CONTROL_HANDSHAKE ||
      dcb.fRtsControl == RTS_CONTROL_TOGGLE || dcb.fErrorChar || dcb.fNull || dcb.fAbortOnError ||
      (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) != static_cast<bool>(dcb.fOutxCtsFlow))
    return Fail(ERROR_CALL_NOT_IMPLEMENTED);

  termios tio{};
  if (tcgetattr(port->fd, &tio) != 0) return Fail(static_cast<DWORD>(errno));
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // The size was checked above to be 5 to 8, so the index stays within 0 to 3: 7 bits gives
  // sizes[2], CS7.
  tio.c_cflag |= sizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case ODDPARITY:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      tio.c_cflag |= PARENB;
      break;
    case MARKPARITY:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case SPACEPARITY:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (dcb.StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
  if (dcb.fOutxCtsFlow) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF);
  if (dcb.fParity) tio.c_iflag |= INPCK;
  if (dcb.fOutX) tio.c_iflag |= IXON;
  if (dcb.fInX) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  termios before{};
  if (tcgetattr(port->fd, &before) != 0 || tcsetattr(port->fd, TCSANOW, &tio) != 0)
    return Fail(static_cast<DWORD>(errno));
  // tcsetattr succeeds when any part was taken; a pseudo-terminal, for one,
  // keeps 8 bits without parity whatever it is told. Refuse rather than pretend.
  termios after{};
  // Only the bits this function sets are compared. The kind of parity counts only when parity is
  // on, since PARODD and CMSPAR mean nothing without PARENB.
  const tcflag_t cflags = CSIZE | PARENB | CSTOPB | CRTSCTS, iflags = INPCK | IXON | IXOFF;
  if (tcgetattr(port->fd, &after) != 0) return Fail(static_cast<DWORD>(errno));
  if ((after.c_cflag & cflags) != (tio.c_cflag & cflags) ||
      (after.c_iflag & iflags) != (tio.c_iflag & iflags) ||
      ((tio.c_cflag & PARENB) && (after.c_cflag & (PARODD | CMSPAR)) != (tio.c_cflag & (PARODD | CMSPAR)))) {
    tcsetattr(port->fd, TCSANOW, &before);
    return Fail(ENOTSUP);
  }
  // The speed has to come after tcsetattr, because tio still carries the old one and would put it
  // back. A failure here or below leaves the new framing in place and the stored extras unchanged.
  if (const int err = TtySetSpeed(port->fd, dcb.BaudRate)) return Fail(static_cast<DWORD>(err));

  // DTR and RTS follow their settings where the device has the lines.
  DcbExtras& x = port->extras;
  // Acting only on a change keeps a level set through EscapeCommFunction: calling again with the
  // same DCB does not move the line.
  if (dcb.fDtrControl != x.fDtrControl) {
    const int err = SetModemLine(port->fd, TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
    if (err && err != ENOTTY && err != EINVAL) return Fail(static_cast<DWORD>(err));
  }
  // Under handshake the driver runs RTS itself, so the line is left alone.
  if (dcb.fRtsControl != x.fRtsControl && dcb.fRtsControl != RTS_CONTROL_HANDSHAKE) {
    const int err = SetModemLine(port->fd, TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
    if (err && err != ENOTTY && err != EINVAL) return Fail(static_cast<DWORD>(err));
  }
  // Stored only after every step has succeeded, so the next call compares with settings that took
  // effect.
  x.fDtrControl = dcb.fDtrControl;
  x.fRtsControl = dcb.fRtsControl;
  x.fTXContinueOnXoff = dcb.fTXContinueOnXoff;
  x.XonLim = dcb.XonLim;
  x.XoffLim = dcb.XoffLim;
  x.ErrorChar = dcb.ErrorChar;
  x.EofChar = dcb.EofChar;
  x.EvtChar = dcb.EvtChar;
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  *lpCommTimeouts = port->timeouts;
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpCommTimeouts) return Fail(ERROR_INVALID_PARAMETER);
  // Any combination is taken as it is; DoRead and DoWrite give the values their meaning.
  port->timeouts = *lpCommTimeouts;
  return TRUE;
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (dwFlags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return Fail(ERROR_INVALID_PARAMETER);
  // Nothing is ever outstanding to abort: every operation finishes in its call.
  const bool tx = dwFlags & PURGE_TXCLEAR, rx = dwFlags & PURGE_RXCLEAR;
  // The two abort flags are accepted and have no effect. Clearing drops what the kernel holds:
  // input not yet read, output not yet sent.
  if (tx || rx) {
    if (tcflush(port->fd, tx && rx ? TCIOFLUSH : tx ? TCOFLUSH : TCIFLUSH) != 0)
      return Fail(static_cast<DWORD>(errno));
  }
  return TRUE;
}

BOOL TransmitCommChar(HANDLE hFile, char cChar) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  DWORD n = 0;
  const BYTE b = static_cast<BYTE>(cChar);
  if (!DoWrite(port, &b, 1, &n)) return FALSE;
  // DoWrite reports a time-out as success with 0 bytes; for a single character that is turned into
  // an error. The character goes behind output already queued, not ahead of it.
  return n == 1 ? TRUE : Fail(ETIMEDOUT);
}

BOOL GetCommConfig(HANDLE hCommDev, LPCOMMCONFIG lpCC, LPDWORD lpdwSize) {
  if (!lpdwSize) return Fail(ERROR_INVALID_PARAMETER);
  // A missing or short buffer is answered with the size needed, so a caller can ask first,
  // allocate and call again.
  if (!lpCC || *lpdwSize < sizeof(COMMCONFIG)) {
    *lpdwSize = sizeof(COMMCONFIG);
    return Fail(ENOBUFS);
  }
  COMMCONFIG cc{};
  if (!GetCommState(hCommDev, &cc.dcb)) return FALSE;
  cc.dwSize = sizeof(COMMCONFIG);
  cc.wVersion = 1;
  cc.dwProviderSubType = PST_RS232;
  *lpCC = cc;
  *lpdwSize = sizeof(COMMCONFIG);
  return TRUE;
}

BOOL SetCommConfig(HANDLE hCommDev, LPCOMMCONFIG lpCC, DWORD dwSize) {
  if (!lpCC || dwSize < sizeof(COMMCONFIG)) return Fail(ERROR_INVALID_PARAMETER);
  // Only the DCB part is applied; the other members of the structure are ignored.
  return SetCommState(hCommDev, &lpCC->dcb);
}

BOOL GetDefaultCommConfig(LPCTSTR, LPCOMMCONFIG, LPDWORD) { return Fail(ERROR_CALL_NOT_IMPLEMENTED); }
BOOL SetDefaultCommConfig(LPCTSTR, LPCOMMCONFIG, DWORD) { return Fail(ERROR_CALL_NOT_IMPLEMENTED); }

BOOL SetCommBreak(HANDLE hFile) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  return Ioctl(port->fd, TIOCSBRK, nullptr) == 0 ? TRUE : Fail(static_cast<DWORD>(errno));
}

BOOL ClearCommBreak(HANDLE hFile) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  return Ioctl(port->fd, TIOCCBRK, nullptr) == 0 ? TRUE : Fail(static_cast<DWORD>(errno));
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  DWORD errors = 0;
  // Line errors are counted by serial drivers only; a pseudo-terminal has none.
  serial_icounter_struct now{};
  if (Ioctl(port->fd, TIOCGICOUNT, &now) == 0) {
    // The flags tell what happened since the last call, or since the open: five parity errors give
    // one CE_RXPARITY. Testing for a difference rather than for growth still works when a counter
    // wraps.
    const serial_icounter_struct& was = port->counts;
    if (now.overrun != was.overrun) errors |= CE_OVERRUN;
    if (now.buf_overrun != was.buf_overrun) errors |= CE_RXOVER;
    if (now.parity != was.parity) errors |= CE_RXPARITY;
    if (now.frame != was.frame) errors |= CE_FRAME;
    if (now.brk != was.brk) errors |= CE_BREAK;
    port->counts = now;
  }
  if (lpErrors) *lpErrors = errors;
  if (lpStat) {
    // lpErrors is filled before this point because the counters have already moved on; flags lost
    // to a failure here would not be reported again.
    int inq = 0, outq = 0;
    if (Ioctl(port->fd, FIONREAD, &inq) != 0 || Ioctl(port->fd, TIOCOUTQ, &outq) != 0)
      return Fail(static_cast<DWORD>(errno));
    *lpStat = COMSTAT{};
    lpStat->cbInQue = static_cast<DWORD>(inq);
    lpStat->cbOutQue = static_cast<DWORD>(outq);
  }
  return TRUE;
}

BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  int err = 0;
  switch (dwFunc) {
    case SETXOFF:
      // Suspends this side's output, as a received XOFF would; no character is sent to the other
      // end.
      err = tcflow(port->fd, TCOOFF) == 0 ? 0 : errno;
      break;
    case SETXON:
      err = tcflow(port->fd, TCOON) == 0 ? 0 : errno;
      break;
    case SETRTS:
      // The stored settings are not touched, so GetCommState keeps showing the RTS and DTR control
      // from the last SetCommState.
      err = SetModemLine(port->fd, TIOCM_RTS, true);
      break;
    case CLRRTS:
      err = SetModemLine(port->fd, TIOCM_RTS, false);
      break;
    case SETDTR:
      err = SetModemLine(port->fd, TIOCM_DTR, true);
      break;
    case CLRDTR:
      err = SetModemLine(port->fd, TIOCM_DTR, false);
      break;
    case SETBREAK:
      // Returned directly, since SetCommBreak has already recorded its own error.
      return SetCommBreak(hFile);
    case CLRBREAK:
      return ClearCommBreak(hFile);
    default:
      err = EINVAL;
      break;
  }
  return err == 0 ? TRUE : Fail(static_cast<DWORD>(err));
}

BOOL GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpCommProp) return Fail(ERROR_INVALID_PARAMETER);
  // The answers are the same for every port: they mirror what SetCommState accepts, not what the
  // device behind it can do, so a listed setting may still be refused there.
  COMMPROP p{};
  p.wPacketLength = sizeof(COMMPROP);
  p.wPacketVersion = 2;
  p.dwServiceMask = SP_SERIALCOMM;
  p.dwMaxBaud = BAUD_USER;
  p.dwProvSubType = PST_RS232;
  p.dwProvCapabilities =
      PCF_RTSCTS | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR | PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
  p.dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK;
  p.dwSettableBaud = BAUD_USER;
  p.wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
  p.wSettableStopParity = STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN |
                          PARITY_MARK | PARITY_SPACE;
  p.dwCurrentTxQueue = 4096;  // the kernel's terminal buffers
  p.dwCurrentRxQueue = 4096;
  *lpCommProp = p;
  return TRUE;
}

BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpModemStat) return Fail(ERROR_INVALID_PARAMETER);
  int bits = 0;
  if (Ioctl(port->fd, TIOCMGET, &bits) != 0) return Fail(static_cast<DWORD>(errno));
  *lpModemStat = ((bits & TIOCM_CTS) ? MS_CTS_ON : 0) | ((bits & TIOCM_DSR) ? MS_DSR_ON : 0) |
                 ((bits & TIOCM_RI) ? MS_RING_ON : 0) | ((bits & TIOCM_CD) ? MS_RLSD_ON : 0);
  return TRUE;
}

namespace {
// Events that can be watched here; EV_RXFLAG would need to look at bytes
// without taking them, which a terminal does not allow.
constexpr DWORD kWatchableEvents =
    EV_RXCHAR | EV_TXEMPTY | EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING;
}  // namespace

BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  // One event outside the set refuses the whole mask and leaves the previous one in force.
  if (dwEvtMask & ~kWatchableEvents) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
  port->eventMask = dwEvtMask;
  return TRUE;
}

BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpEvtMask) return Fail(ERROR_INVALID_PARAMETER);
  *lpEvtMask = port->eventMask;
  return TRUE;
}

BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
  CommPort* port = Lookup(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  if (!lpEvtMask || (port->overlapped && !lpOverlapped)) return Fail(ERROR_INVALID_PARAMETER);
  // Read once, so a SetCommMask from another thread neither ends nor changes a wait under way.
  // There is no time-out: the call returns on an event or an error.
  const DWORD mask = port->eventMask;
  if (mask == 0) return Fail(ERROR_INVALID_PARAMETER);
  // The lines and counters at entry are the baseline, so changes from before the call are not
  // reported. A device without them simply never yields those events.
  int lines = 0;
  const bool haveLines = Ioctl(port->fd, TIOCMGET, &lines) == 0;
  serial_icounter_struct counts{};
  const bool haveCounts = Ioctl(port->fd, TIOCGICOUNT, &counts) == 0;
  for (;;) {
    DWORD events = 0;
    int n = 0;
    // These two are states rather than changes: the call returns at once when bytes are already
    // waiting or the output is already empty.
    if ((mask & EV_RXCHAR) && Ioctl(port->fd, FIONREAD, &n) == 0 && n > 0) events |= EV_RXCHAR;
    if ((mask & EV_TXEMPTY) && Ioctl(port->fd, TIOCOUTQ, &n) == 0 && n == 0) events |= EV_TXEMPTY;
    int now = 0;
    if (haveLines && Ioctl(port->fd, TIOCMGET, &now) == 0) {
      // The exclusive or marks the lines that differ from the baseline: CTS going from on to off
      // sets TIOCM_CTS here, just as off to on does. The ring line counts only when it comes on.
      const int changed = now ^ lines;
      if (changed & TIOCM_CTS) events |= mask & EV_CTS;
      if (changed & TIOCM_DSR) events |= mask & EV_DSR;
      if (changed & TIOCM_CD) events |= mask & EV_RLSD;
      if ((changed & TIOCM_RI) && (now & TIOCM_RI)) events |= mask & EV_RING;
    }
    serial_icounter_struct c{};
    if (haveCounts && Ioctl(port->fd, TIOCGICOUNT, &c) == 0) {
      if (c.brk != counts.brk) events |= mask & EV_BREAK;
      if (c.frame != counts.frame || c.overrun != counts.overrun || c.parity != counts.parity)
        events |= mask & EV_ERR;
    }
    if (events) {
      *lpEvtMask = events;
      if (lpOverlapped) Complete(lpOverlapped, 0, 0);
      return TRUE;
    }
    // Arrival wakes the wait at once; line changes are looked at every 10 ms.
    pollfd p{port->fd, static_cast<short>((mask & EV_RXCHAR) ? POLLIN : 0), 0};
    // The result only ends the pause, and the loop then looks at everything again. A line that
    // changes and returns within one pause goes unseen, while breaks and errors are counted and
    // still show.
    if (poll(&p, 1, 10) < 0 && errno != EINTR) return Fail(static_cast<DWORD>(errno));
  }
}

BOOL SetupComm(HANDLE hFile, DWORD /*dwInQueue*/, DWORD /*dwOutQueue*/) {
  // The sizes are a recommendation; the kernel's terminal buffers are fixed.
  return Lookup(hFile) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}
