// The system calls under CFile on Linux.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "afxfile_p.h"

namespace {

// The one place that retries a call the kernel interrupted.
template <typename F>
auto RetryOnEintr(F call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Takes the lock the open mode asks for; -1 with errno when another open holds
// it. A plain read shares its lock with other readers: only writers exclude.
int LockFor(int fd, UINT nOpenFlags) {
  const UINT share = nOpenFlags & 0x70;
  if (share == CFile::shareDenyNone) return 0;
  const bool bShared = share == CFile::shareDenyWrite || ((nOpenFlags & 3) == CFile::modeRead && share == 0);
  if (RetryOnEintr([&] { return ::flock(fd, (bShared ? LOCK_SH : LOCK_EX) | LOCK_NB); }) != 0) return -1;
  if (bShared) return 0;
  // Other programs lock with fcntl or lockf, which flock does not see; a
  // writer asks whether one of those is held anywhere in the file.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (RetryOnEintr([&] { return ::fcntl(fd, F_OFD_GETLK, &probe); }) == 0 && probe.l_type != F_UNLCK) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return 0;
}

// Whether a character device is a terminal, told without opening it: opening
// a serial port can raise its modem lines or wait for a carrier. Terminals
// are the tty class in sysfs; pseudo-terminals (majors 136 to 143) are not
// listed there.
bool IsTerminalDevice(dev_t rdev) {
  const unsigned int nMajor = major(rdev);
  if (nMajor >= 136 && nMajor <= 143) return true;
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/char/%u:%u/subsystem", nMajor, minor(rdev));
  char target[256];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  return std::strcmp(slash ? slash + 1 : target, "tty") == 0;
}

// The terminal this program was started from: its controlling terminal
// (/dev/tty stands for it) and the terminals its standard streams are on.
bool IsOwnTerminal(dev_t rdev) {
  if (rdev == makedev(5, 0)) return true;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && st.st_rdev == rdev) return true;
  }
  // Field 7 of /proc/self/stat, after the name in parentheses.
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  int ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %d %d %d %d", &state, &ppid, &pgrp, &session, &ttyNr) != 5)
    return false;
  // The kernel's encoding: minor in bits 0-7 and 20-31, major in 8-19.
  const unsigned int u = static_cast<unsigned int>(ttyNr);
  return ttyNr != 0 && makedev((u >> 8) & 0xFFF, (u & 0xFF) | ((u >> 12) & 0xFFF00)) == rdev;
}

// A socket is written by connecting to it.
int ConnectSocket(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::strcpy(addr.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (RetryOnEintr([&] { return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr); }) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

// ---------------------------------------------------------------- CFileException
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case EMLINK:
      return directoryFull;
    case ESPIPE:
      return badSeek;
    case EIO:
    case ENXIO:
      return hardIO;
    case EWOULDBLOCK:
      return sharingViolation;
    case ENOLCK:
    case EDEADLK:
      return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default:
      return genericException;
  }
}

// ---------------------------------------------------------------- calls
LONG AfxSysOpen(LPCTSTR lpszFileName, UINT nOpenFlags, int& hFile) {
  int flags = O_CLOEXEC;
  switch (nOpenFlags & 3) {
    case CFile::modeRead:
      flags |= O_RDONLY;
      break;
    case CFile::modeWrite:
      flags |= O_WRONLY;
      break;
    default:
      flags |= O_RDWR;
      break;
  }
  if (nOpenFlags & CFile::modeCreate) flags |= O_CREAT;
  const int fd = RetryOnEintr([&] { return ::open(lpszFileName, flags, 0666); });
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (LockFor(fd, nOpenFlags) != 0)
    err = errno;
  // Cut only once the lock is ours, so a file that another program holds
  // keeps its contents.
  else if ((nOpenFlags & CFile::modeCreate) && !(nOpenFlags & CFile::modeNoTruncate) &&
           RetryOnEintr([&] { return ::ftruncate(fd, 0); }) != 0)
    err = errno;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  hFile = fd;
  return 0;
}

LONG AfxSysCreateTemporary(const CString& strTarget, std::string& strName, int& hFile) {
  std::string pattern = AfxTemporaryStem(strTarget.str()) + ".XXXXXX";
  const int fd = RetryOnEintr([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); });
  if (fd < 0) return errno;
  // The replacement gets the permissions the old file had, or those a newly
  // created file would get.
  struct stat st {};
  mode_t mode;
  if (::stat(strTarget, &st) == 0) {
    mode = st.st_mode & 07777;
    // Owner and group as far as the system lets us (root always can), so a
    // file fixed by root stays its user's. The mode follows: chown clears
    // set-id bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // The group alone, where the owner was refused; a refusal here too
      // leaves the new file ours, which is no error.
      [[maybe_unused]] const int nGroupKept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0 || LockFor(fd, CFile::modeWrite) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return err;
  }
  hFile = fd;
  strName = pattern;
  return 0;
}

LONG AfxSysOpenStdout(int& hFile) {
  hFile = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return hFile < 0 ? errno : 0;
}

LONG AfxSysOpenOutputTarget(LPCTSTR lpszTarget, AfxOutputTarget& kind, int& hFile) {
  struct stat st {};
  if (::stat(lpszTarget, &st) != 0) {
    if (errno != ENOENT) return errno;
    kind = AfxOutputTarget::Absent;
    return 0;
  }
  // A terminal other than our own is most likely the box's serial port: the
  // box would take the bytes for commands.
  if (S_ISCHR(st.st_mode) && IsTerminalDevice(st.st_rdev) && !IsOwnTerminal(st.st_rdev))
    return kAfxErrOtherTerminal;
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    // Written where it is: renaming a file over a device or a pipe would
    // replace the node, not reach what is behind it.
    const int fd = S_ISSOCK(st.st_mode)
                       ? ConnectSocket(lpszTarget)
                       : RetryOnEintr([&] { return ::open(lpszTarget, O_WRONLY | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) return errno;
    // Whatever sysfs did not tell.
    if (S_ISCHR(st.st_mode) && ::isatty(fd) && !IsOwnTerminal(st.st_rdev)) {
      ::close(fd);
      return kAfxErrOtherTerminal;
    }
    kind = AfxOutputTarget::InPlace;
    hFile = fd;
    return 0;
  }
  if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  // The rules of a plain overwrite: the file must open for writing and not be
  // held by another program. A file nobody may write is refused too, even
  // for root, who could open it: the owner made it read-only on purpose.
  const int fd = RetryOnEintr([&] { return ::open(lpszTarget, O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  int err = fd < 0 ? errno : 0;
  if (err == 0 && (st.st_mode & 0222) == 0) err = EACCES;
  if (err == 0 && LockFor(fd, CFile::modeWrite) != 0) err = errno;
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    return err;
  }
  // A file already deleted (reached through /proc/self/fd/N) has no name
  // to replace: a new file would take the name the link shows, "NAME
  // (deleted)". It is written where it is.
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && opened.st_nlink == 0) {
    if (RetryOnEintr([&] { return ::ftruncate(fd, 0); }) != 0) {
      err = errno;
      ::close(fd);
      return err;
    }
    kind = AfxOutputTarget::InPlace;
    hFile = fd;
    return 0;
  }
  kind = AfxOutputTarget::Replaced;
  hFile = fd;
  return 0;
}

LONG AfxSysOpenInput(LPCTSTR lpszFileName, bool bStdin, int& hFile, bool& bOwned) {
  const int fd = bStdin ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                        : RetryOnEintr([&] { return ::open(lpszFileName, O_RDONLY | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (S_ISREG(st.st_mode) && LockFor(fd, CFile::modeRead) != 0)
    err = errno;
  if (err != 0) {
    ::close(fd);
    return err;
  }
  hFile = fd;
  bOwned = true;
  return 0;
}

LONG AfxSysRead(int hFile, void* lpBuf, UINT nCount, UINT& nRead) {
  const ssize_t n = RetryOnEintr([&] { return ::read(hFile, lpBuf, nCount); });
  if (n < 0) return errno;
  nRead = static_cast<UINT>(n);
  return 0;
}

LONG AfxSysWrite(int hFile, const void* lpBuf, UINT nCount, UINT& nWritten) {
  const ssize_t n = RetryOnEintr([&] { return ::write(hFile, lpBuf, nCount); });
  if (n < 0) return errno;
  if (n == 0) return ENOSPC;
  nWritten = static_cast<UINT>(n);
  return 0;
}

LONG AfxSysSeekToBegin(int hFile) { return ::lseek(hFile, 0, SEEK_SET) < 0 ? errno : 0; }

LONG AfxSysFlush(int hFile) {
  return RetryOnEintr([&] { return ::fsync(hFile); }) != 0 ? errno : 0;
}

LONG AfxSysClose(int hFile) {
  // close() is not retried: the descriptor is gone whatever it reports.
  return ::close(hFile) != 0 && errno != EINTR ? errno : 0;
}

void AfxSysRemoveQuietly(const CString& strFileName) { ::unlink(strFileName); }

// ---------------------------------------------------------------- CFile
BOOL CFile::Identity(LPCTSTR lpszFileName, bool bOutput, unsigned long long& dev, unsigned long long& ino,
                     bool* pbRegular) {
  struct stat st {};
  const int rc = std::strcmp(lpszFileName, "-") == 0 ? ::fstat(bOutput ? STDOUT_FILENO : STDIN_FILENO, &st)
                                                     : ::stat(lpszFileName, &st);
  if (rc != 0) return FALSE;
  dev = st.st_dev;
  ino = st.st_ino;
  if (pbRegular) *pbRegular = S_ISREG(st.st_mode);
  return TRUE;
}

BOOL CFile::IsRegularFile() const {
  struct stat st {};
  return IsOpen() && ::fstat(m_hFile, &st) == 0 && S_ISREG(st.st_mode);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (::rename(lpszOldName, lpszNewName) != 0) CFileException::ThrowOsError(errno, lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
  if (::unlink(lpszFileName) != 0) CFileException::ThrowOsError(errno, lpszFileName);
}

CString AfxFullPath(LPCTSTR lpszFileIn) {
  std::string path = lpszFileIn ? lpszFileIn : "";
  if (path.empty() || path[0] == '/') return CString(path);
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return CString(path);
  std::string full = cwd;
  std::free(cwd);
  if (full.back() != '/') full += '/';
  return CString(full + path);
}

CString AfxResolvePath(LPCTSTR lpszFileIn) {
  char* resolved = lpszFileIn ? ::realpath(lpszFileIn, nullptr) : nullptr;
  if (resolved) {
    CString path(resolved);
    std::free(resolved);
    return path;
  }
  // A link to a file not yet there leads to where that file is to be: a
  // write creates it and the link stays a link.
  std::string path = AfxFullPath(lpszFileIn).str();
  for (int hops = 0; hops < 40; ++hops) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    target[n] = '\0';
    const std::string to(target);
    path = to[0] == '/' ? to : path.substr(0, path.find_last_of('/') + 1) + to;
  }
  const std::size_t slash = path.find_last_of('/');
  char* folder = ::realpath(path.substr(0, slash == 0 ? 1 : slash).c_str(), nullptr);
  if (!folder) return CString(path);
  std::string full = folder;
  std::free(folder);
  return CString((full == "/" ? full : full + "/") + path.substr(slash + 1));
}
