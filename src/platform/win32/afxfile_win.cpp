// The system calls under CFile on Windows: the system's file calls on wide
// names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "afxfile_p.h"
#include "afxwide_win.h"

namespace {

// The descriptor slot holds the handle itself: the system keeps handles to
// 32 significant bits, so they survive the round trip through an int.
HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
int Slot(HANDLE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

LONG LastError() { return static_cast<LONG>(::GetLastError()); }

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

LONG AfxSysOpen(LPCTSTR lpszFileName, UINT nOpenFlags, int& hFile) {
  DWORD dwAccess = GENERIC_READ;
  if ((nOpenFlags & 3) == CFile::modeWrite) dwAccess = GENERIC_WRITE;
  if ((nOpenFlags & 3) == CFile::modeReadWrite) dwAccess = GENERIC_READ | GENERIC_WRITE;
  const DWORD dwDisposition = (nOpenFlags & CFile::modeCreate) ? OPEN_ALWAYS : OPEN_EXISTING;
  // Never inherited by a child process, as on Linux. A folder fails here
  // with ERROR_ACCESS_DENIED, as it should.
  const HANDLE h = ::CreateFileW(WidePath(lpszFileName).c_str(), dwAccess, ShareFor(nOpenFlags), nullptr,
                                 dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  // Cut only once the open is ours, so a file another program holds keeps
  // its contents (the share mode has refused the open by then).
  if ((nOpenFlags & CFile::modeCreate) && !(nOpenFlags & CFile::modeNoTruncate) &&
      ::GetFileType(h) == FILE_TYPE_DISK && !::SetEndOfFile(h)) {
    const LONG lError = LastError();
    ::CloseHandle(h);
    return lError;
  }
  hFile = Slot(h);
  return 0;
}

LONG AfxSysCreateTemporary(const CString& strTarget, std::string& strName, int& hFile) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  LARGE_INTEGER seed{};
  ::QueryPerformanceCounter(&seed);
  unsigned long long state = static_cast<unsigned long long>(seed.QuadPart) ^ ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = AfxTemporaryStem(strTarget.str()) + ".";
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
      return static_cast<LONG>(dwError);
    }
    hFile = Slot(h);
    strName = name;
    return 0;
  }
  return ERROR_FILE_EXISTS;
}

LONG AfxSysOpenStdout(int& hFile) {
  HANDLE h = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetCurrentProcess(), &h,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
    return LastError();
  hFile = Slot(h);
  return 0;
}

LONG AfxSysOpenOutputTarget(LPCTSTR lpszTarget, AfxOutputTarget& kind, int& hFile) {
  const std::wstring name = WidePath(lpszTarget);
  const DWORD dwAttributes = ::GetFileAttributesW(name.c_str());
  // A folder, and a file nobody may write (read-only): the owner made it so
  // on purpose, and an administrator is refused it too.
  if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
      (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return ERROR_ACCESS_DENIED;
  // The rules of a plain overwrite: the file must open for writing and not be
  // held by another program. Readers may stay; the handle lets the rename
  // through.
  const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD dwError = ::GetLastError();
    if (dwError != ERROR_FILE_NOT_FOUND) return static_cast<LONG>(dwError);
    kind = AfxOutputTarget::Absent;
    return 0;
  }
  // A serial port (COM1, \\.\COM3) is most likely the box's: the box would
  // take the bytes for commands.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (::GetFileType(h) == FILE_TYPE_CHAR && ::GetCommState(h, &dcb)) {
    ::CloseHandle(h);
    return kAfxErrOtherTerminal;
  }
  // A device or a pipe is written where it is.
  kind = ::GetFileType(h) != FILE_TYPE_DISK ? AfxOutputTarget::InPlace : AfxOutputTarget::Replaced;
  hFile = Slot(h);
  return 0;
}

LONG AfxSysOpenInput(LPCTSTR lpszFileName, bool bStdin, int& hFile, bool& bOwned) {
  // A plain read shares the file with other readers: only writers exclude.
  const HANDLE h = bStdin ? ::GetStdHandle(STD_INPUT_HANDLE)
                          : ::CreateFileW(WidePath(lpszFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == nullptr) return ERROR_INVALID_HANDLE;
  if (h == INVALID_HANDLE_VALUE) return LastError();
  hFile = Slot(h);
  bOwned = !bStdin;
  return 0;
}

LONG AfxSysRead(int hFile, void* lpBuf, UINT nCount, UINT& nRead) {
  DWORD dwRead = 0;
  if (!::ReadFile(OsHandle(hFile), lpBuf, nCount, &dwRead, nullptr)) {
    // The writer of a pipe has gone: that is the end of the data.
    if (::GetLastError() == ERROR_BROKEN_PIPE)
      dwRead = 0;
    else
      return LastError();
  }
  nRead = dwRead;
  return 0;
}

LONG AfxSysWrite(int hFile, const void* lpBuf, UINT nCount, UINT& nWritten) {
  DWORD dwWritten = 0;
  if (!::WriteFile(OsHandle(hFile), lpBuf, nCount, &dwWritten, nullptr)) return LastError();
  if (dwWritten == 0) return ERROR_DISK_FULL;
  nWritten = dwWritten;
  return 0;
}

LONG AfxSysSeekToBegin(int hFile) {
  LARGE_INTEGER zero{};
  return ::SetFilePointerEx(OsHandle(hFile), zero, nullptr, FILE_BEGIN) ? 0 : LastError();
}

LONG AfxSysFlush(int hFile) { return ::FlushFileBuffers(OsHandle(hFile)) ? 0 : LastError(); }

LONG AfxSysClose(int hFile) { return ::CloseHandle(OsHandle(hFile)) ? 0 : LastError(); }

void AfxSysRemoveQuietly(const CString& strFileName) { ::DeleteFileW(AfxWide(strFileName.str()).c_str()); }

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
