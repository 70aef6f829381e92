// CFile on Windows: the system's file calls on wide names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "afxfile.h"
#include "afxwide_win.h"

namespace {

// The descriptor slot holds the handle itself: the system keeps handles to
// 32 significant bits, so they survive the round trip through an int.
HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
int Slot(HANDLE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

void SetError(CFileException* pError, DWORD dwOsError, const CString& strFileName) {
  if (!pError) return;
  pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(dwOsError));
  pError->m_lOsError = static_cast<LONG>(dwOsError);
  pError->m_strFileName = strFileName;
}

[[noreturn]] void ThrowLastError(LPCTSTR lpszFileName) {
  CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), lpszFileName);
}

// The share mode that keeps the file to this open as the open mode asks:
// the system's own share modes, where other systems need an advisory lock.
DWORD ShareFor(UINT nOpenFlags) {
  // A plain read shares the file with other readers: only writers exclude.
  if ((nOpenFlags & 0x70) == CFile::shareCompat && (nOpenFlags & 3) == CFile::modeRead)
    return FILE_SHARE_READ;
  switch (nOpenFlags & 0x70) {
    case CFile::shareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case CFile::shareDenyWrite:
      return FILE_SHARE_READ;
    case CFile::shareDenyRead:
      return FILE_SHARE_WRITE;
    default:
      return 0;
  }
}

std::wstring WidePath(LPCTSTR lpszFileName) { return AfxWide(lpszFileName ? lpszFileName : ""); }

}  // namespace

int CFileException::OsErrorToException(LONG lOsError) {
  switch (static_cast<DWORD>(lOsError)) {
    case NO_ERROR:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_UNICODE_TRANSLATION:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
      return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
      return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return hardIO;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return genericException;
  }
}

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strFullPath = AfxFullPath(lpszFileName);
  DWORD dwAccess = GENERIC_READ;
  if ((nOpenFlags & 3) == modeWrite) dwAccess = GENERIC_WRITE;
  if ((nOpenFlags & 3) == modeReadWrite) dwAccess = GENERIC_READ | GENERIC_WRITE;
  const DWORD dwDisposition = (nOpenFlags & modeCreate) ? OPEN_ALWAYS : OPEN_EXISTING;
  // Never inherited by a child process, as on Linux. A folder fails here
  // with ERROR_ACCESS_DENIED, as it should.
  const HANDLE h = ::CreateFileW(WidePath(lpszFileName).c_str(), dwAccess, ShareFor(nOpenFlags), nullptr,
                                 dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetError(pError, ::GetLastError(), strFullPath);
    return FALSE;
  }
  // Cut only once the open is ours, so a file another program holds keeps
  // its contents (the share mode has refused the open by then).
  if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && ::GetFileType(h) == FILE_TYPE_DISK &&
      !::SetEndOfFile(h)) {
    const DWORD dwError = ::GetLastError();
    ::CloseHandle(h);
    SetError(pError, dwError, strFullPath);
    return FALSE;
  }
  m_hFile = Slot(h);
  m_strFileName = strFullPath;
  return TRUE;
}

BOOL CFile::CreateTemporary(LPCTSTR lpszNear, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strTarget = AfxResolvePath(lpszNear);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  LARGE_INTEGER seed{};
  ::QueryPerformanceCounter(&seed);
  unsigned long long state = static_cast<unsigned long long>(seed.QuadPart) ^ ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = strTarget.str() + ".";
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kChars[(state >> 33) % (sizeof kChars - 1)];
    }
    // New and to this open alone; a replaced file's attributes and
    // permissions are carried over by the replacement itself.
    const HANDLE h = ::CreateFileW(AfxWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD dwError = ::GetLastError();
      if (dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS) continue;
      SetError(pError, dwError, strTarget);
      return FALSE;
    }
    m_hFile = Slot(h);
    m_strFileName = CString(name);
    return TRUE;
  }
  SetError(pError, ERROR_FILE_EXISTS, strTarget);
  return FALSE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    DWORD dwRead = 0;
    if (!::ReadFile(OsHandle(m_hFile), static_cast<char*>(lpBuf) + nDone, nCount - nDone, &dwRead, nullptr)) {
      // The writer of a pipe has gone: that is the end of the data.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      // A read error names no file, as the program has always reported it.
      ThrowLastError(nullptr);
    }
    if (dwRead == 0) break;
    nDone += dwRead;
  }
  return nDone;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    DWORD dwWritten = 0;
    if (!::WriteFile(OsHandle(m_hFile), static_cast<const char*>(lpBuf) + nDone, nCount - nDone, &dwWritten,
                     nullptr))
      ThrowLastError(m_strFileName);
    if (dwWritten == 0) CFileException::ThrowOsError(ERROR_DISK_FULL, m_strFileName);
    nDone += dwWritten;
  }
}

void CFile::SeekToBegin() {
  ASSERT(IsOpen());
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(OsHandle(m_hFile), zero, nullptr, FILE_BEGIN)) ThrowLastError(m_strFileName);
}

void CFile::Flush() {
  ASSERT(IsOpen());
  if (!::FlushFileBuffers(OsHandle(m_hFile))) ThrowLastError(m_strFileName);
}

void CFile::Close() {
  if (!IsOpen()) return;
  // The handle is gone whatever the call reports.
  const BOOL bClosed = ::CloseHandle(OsHandle(m_hFile));
  const DWORD dwError = ::GetLastError();
  m_hFile = -1;
  if (!bClosed) CFileException::ThrowOsError(static_cast<LONG>(dwError), m_strFileName);
}

void CFile::Abort() {
  if (m_hTarget >= 0) ::CloseHandle(OsHandle(m_hTarget));
  m_hTarget = -1;
  m_bInPlace = false;
  if (!IsOpen()) return;
  ::CloseHandle(OsHandle(m_hFile));
  m_hFile = -1;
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
    Abort();  // lets go of the old file
  } catch (CFileException* e) {
    Abort();
    if (!bInPlace) ::DeleteFileW(AfxWide(strTemp.str()).c_str());
    e->m_strFileName =
        std::strcmp(lpszTarget, "-") == 0 ? CString("standard output") : AfxFullPath(lpszTarget);
    throw;
  }
}

BOOL CFile::OpenForOutput(LPCTSTR lpszTarget, CFileException* pError) {
  ASSERT(!IsOpen());
  if (std::strcmp(lpszTarget, "-") == 0) {
    HANDLE h = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetCurrentProcess(),
                           &h, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      SetError(pError, ::GetLastError(), "standard output");
      return FALSE;
    }
    m_hFile = Slot(h);
    m_strFileName = "standard output";
    m_bInPlace = true;
    return TRUE;
  }
  const CString strFullPath = AfxFullPath(lpszTarget);
  const std::wstring name = WidePath(lpszTarget);
  const DWORD dwAttributes = ::GetFileAttributesW(name.c_str());
  // A folder, and a file nobody may write (read-only): the owner made it so
  // on purpose, and an administrator is refused it too.
  if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
      (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetError(pError, ERROR_ACCESS_DENIED, strFullPath);
    return FALSE;
  }
  // The rules of a plain overwrite: the file must open for writing and not be
  // held by another program. Readers may stay; the handle lets the rename
  // through.
  const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD dwError = ::GetLastError();
    if (dwError == ERROR_FILE_NOT_FOUND) return CreateTemporary(lpszTarget, pError);
    SetError(pError, dwError, strFullPath);
    return FALSE;
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    // A device or a pipe is written where it is.
    m_hFile = Slot(h);
    m_strFileName = strFullPath;
    m_bInPlace = true;
    return TRUE;
  }
  if (!CreateTemporary(lpszTarget, pError)) {
    ::CloseHandle(h);
    return FALSE;
  }
  m_hTarget = Slot(h);
  return TRUE;
}

BOOL CFile::ReadWhole(LPCTSTR lpszFileName, std::string& content, size_t nLimit, bool& bTooLong,
                      CFileException* pError) {
  content.clear();
  bTooLong = false;
  const bool bStdin = std::strcmp(lpszFileName, "-") == 0;
  const CString strName = bStdin ? CString("standard input") : AfxFullPath(lpszFileName);
  // A plain read shares the file with other readers: only writers exclude.
  const HANDLE h = bStdin ? ::GetStdHandle(STD_INPUT_HANDLE)
                          : ::CreateFileW(WidePath(lpszFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    SetError(pError, h == nullptr ? ERROR_INVALID_HANDLE : ::GetLastError(), strName);
    return FALSE;
  }
  // Read to the end, never by the size the file reports, and no further
  // than the limit (a device may never end).
  DWORD dwError = 0;
  char buffer[4096];
  while (content.size() <= nLimit) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, nLimit + 1 - content.size()));
    DWORD dwRead = 0;
    if (!::ReadFile(h, buffer, want, &dwRead, nullptr)) {
      // The writer of a pipe has gone: that is the end of the data.
      if (::GetLastError() != ERROR_BROKEN_PIPE) dwError = ::GetLastError();
      break;
    }
    if (dwRead == 0) break;
    content.append(buffer, dwRead);
  }
  if (!bStdin) ::CloseHandle(h);
  if (dwError != 0) {
    content.clear();
    SetError(pError, dwError, strName);
    return FALSE;
  }
  if (content.size() > nLimit) {
    content.resize(nLimit);
    bTooLong = true;
  }
  return TRUE;
}

BOOL CFile::IsRegularFile() const { return IsOpen() && ::GetFileType(OsHandle(m_hFile)) == FILE_TYPE_DISK; }

BOOL CFile::Identity(LPCTSTR lpszFileName, bool bOutput, unsigned long long& dev, unsigned long long& ino,
                     bool* pbRegular) {
  // The C runtime's stat gives every file the number 0; the system's file
  // index is the real one.
  const bool bStd = std::strcmp(lpszFileName, "-") == 0;
  HANDLE h = bStd ? ::GetStdHandle(bOutput ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE)
                  : ::CreateFileW(WidePath(lpszFileName).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return FALSE;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL bOk = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info);
  if (!bStd) ::CloseHandle(h);
  if (!bOk) return FALSE;
  dev = info.dwVolumeSerialNumber;
  ino = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (pbRegular) *pbRegular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  const std::wstring from = WidePath(lpszOldName), to = WidePath(lpszNewName);
  // ReplaceFile keeps the replaced file's attributes and permissions, as a
  // rename over it does elsewhere; a new target is a plain move. Both reach
  // the disk before they return.
  if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return;
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) ThrowLastError(lpszOldName);
  }
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ThrowLastError(lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
  if (!::DeleteFileW(WidePath(lpszFileName).c_str())) ThrowLastError(lpszFileName);
}

CString AfxFullPath(LPCTSTR lpszFileIn) {
  const std::wstring path = WidePath(lpszFileIn);
  if (path.empty()) return CString();
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return CString(lpszFileIn);
  std::wstring full(n, L'\0');
  const DWORD len = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (len == 0 || len >= n) return CString(lpszFileIn);
  full.resize(len);
  return CString(AfxUtf8(full));
}

CString AfxResolvePath(LPCTSTR lpszFileIn) {
  const std::wstring path = WidePath(lpszFileIn);
  // Zero access: enough to ask where a link leads, and it disturbs no one.
  const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return AfxFullPath(lpszFileIn);
  std::wstring final(MAX_PATH, L'\0');
  DWORD len =
      ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  if (len >= final.size()) {
    final.resize(len);
    len =
        ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(h);
  if (len == 0 || len >= final.size()) return AfxFullPath(lpszFileIn);
  final.resize(len);
  // The plain drive form for "\\?\C:\..."; other forms (network shares) stay.
  if (final.rfind(L"\\\\?\\", 0) == 0 && final.size() > 6 && final[5] == L':') final.erase(0, 4);
  return CString(AfxUtf8(final));
}
