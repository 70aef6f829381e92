// The file exception's texts and raising, the same on every system; the
// mapping from the system's error codes lives with each system's CFile.
#include <cstdio>

#include "afxfile.h"

namespace {

// The %1 in a text is where GetErrorMessage puts the file name; the text for none has no %1, so no
// name shows there. A cause without a case of its own gets the default text, so the result is
// never null.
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
    default:
      return "An unexpected error occurred while accessing %1.";
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

// With a null or zero-sized buffer this returns FALSE and writes no text, but the help context is
// set to 0 even then.
BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  // An exception raised without a file name still reads as a sentence: fileNotFound gives "an
  // unnamed file was not found."
  const CString text =
      AfxFormatString1(CauseText(m_cause), m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName);
  // A long text is cut to nMaxError - 1 characters and still terminated, and the result is TRUE
  // all the same. The "%s" keeps a percent sign in a file name from being taken as a format.
  std::snprintf(lpszError, nMaxError, "%s", static_cast<LPCTSTR>(text));
  return TRUE;
}

// Thrown by pointer, so a handler must catch CFileException*. The system's code is kept beside the
// cause because several codes share one: on Linux both EACCES and EROFS become accessDenied.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}
