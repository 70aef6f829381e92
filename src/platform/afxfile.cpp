#include "afxfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Takes the lock the open mode asks for; -1 with errno when another open holds it.
int LockFor(int fd, UINT nOpenFlags) {
  const UINT share = nOpenFlags & 0x70;
  if (share == CFile::shareDenyNone) return 0;
  const int op = share == CFile::shareDenyWrite ? LOCK_SH : LOCK_EX;
  return RetryOnEintr([&] { return ::flock(fd, op | LOCK_NB); });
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
  if (!IsOpen()) return;
  ::close(m_hFile);
  m_hFile = -1;
}

void CFile::WriteAndReplace(LPCTSTR lpszTarget, const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  const CString strTemp = m_strFileName;
  try {
    Write(lpBuf, nCount);
    Flush();
    Close();
    Rename(strTemp, AfxResolvePath(lpszTarget));
  } catch (CFileException* e) {
    Abort();
    ::unlink(strTemp);
    e->m_strFileName = AfxFullPath(lpszTarget);
    throw;
  }
}

BOOL CFile::IsRegularFile() const {
  struct stat st {};
  return IsOpen() && ::fstat(m_hFile, &st) == 0 && S_ISREG(st.st_mode);
}

BOOL CFile::Identity(LPCTSTR lpszFileName, bool bOutput, unsigned long long& dev, unsigned long long& ino) {
  struct stat st {};
  const bool bStd = lpszFileName && std::string(lpszFileName) == "-";
  if (bStd ? ::fstat(bOutput ? STDOUT_FILENO : STDIN_FILENO, &st) != 0 : ::stat(lpszFileName, &st) != 0)
    return FALSE;
  dev = st.st_dev;
  ino = st.st_ino;
  return TRUE;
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
