#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afxfile.h"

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

void SetError(CFileException* pError, int nOsError, const CString& strFileName) {
  if (!pError) return;
  pError->m_cause = CFileException::OsErrorToException(nOsError);
  pError->m_lOsError = nOsError;
  pError->m_strFileName = strFileName;
}

// Takes the lock the open mode asks for; -1 with errno when another open holds
// it. A plain read shares its lock with other readers: only writers exclude.
int LockFor(int fd, UINT nOpenFlags) {
  const UINT share = nOpenFlags & 0x70;
  if (share == CFile::shareDenyNone) return 0;
  const bool bShared = share == CFile::shareDenyWrite || ((nOpenFlags & 3) == CFile::modeRead && share == 0);
  return RetryOnEintr([&] { return ::flock(fd, (bShared ? LOCK_SH : LOCK_EX) | LOCK_NB); });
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

// ---------------------------------------------------------------- CFile
IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strFullPath = AfxFullPath(lpszFileName);
  int flags = O_CLOEXEC;
  switch (nOpenFlags & 3) {
    case modeRead:
      flags |= O_RDONLY;
      break;
    case modeWrite:
      flags |= O_WRONLY;
      break;
    default:
      flags |= O_RDWR;
      break;
  }
  if (nOpenFlags & modeCreate) flags |= O_CREAT;
  const int fd = RetryOnEintr([&] { return ::open(lpszFileName, flags, 0666); });
  if (fd < 0) {
    SetError(pError, errno, strFullPath);
    return FALSE;
  }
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
  else if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) &&
           RetryOnEintr([&] { return ::ftruncate(fd, 0); }) != 0)
    err = errno;
  if (err != 0) {
    ::close(fd);
    SetError(pError, err, strFullPath);
    return FALSE;
  }
  m_hFile = fd;
  m_strFileName = strFullPath;
  return TRUE;
}

BOOL CFile::CreateTemporary(LPCTSTR lpszNear, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strTarget = AfxResolvePath(lpszNear);
  std::string pattern = strTarget.str() + ".XXXXXX";
  const int fd = RetryOnEintr([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); });
  if (fd < 0) {
    SetError(pError, errno, strTarget);
    return FALSE;
  }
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
  if (::fchmod(fd, mode) != 0 || LockFor(fd, modeWrite) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    SetError(pError, err, strTarget);
    return FALSE;
  }
  m_hFile = fd;
  m_strFileName = CString(pattern);
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    const ssize_t n =
        RetryOnEintr([&] { return ::read(m_hFile, static_cast<char*>(lpBuf) + nDone, nCount - nDone); });
    // A read error names no file, as the program has always reported it.
    if (n < 0) CFileException::ThrowOsError(errno);
    if (n == 0) break;
    nDone += static_cast<UINT>(n);
  }
  return nDone;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    const ssize_t n = RetryOnEintr(
        [&] { return ::write(m_hFile, static_cast<const char*>(lpBuf) + nDone, nCount - nDone); });
    if (n < 0) CFileException::ThrowOsError(errno, m_strFileName);
    if (n == 0) CFileException::ThrowOsError(ENOSPC, m_strFileName);
    nDone += static_cast<UINT>(n);
  }
}

void CFile::SeekToBegin() {
  ASSERT(IsOpen());
  if (::lseek(m_hFile, 0, SEEK_SET) < 0) CFileException::ThrowOsError(errno, m_strFileName);
}

void CFile::Flush() {
  ASSERT(IsOpen());
  if (RetryOnEintr([&] { return ::fsync(m_hFile); }) != 0) CFileException::ThrowOsError(errno, m_strFileName);
}

void CFile::Close() {
  if (!IsOpen()) return;
  // close() is not retried: the descriptor is gone whatever it reports.
  const int rc = ::close(m_hFile);
  const int err = errno;
  m_hFile = -1;
  if (rc != 0 && err != EINTR) CFileException::ThrowOsError(err, m_strFileName);
}

void CFile::Abort() {
  if (m_hTarget >= 0) ::close(m_hTarget);
  m_hTarget = -1;
  m_bInPlace = false;
  if (!IsOpen()) return;
  ::close(m_hFile);
  m_hFile = -1;
}

BOOL CFile::OpenForOutput(LPCTSTR lpszTarget, CFileException* pError) {
  ASSERT(!IsOpen());
  if (std::strcmp(lpszTarget, "-") == 0) {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      SetError(pError, errno, "standard output");
      return FALSE;
    }
    m_hFile = fd;
    m_strFileName = "standard output";
    m_bInPlace = true;
    return TRUE;
  }
  const CString strFullPath = AfxFullPath(lpszTarget);
  struct stat st {};
  if (::stat(lpszTarget, &st) != 0) {
    if (errno != ENOENT) {
      SetError(pError, errno, strFullPath);
      return FALSE;
    }
    return CreateTemporary(lpszTarget, pError);
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    // Written where it is: renaming a file over a device or a pipe would
    // replace the node, not reach what is behind it.
    const int fd = S_ISSOCK(st.st_mode)
                       ? ConnectSocket(lpszTarget)
                       : RetryOnEintr([&] { return ::open(lpszTarget, O_WRONLY | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
      SetError(pError, errno, strFullPath);
      return FALSE;
    }
    m_hFile = fd;
    m_strFileName = strFullPath;
    m_bInPlace = true;
    return TRUE;
  }
  if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
    SetError(pError, S_ISDIR(st.st_mode) ? EISDIR : EACCES, strFullPath);
    return FALSE;
  }
  // The rules of a plain overwrite: the file must open for writing and not be
  // held by another program. A file nobody may write is refused too, even
  // for root, who could open it: the owner made it read-only on purpose.
  const int fd = RetryOnEintr([&] { return ::open(lpszTarget, O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  int err = fd < 0 ? errno : 0;
  if (err == 0 && (st.st_mode & 0222) == 0) err = EACCES;
  if (err == 0 && LockFor(fd, modeWrite) != 0) err = errno;
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    SetError(pError, err, strFullPath);
    return FALSE;
  }
  if (!CreateTemporary(lpszTarget, pError)) {
    ::close(fd);
    return FALSE;
  }
  m_hTarget = fd;
  return TRUE;
}

BOOL CFile::ReadWhole(LPCTSTR lpszFileName, std::string& content, size_t nLimit, bool& bTooLong,
                      CFileException* pError) {
  content.clear();
  bTooLong = false;
  const bool bStdin = std::strcmp(lpszFileName, "-") == 0;
  const CString strName = bStdin ? CString("standard input") : AfxFullPath(lpszFileName);
  int fd = -1;
  if (bStdin) {
    fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    fd = RetryOnEintr([&] { return ::open(lpszFileName, O_RDONLY | O_NOCTTY | O_CLOEXEC); });
  }
  if (fd < 0) {
    SetError(pError, errno, strName);
    return FALSE;
  }
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (S_ISREG(st.st_mode) && LockFor(fd, modeRead) != 0)
    err = errno;
  // Read to the end, never by the size the file reports (sysfs says 0),
  // and no further than the limit (a device may never end).
  char buffer[4096];
  while (err == 0 && content.size() <= nLimit) {
    const size_t want = std::min(sizeof buffer, nLimit + 1 - content.size());
    const ssize_t n = RetryOnEintr([&] { return ::read(fd, buffer, want); });
    if (n < 0) err = errno;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err != 0) {
    content.clear();
    SetError(pError, err, strName);
    return FALSE;
  }
  if (content.size() > nLimit) {
    content.resize(nLimit);
    bTooLong = true;
  }
  return TRUE;
}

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

void CFile::WriteAndReplace(LPCTSTR lpszTarget, const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  const CString strTemp = m_strFileName;
  const bool bInPlace = m_bInPlace;
  try {
    Write(lpBuf, nCount);
    if (bInPlace) {
      Close();
    } else {
      Flush();
      Close();
      Rename(strTemp, AfxResolvePath(lpszTarget));
    }
    Abort();  // lets go of the old file's lock
  } catch (CFileException* e) {
    Abort();
    if (!bInPlace) ::unlink(strTemp);
    e->m_strFileName =
        std::strcmp(lpszTarget, "-") == 0 ? CString("standard output") : AfxFullPath(lpszTarget);
    throw;
  }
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
  if (!resolved) return AfxFullPath(lpszFileIn);
  CString path(resolved);
  std::free(resolved);
  return path;
}
