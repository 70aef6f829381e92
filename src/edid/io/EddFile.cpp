// .edd files go through the image class, so every reader and writer of them
// (the tool, the simulator) works exactly as the program does.
#include "io/EddFile.h"

#include <algorithm>
#include <cstring>

#include "io/ImageFile.h"
#include "io/Import.h"

namespace edid {

// With 03 in byte 1 and 3A in byte 2, both overrides are on, the video length is 10 and the audio
// length 3.
EddLengths ReadEddLengths(const std::uint8_t* header) {
  return {(header[1] & 0x01) != 0, (header[1] & 0x02) != 0, header[2] & 0x0F, header[2] >> 4};
}

void WriteEddLengths(const EddLengths& lengths, std::uint8_t* header) {
  if (lengths.videoOverride) header[1] |= 0x01;
  if (lengths.audioOverride) header[1] |= 0x02;
  // Both lengths must be 0 to 15; a larger video length would spill into the audio nibble.
  header[2] = static_cast<std::uint8_t>(lengths.audioLen * 16 + lengths.videoLen);
}

namespace {

// Takes over the caught exception: the text is copied out before Delete, and e must not be used
// afterwards.
std::string ExceptionText(CException* e) {
  const std::string text(e->GetErrorText());
  e->Delete();
  return text;
}

}  // namespace

bool LoadEddContent(const std::string& content, ImportResult& image, std::string& error) {
  // The cast keeps a first byte of 0x80 or more from turning negative and slipping under the
  // limit. Checking here, before LoadBytes, lets a failure there mean only that the data ran out.
  // Empty content counts as zero blocks and loads as an empty image.
  const int count = content.empty() ? 0 : static_cast<unsigned char>(content[0]);
  if (count > CEdidData::kMaxBlocks) {
    error = ".edd header asks for " + std::to_string(count) + " blocks, more than the image holds (" +
            std::to_string(CEdidData::kMaxBlocks) + ")";
    return false;
  }
  CEdidData data;
  if (!data.LoadBytes(content.data(), content.size())) {
    error = ".edd data ends before its " + std::to_string(data.m_byBlockCount) + " block(s) do";
    return false;
  }
  image.format = EdidFormat::Edd;
  Bytes store = data.GetStore();
  // GetStore returns the whole fixed buffer, so it is cut to the blocks the header counts.
  store.resize(static_cast<std::size_t>(data.m_byBlockCount) * CEdidData::kBlockSize);
  image.image = Image(std::move(store));
  std::array<std::uint8_t, 16> header;
  std::copy(data.m_byHeader, data.m_byHeader + 16, header.begin());
  image.eddHeader = header;
  return true;
}

bool SaveEddFile(const std::string& path, const ImportResult& image, std::string& error) {
  const std::size_t blocks = image.image.Blocks();
  if (blocks > CEdidData::kMaxBlocks) {
    error = path + ": an .edd file holds at most 4 blocks";
    return false;
  }
  CEdidData data;
  if (image.eddHeader) {
    // The flags and stored lengths are what the writer puts back into
    // header bytes 1 and 2.
    std::copy(image.eddHeader->begin(), image.eddHeader->end(), data.m_byHeader);
    // SaveFile rebuilds byte 2 from these members, so without them the stored lengths would be
    // written as zero.
    const EddLengths lengths = ReadEddLengths(data.m_byHeader);
    data.m_bVideoLenOverride = lengths.videoOverride;
    data.m_bAudioLenOverride = lengths.audioOverride;
    data.m_nVideoLen = lengths.videoLen;
    data.m_nAudioLen = lengths.audioLen;
  }
  // Must follow the header copy, because it writes the block count to header byte 0 and the copy
  // would bring the old count back.
  data.SetExtensionCount(static_cast<int>(blocks) - 1);
  data.SetStore(image.image.bytes());
  try {
    // Failure comes in two ways: SaveFile returns false with the reason in openError when the
    // output cannot be opened, and later errors arrive as exceptions.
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
