// The one EDID image the program works on, the hexadecimal text codec through
// which every byte is shown and typed, and the .edd reader and writer.
#pragma once

#include "afxbase.h"
#include "afxfile.h"
#include "io/EddFile.h"
#include "model/Image.h"

class CEdidData : public CFile {
 public:
  enum {
    kBlockSize = static_cast<int>(edid::kBlockSize),
    kMaxBlocks = static_cast<int>(edid::Image::kMaxBlocks),
    kHeaderSize = edid::kEddHeaderSize
  };

  CEdidData();
  ~CEdidData() override;

  void ClearLengthOverrides();
  BOOL SetExtensionCount(int n);
  int GetExtensionCount();
  BOOL IsValid();

  // The blocks that count, padding left out: what is checked, sent and
  // compared.
  edid::Image GetImage() const;
  // Puts a whole image in, its block count with it, the store behind it
  // padded; the .edd header's length settings stay.
  void SetImage(const edid::Image& image);

  // The whole store as held, all kMaxBlocks blocks: the image, then what
  // lies behind it (0xFF once padded), as the box's memory holds it.
  edid::Bytes GetStore() const;
  // Puts bytes at the start of the store, at most the store's size; the
  // rest, the block count and the header stay.
  void SetStore(const edid::Bytes& bytes);
  // One byte of the store, as the byte editor shows and types it.
  BYTE GetByte(int nIndex) const;
  void SetByte(int nIndex, BYTE byValue);
  // Sets byte 127 of each block that counts (padding is no block: a
  // checksum there would make it one); returns how many changed.
  int FixChecksums();

  BOOL FormatByte(int nIndex, CString& str);
  BOOL SetByteFromText(int nIndex, const CString& str);
  BYTE GetLowNibble(const CString& str);
  BYTE GetHighNibble(const CString& str);

  // No string end is written.
  int ByteToText(BYTE byValue, char* pBuffer, int nBase);
  int TextToValue(int nLength, const char* pChars, int nBase);
  int StringToValue(int nLength, const CString& str, int nBase);
  int Power(int nExponent, int nBase);

  BOOL LoadFile(CString strPath);
  // An .edd already in memory, read as LoadFile reads a file.
  BOOL LoadBytes(const void* pData, size_t nSize);
  // pError, when given, says why a file that could not be opened was refused.
  BOOL SaveFile(CString strPath, CFileException* pError = nullptr);

  BYTE m_byHeader[kHeaderSize];
  BYTE m_bVideoLenOverride;
  BYTE m_bAudioLenOverride;
  int m_nVideoLen;
  int m_nAudioLen;
  BYTE m_bValid;
  BYTE m_byBlockCount;

 protected:
  CFile m_file;
  CString m_strFilePath;
  char m_szPair[2];

 private:
  template <class ReadFn>
  BOOL LoadFrom(ReadFn read);

  BYTE m_byData[kMaxBlocks * kBlockSize];
};
