// The system calls under CFile, one set per system. Handles live in CFile's
// int slot; each call returns 0 or the system's error code, which
// CFileException::OsErrorToException understands.
#pragma once

#include <string>

#include "afxfile.h"

// Opens a file as CFile::Open's flags ask, locked to this open as the share
// mode says and cut once it is ours.
LONG AfxSysOpen(LPCTSTR lpszFileName, UINT nOpenFlags, int& hFile);
// A new file of a unique name beside strTarget, for writing and to this open
// alone, with the permissions a replacement of strTarget should have. Its
// name is AfxTemporaryStem(strTarget) and seven characters more.
LONG AfxSysCreateTemporary(const CString& strTarget, std::string& strName, int& hFile);
// strTarget, its last name shortened (at a character's start) so that seven
// more characters still make a name the system takes.
std::string AfxTemporaryStem(const std::string& strTarget);

// What writing a whole file to a target meets: nothing yet, a device or pipe
// written where it is, or a plain file held open until the rename.
enum class AfxOutputTarget { Absent, InPlace, Replaced };
// The target is a terminal other than the one the program runs on (a
// serial port, most likely): refused, as CFileException::otherTerminal.
constexpr LONG kAfxErrOtherTerminal = -2;
// Standard output as a handle of its own.
LONG AfxSysOpenStdout(int& hFile);
LONG AfxSysOpenOutputTarget(LPCTSTR lpszTarget, AfxOutputTarget& kind, int& hFile);
// A whole input, standard input when bStdin; bOwned says whether the handle
// is ours to close.
LONG AfxSysOpenInput(LPCTSTR lpszFileName, bool bStdin, int& hFile, bool& bOwned);

// One read: nRead is 0 at the end of the data.
LONG AfxSysRead(int hFile, void* lpBuf, UINT nCount, UINT& nRead);
// One write: some bytes or an error (a device that takes none is full).
LONG AfxSysWrite(int hFile, const void* lpBuf, UINT nCount, UINT& nWritten);
LONG AfxSysSeekToBegin(int hFile);
// Pushes the data to the device.
LONG AfxSysFlush(int hFile);
// The handle is gone whatever this returns.
LONG AfxSysClose(int hFile);
// Removes a file that failed half-way, raising nothing.
void AfxSysRemoveQuietly(const CString& strFileName);
