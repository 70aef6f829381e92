// Files with the framework's names, over POSIX descriptors. No Qt here, so the
// image code and its fuzz target build without it.
#pragma once

#include <string>

#include "afxbase.h"

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    otherTerminal  // an output that is a terminal not our own
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

  // The framework's text for the cause, with the file name (or "an unnamed
  // file") in place of %1.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

  static int OsErrorToException(LONG lOsError);
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
  };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // An open file is closed without raising.
  ~CFile() override;

  // FALSE on failure; raises nothing. pError, when given, says why. Every
  // mode but shareDenyNone keeps the file to this open alone (an advisory
  // lock), so a file another program holds fails with sharingViolation.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  // Opens a new file of a unique name beside lpszNear (beside the file it
  // points at, when it is a link), for writing and to this open alone;
  // GetFilePath names it. The first half of replacing a file safely.
  BOOL CreateTemporary(LPCTSTR lpszNear, CFileException* pError = nullptr);
  // The one way a whole file is written. "-" is standard output; a
  // character device, FIFO or socket is opened and written in place, never
  // renamed over; a regular file (also through a link) gets a temporary file
  // beside it with the old file's owner, group and mode, and the old file
  // stays locked until it is replaced. FALSE, with nothing changed, for a file
  // we may not write or that nobody may write, one another program holds, a
  // folder or a block device.
  BOOL OpenForOutput(LPCTSTR lpszTarget, CFileException* pError = nullptr);
  // The second half: writes the bytes. Into a temporary file: pushes them to
  // disk, closes it and renames it over lpszTarget (the file a link points
  // at), so the old file is replaced only once the new one is whole; on
  // failure the temporary file is removed. In place: writes and closes. The
  // raised CFileException names lpszTarget's full path.
  void WriteAndReplace(LPCTSTR lpszTarget, const void* lpBuf, UINT nCount);
  // A whole input, read once as a stream ("-" is standard input), so pipes
  // and FIFOs work; a regular file is read under a shared lock. Stops after
  // nLimit bytes: bTooLong then says there was more. FALSE when it cannot be
  // opened or read (pError says why).
  static BOOL ReadWhole(LPCTSTR lpszFileName, std::string& content, size_t nLimit, bool& bTooLong,
                        CFileException* pError = nullptr);

  // Bytes read; 0 at the end of the file. An operating-system error raises.
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  void SeekToBegin();
  // Pushes the data to the device (fsync).
  virtual void Flush();
  virtual void Close();
  // Closes without raising.
  virtual void Abort();

  BOOL IsOpen() const { return m_hFile >= 0; }
  // FALSE for a device, a pipe or a socket.
  BOOL IsRegularFile() const;
  CString GetFilePath() const { return m_strFileName; }

  // The device and inode behind a name ("-" for standard input or output as
  // bOutput says), and whether it is a plain file; FALSE when there is none.
  static BOOL Identity(LPCTSTR lpszFileName, bool bOutput, unsigned long long& dev, unsigned long long& ino,
                       bool* pbRegular = nullptr);

  static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
  static void Remove(LPCTSTR lpszFileName);

 protected:
  int m_hFile = -1;
  CString m_strFileName;
  // The output's own target while a temporary file stands in for it: held
  // open and locked until the rename.
  int m_hTarget = -1;
  bool m_bInPlace = false;
};

// The absolute form of a path, relative ones taken from the current folder.
CString AfxFullPath(LPCTSTR lpszFileIn);
// The full path with links followed, for a file that exists; else AfxFullPath.
CString AfxResolvePath(LPCTSTR lpszFileIn);
