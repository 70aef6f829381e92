// CFile and its exception as every system has them: the texts, the raising,
// and the logic of opening, replacing and reading whole files. The system
// calls beneath (afxfile_p.h) and the mapping of the system's error codes
// live with each system.
#include "afxfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "afxfile_p.h"

namespace {

const char* CauseText(int cause) {
  switch (cause) {
    case CFileException::none:
      return "No error occurred.";
    case CFileException::fileNotFound:
      return "%1 was not found.";
    case CFileException::badPath:
      return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles:
      return "%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied:
      return "Access to %1 was denied.";
    case CFileException::invalidFile:
      return "An invalid file handle was associated with %1.";
    case CFileException::removeCurrentDir:
      return "%1 could not be removed because it is the current directory.";
    case CFileException::directoryFull:
      return "%1 could not be created because the directory is full.";
    case CFileException::badSeek:
      return "Seek failed on %1";
    case CFileException::hardIO:
      return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation:
      return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation:
      return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull:
      return "Disk full while accessing %1.";
    case CFileException::endOfFile:
      return "An attempt was made to access %1 past its end.";
    case CFileException::otherTerminal:
      return "%1 is a terminal, perhaps the box's serial port: nothing is written to it (only write and "
             "monitor speak to the box).";
    default:
      return "An unexpected error occurred while accessing %1.";
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

// Returns FALSE only when there is no buffer to fill. A text too long for the buffer is cut to
// nMaxError - 1 bytes, still terminated, and counts as success.
BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  const CString text =
      AfxFormatString1(CauseText(m_cause), m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName);
  std::snprintf(lpszError, nMaxError, "%s", static_cast<LPCTSTR>(text));
  return TRUE;
}

// The cause is derived from the same code that is stored, so the two agree. The exception is on
// the heap and belongs to whoever catches it.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// ---------------------------------------------------------------- CFile
// What every system shares; the calls beneath are in afxfile_p.h.
namespace {

void SetError(CFileException* pError, LONG lOsError, const CString& strFileName) {
  if (!pError) return;
  pError->m_cause = lOsError == kAfxErrOtherTerminal ? static_cast<int>(CFileException::otherTerminal)
                                                     : CFileException::OsErrorToException(lOsError);
  pError->m_lOsError = lOsError;
  pError->m_strFileName = strFileName;
}

// The folder a file is in, as its name gives it.
CString FolderOf(const CString& strFile) {
  const std::string path = strFile.str();
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return CString(".");
  return CString(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

}  // namespace

std::string AfxTemporaryStem(const std::string& strTarget) {
  // 255 is the longest name both systems take (bytes here, UTF-16 units on
  // Windows, never more than the bytes).
  constexpr std::size_t kNameMax = 255, kAdded = 7;
  const std::size_t slash = strTarget.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t end = strTarget.size();
  if (end - start + kAdded <= kNameMax) return strTarget;
  end = start + kNameMax - kAdded;
  while (end > start && (static_cast<unsigned char>(strTarget[end]) & 0xC0) == 0x80) --end;
  return strTarget.substr(0, end);
}

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strFullPath = AfxFullPath(lpszFileName);
  // The handle stays in a local until the call succeeds, so a failed open leaves this object's
  // members as they were.
  int hFile = -1;
  if (const LONG lError = AfxSysOpen(lpszFileName, nOpenFlags, hFile)) {
    SetError(pError, lError, strFullPath);
    return FALSE;
  }
  m_hFile = hFile;
  m_strFileName = strFullPath;
  return TRUE;
}

BOOL CFile::CreateTemporary(LPCTSTR lpszNear, CFileException* pError) {
  ASSERT(!IsOpen());
  const CString strTarget = AfxResolvePath(lpszNear);
  std::string strName;
  int hFile = -1;
  if (const LONG lError = AfxSysCreateTemporary(strTarget, strName, hFile)) {
    // The new file goes into the folder: it is the folder that refused.
    SetError(pError, lError, FolderOf(strTarget));
    return FALSE;
  }
  m_hFile = hFile;
  m_strFileName = CString(strName);
  return TRUE;
}

// Leaves the object ready for WriteAndReplace in one of two states: m_bInPlace set and m_hFile on
// the target itself, or m_hFile on a temporary file, with m_hTarget holding the old file if there
// was one.
BOOL CFile::OpenForOutput(LPCTSTR lpszTarget, CFileException* pError) {
  ASSERT(!IsOpen());
  int hFile = -1;
  if (std::strcmp(lpszTarget, "-") == 0) {
    if (const LONG lError = AfxSysOpenStdout(hFile)) {
      SetError(pError, lError, "standard output");
      return FALSE;
    }
    m_hFile = hFile;
    m_strFileName = "standard output";
    m_bInPlace = true;
    return TRUE;
  }
  const CString strFullPath = AfxFullPath(lpszTarget);
  AfxOutputTarget kind = AfxOutputTarget::Absent;
  if (const LONG lError = AfxSysOpenOutputTarget(lpszTarget, kind, hFile)) {
    SetError(pError, lError, strFullPath);
    return FALSE;
  }
  switch (kind) {
    case AfxOutputTarget::Absent:
      return CreateTemporary(lpszTarget, pError);
    case AfxOutputTarget::InPlace:
      m_hFile = hFile;
      m_strFileName = strFullPath;
      m_bInPlace = true;
      return TRUE;
    case AfxOutputTarget::Replaced:
      if (!CreateTemporary(lpszTarget, pError)) {
        // The old file's handle is still only in a local here, so Abort could not release it.
        AfxSysClose(hFile);
        return FALSE;
      }
      m_hTarget = hFile;
      return TRUE;
  }
  return FALSE;
}

// Needs a successful OpenForOutput with the same target. Whether it succeeds or raises a
// CFileException, the object ends up closed, with its target handle released and m_bInPlace reset.
void CFile::WriteAndReplace(LPCTSTR lpszTarget, const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  const CString strTemp = m_strFileName;
  // Saved now because Abort clears m_bInPlace before the catch block asks whether there is a
  // temporary file to remove.
  const bool bInPlace = m_bInPlace;
  try {
    Write(lpBuf, nCount);
    if (bInPlace) {
      Close();
    } else {
      // The order matters: the data must be on the device and the close must have succeeded before
      // the rename, or a failure could leave an incomplete file under the target's name.
      Flush();
      Close();
      Rename(strTemp, AfxResolvePath(lpszTarget));
    }
    Abort();  // lets go of the old file's lock
  } catch (CFileException* e) {
    Abort();
    if (!bInPlace) AfxSysRemoveQuietly(strTemp);
    // Write, Flush and Close name the temporary file in their exceptions, which would mean nothing
    // to the user. The bare throw then passes on the same object, still owned by the final
    // catcher.
    e->m_strFileName =
        std::strcmp(lpszTarget, "-") == 0 ? CString("standard output") : AfxFullPath(lpszTarget);
    throw;
  }
}

BOOL CFile::ReadWhole(LPCTSTR lpszFileName, std::string& content, size_t nLimit, bool& bTooLong,
                      CFileException* pError) {
  content.clear();
  bTooLong = false;
  const bool bStdin = std::strcmp(lpszFileName, "-") == 0;
  const CString strName = bStdin ? CString("standard input") : AfxFullPath(lpszFileName);
  int hFile = -1;
  bool bOwned = false;
  LONG lError = AfxSysOpenInput(lpszFileName, bStdin, hFile, bOwned);
  if (lError != 0) {
    SetError(pError, lError, strName);
    return FALSE;
  }
  // Read to the end, never by the size the file reports (sysfs says 0),
  // and no further than the limit (a device may never end).
  char buffer[4096];
  while (content.size() <= nLimit) {
    // Asks for one byte beyond the limit to tell a full input from a longer one. With a limit of
    // 5000 the requests are at most 4096 and then 905 bytes; reaching 5001 proves there was more,
    // and the extra byte is cut off below.
    const UINT want = static_cast<UINT>(std::min(sizeof buffer, nLimit + 1 - content.size()));
    UINT nRead = 0;
    lError = AfxSysRead(hFile, buffer, want, nRead);
    if (lError != 0 || nRead == 0) break;
    content.append(buffer, nRead);
  }
  // Comes before the error check so that both outcomes release the handle, but only when the open
  // call reported it as ours to close.
  if (bOwned) AfxSysClose(hFile);
  if (lError != 0) {
    // Bytes read before the error are dropped, so a caller never gets a partial input together
    // with FALSE.
    content.clear();
    SetError(pError, lError, strName);
    return FALSE;
  }
  if (content.size() > nLimit) {
    content.resize(nLimit);
    bTooLong = true;
  }
  return TRUE;
}

// Repeats short reads, as a pipe may deliver them, so a result below nCount means the end was
// reached. If an error follows some successful reads, it raises and their count is lost.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    UINT nRead = 0;
    // A read error names no file, as the program has always reported it.
    if (const LONG lError = AfxSysRead(m_hFile, static_cast<char*>(lpBuf) + nDone, nCount - nDone, nRead))
      CFileException::ThrowOsError(lError);
    if (nRead == 0) break;
    nDone += nRead;
  }
  return nDone;
}

// A system write may take only part of the data, so the loop carries on from nDone until all of it
// is written. On an exception, part may already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount) {
  ASSERT(IsOpen());
  UINT nDone = 0;
  while (nDone < nCount) {
    UINT nWritten = 0;
    if (const LONG lError =
            AfxSysWrite(m_hFile, static_cast<const char*>(lpBuf) + nDone, nCount - nDone, nWritten))
      CFileException::ThrowOsError(lError, m_strFileName);
    nDone += nWritten;
  }
}

void CFile::SeekToBegin() {
  ASSERT(IsOpen());
  if (const LONG lError = AfxSysSeekToBegin(m_hFile)) CFileException::ThrowOsError(lError, m_strFileName);
}

void CFile::Flush() {
  ASSERT(IsOpen());
  if (const LONG lError = AfxSysFlush(m_hFile)) CFileException::ThrowOsError(lError, m_strFileName);
}

void CFile::Close() {
  if (!IsOpen()) return;
  const LONG lError = AfxSysClose(m_hFile);
  // Cleared before the error is raised, so that a later Abort, such as the destructor's, does not
  // close the same handle again. m_hTarget and m_bInPlace are left for Abort to reset.
  m_hFile = -1;
  if (lError != 0) CFileException::ThrowOsError(lError, m_strFileName);
}

// Can be called in any state and more than once, since each handle is set to -1 after closing. The
// target is released even when m_hFile is already closed, which WriteAndReplace relies on after
// its rename.
void CFile::Abort() {
  if (m_hTarget >= 0) AfxSysClose(m_hTarget);
  m_hTarget = -1;
  m_bInPlace = false;
  if (!IsOpen()) return;
  AfxSysClose(m_hFile);
  m_hFile = -1;
}
