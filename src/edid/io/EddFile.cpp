// .edd files go through the image class, so every reader and writer of them
// (the tool, the simulator) works exactly as the program does.
#include <algorithm>
#include <cstring>

#include "io/ImageFile.h"
#include "io/Import.h"

namespace edid {

namespace {

std::string ExceptionText(CException* e) {
  const std::string text(e->GetErrorText());
  e->Delete();
  return text;
}

}  // namespace

bool LoadEddContent(const std::string& content, EdidImage& image, std::string& error) {
  CEdidData data;
  if (!data.LoadBytes(content.data(), content.size())) {
    error = ".edd data ends before its " + std::to_string(data.m_byBlockCount) + " block(s) do";
    return false;
  }
  image.format = EdidFormat::Edd;
  image.bytes.assign(data.m_byData, data.m_byData + data.m_byBlockCount * CEdidData::kBlockSize);
  std::array<std::uint8_t, 16> header;
  std::copy(data.m_byHeader, data.m_byHeader + 16, header.begin());
  image.eddHeader = header;
  return true;
}

bool SaveEddFile(const std::string& path, const EdidImage& image, std::string& error) {
  const std::size_t blocks = BlockCount(image.bytes);
  if (blocks > CEdidData::kMaxBlocks) {
    error = path + ": an .edd file holds at most 4 blocks";
    return false;
  }
  CEdidData data;
  if (image.eddHeader) {
    // The flags and stored lengths are what the writer puts back into
    // header bytes 1 and 2.
    std::copy(image.eddHeader->begin(), image.eddHeader->end(), data.m_byHeader);
    data.m_bVideoLenOverride = data.m_byHeader[1] & 0x01;
    data.m_bAudioLenOverride = (data.m_byHeader[1] >> 1) & 0x01;
    data.m_nVideoLen = data.m_byHeader[2] & 0x0F;
    data.m_nAudioLen = data.m_byHeader[2] >> 4;
  }
  data.SetExtensionCount(static_cast<int>(blocks) - 1);
  std::copy(image.bytes.begin(), image.bytes.end(), data.m_byData);
  try {
    CFileException openError;
    if (!data.SaveFile(path.c_str(), &openError)) {
      error = path + ": cannot write: " + std::string(openError.GetErrorText());
      return false;
    }
  } catch (CException* e) {
    error = ExceptionText(e);
    return false;
  }
  return true;
}

}  // namespace edid
