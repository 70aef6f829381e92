#include "io/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/EddFile.h"
#include "model/Frame.h"

namespace {

using edid::HexDigitValue;

// A non-digit adds nothing but keeps its place.
BYTE NibbleOf(char ch) { return static_cast<BYTE>(std::max(HexDigitValue(ch), 0)); }

}  // namespace

CEdidData::CEdidData()
    : m_byHeader{},
      m_bVideoLenOverride(0),
      m_bAudioLenOverride(0),
      m_nVideoLen(0),
      m_nAudioLen(0),
      m_bValid(0),
      m_byBlockCount(0),
      m_szPair{},
      m_byData{} {}

CEdidData::~CEdidData() = default;

void CEdidData::ClearLengthOverrides() {
  m_bVideoLenOverride = 0;
  m_bAudioLenOverride = 0;
}

BOOL CEdidData::SetExtensionCount(int n) {
  m_byBlockCount = static_cast<BYTE>(n + 1);
  m_byHeader[0] = m_byBlockCount;
  return TRUE;
}

int CEdidData::GetExtensionCount() { return m_byBlockCount - 1; }

BOOL CEdidData::IsValid() { return m_bValid; }

edid::Image CEdidData::GetImage() const { return edid::Image::FromStore(m_byData, m_byBlockCount); }

void CEdidData::SetImage(const edid::Image& image) {
  image.ToStore(m_byData);
  SetExtensionCount(static_cast<int>(image.Blocks()) - 1);
  m_bValid = 1;
}

edid::Bytes CEdidData::GetStore() const { return edid::Bytes(std::begin(m_byData), std::end(m_byData)); }

void CEdidData::SetStore(const edid::Bytes& bytes) {
  std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof m_byData), m_byData);
}

BYTE CEdidData::GetByte(int nIndex) const {
  ASSERT(nIndex >= 0 && nIndex < kMaxBlocks * kBlockSize);
  return m_byData[nIndex];
}

void CEdidData::SetByte(int nIndex, BYTE byValue) {
  ASSERT(nIndex >= 0 && nIndex < kMaxBlocks * kBlockSize);
  m_byData[nIndex] = byValue;
}

int CEdidData::FixChecksums() { return edid::FixChecksums(m_byData, GetImage().Blocks()); }

BOOL CEdidData::FormatByte(int nIndex, CString& str) {
  ASSERT(nIndex >= 0 && nIndex < kMaxBlocks * kBlockSize);
  char szText[2];
  ByteToText(m_byData[nIndex], szText, 16);
  str.Format("%c%c", szText[0], szText[1]);
  return TRUE;
}

BOOL CEdidData::SetByteFromText(int nIndex, const CString& str) {
  ASSERT(nIndex >= 0 && nIndex < kMaxBlocks * kBlockSize);
  switch (str.GetLength()) {
    case 0:
      m_byData[nIndex] = 0;
      break;
    case 1:
      m_byData[nIndex] = NibbleOf(str[0]);
      break;
    case 2:
      m_byData[nIndex] = static_cast<BYTE>(TextToValue(2, str, 16));
      break;
    default:
      break;  // too long to be a byte: keep the old one
  }
  return TRUE;
}

BYTE CEdidData::GetLowNibble(const CString& str) {
  switch (str.GetLength()) {
    case 0:
      return 0;
    case 1:
      return NibbleOf(str[0]);
    default:
      return NibbleOf(str[1]);
  }
}

BYTE CEdidData::GetHighNibble(const CString& str) { return str.GetLength() < 2 ? 0 : NibbleOf(str[0]); }

int CEdidData::ByteToText(BYTE byValue, char* pBuffer, int nBase) {
  if (nBase == 16) {
    pBuffer[0] = edid::HexDigit(byValue / 16);
    pBuffer[1] = edid::HexDigit(byValue % 16);
    return 0;
  }
  if (nBase == 10) {
    int n = 0;
    if (byValue >= 100) pBuffer[n++] = static_cast<char>('0' + byValue / 100);
    if (byValue >= 10) pBuffer[n++] = static_cast<char>('0' + byValue / 10 % 10);
    pBuffer[n++] = static_cast<char>('0' + byValue % 10);
    return n;
  }
  return 0;
}

int CEdidData::TextToValue(int nLength, const char* pChars, int nBase) {
  // Unsigned so that an absurd length wraps instead of overflowing.
  unsigned int nValue = 0;
  for (int j = 0; j < nLength; ++j) {
    const unsigned int nWeight = static_cast<unsigned int>(Power(nLength - 1 - j, nBase));
    if (nBase == 16)
      nValue += NibbleOf(pChars[j]) * nWeight;
    else if (nBase == 10)
      nValue += static_cast<unsigned int>(pChars[j] - '0') * nWeight;
    else
      return 0;
  }
  return static_cast<int>(nValue);
}

int CEdidData::StringToValue(int nLength, const CString& str, int nBase) {
  // Positions past the string's end count as non-digits.
  const char szChars[2] = {str.GetLength() > 0 ? str[0] : '\0', str.GetLength() > 1 ? str[1] : '\0'};
  return TextToValue(std::clamp(nLength, 0, 2), szChars, nBase);
}

int CEdidData::Power(int nExponent, int nBase) {
  unsigned int nResult = 1;
  if (nBase == 1) return 1;
  for (int i = 0; i < nExponent; ++i) nResult *= static_cast<unsigned int>(nBase);
  return static_cast<int>(nResult);
}

BOOL CEdidData::LoadFile(CString strPath) {
  m_strFilePath = strPath;
  if (!m_file.Open(m_strFilePath, CFile::modeRead)) {
    m_bValid = 0;
    return FALSE;
  }
  try {
    m_file.SeekToBegin();
    const BOOL bLoaded = LoadFrom([this](void* pBuf, UINT nCount) { return m_file.Read(pBuf, nCount); });
    m_file.Close();
    return bLoaded;
  } catch (CException*) {
    m_file.Abort();
    throw;
  }
}

BOOL CEdidData::LoadBytes(const void* pData, size_t nSize) {
  const char* pNext = static_cast<const char*>(pData);
  const char* const pEnd = pNext + nSize;
  return LoadFrom([&](void* pBuf, UINT nCount) {
    const UINT n = static_cast<UINT>(std::min<size_t>(nCount, static_cast<size_t>(pEnd - pNext)));
    std::memcpy(pBuf, pNext, n);
    pNext += n;
    return n;
  });
}

template <class ReadFn>
BOOL CEdidData::LoadFrom(ReadFn read) {
  int i = 0;
  // A short file replaces only the header bytes it holds.
  BYTE byHeader[kHeaderSize];
  std::memcpy(byHeader, m_byHeader, sizeof byHeader);
  read(byHeader, sizeof byHeader);
  if (byHeader[0] > kMaxBlocks) {
    // More blocks than the image holds: refuse the file and keep the image.
    m_bValid = 0;
    return FALSE;
  }
  std::memcpy(m_byHeader, byHeader, sizeof byHeader);
  m_byBlockCount = m_byHeader[0];
  // A flag the file lacks leaves the one already held.
  const edid::EddLengths lengths = edid::ReadEddLengths(m_byHeader);
  if (lengths.videoOverride) m_bVideoLenOverride = 1;
  if (lengths.audioOverride) m_bAudioLenOverride = 1;
  m_nVideoLen = lengths.videoLen;
  m_nAudioLen = lengths.audioLen;

  const int nBytes = m_byBlockCount * kBlockSize;
  while (i < nBytes) {
    if (read(&m_szPair[0], 1) == 0) break;
    if (HexDigitValue(m_szPair[0]) < 0) continue;
    // The second character of a pair is taken whatever it is.
    if (read(&m_szPair[1], 1) == 0) break;
    m_byData[i++] = static_cast<BYTE>(TextToValue(2, m_szPair, 16));
  }
  edid::PadStore(m_byData, m_byBlockCount);
  m_bValid = i == nBytes ? 1 : 0;
  return m_bValid;
}

BOOL CEdidData::SaveFile(CString strPath, CFileException* pError) {
  m_strFilePath = strPath;
  // The one output path: a plain file is replaced only once the new one is
  // safely on disk; a device or pipe is written in place; a file another
  // program holds, or one we may not write, is refused.
  if (!m_file.OpenForOutput(m_strFilePath, pError)) {
    m_bValid = 0;
    return FALSE;
  }

  edid::WriteEddLengths({m_bVideoLenOverride == 1, m_bAudioLenOverride == 1, m_nVideoLen, m_nAudioLen},
                        m_byHeader);

  // The block count never reaches past the buffer; the callers keep it there.
  ASSERT(m_byBlockCount <= kMaxBlocks);
  const int nBytes = std::min<int>(m_byBlockCount, kMaxBlocks) * kBlockSize;
  std::string text(reinterpret_cast<const char*>(m_byHeader), kHeaderSize);
  text += "\r\n";
  for (int i = 0; i < nBytes; ++i) {
    char szPair[2];
    ByteToText(m_byData[i], szPair, 16);
    text.append(szPair, 2);
    if (i % 8 == 7) text += "\r\n";
  }
  // Through a link, the file it points at is replaced and the link stays.
  m_file.WriteAndReplace(m_strFilePath, text.data(), static_cast<UINT>(text.size()));
  m_bValid = 1;
  return TRUE;
}
