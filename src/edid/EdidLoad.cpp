/*
 * Decides from a file's content whether to import it as raw EDID bytes or hand it to the image's
 * own reader. LoadImageFile reads the start of the file, tries the import, and only if that is
 * refused calls LoadFile, which gets the path and not the content read here. The import finishes
 * its checks before SetImageBytes touches the image.
 */
#include "EdidLoad.h"

#include <algorithm>
#include <cstring>

#include "EdidImport.h"

namespace edid {

namespace {

// Larger than any EDID text; a bigger file is no import.
constexpr UINT kMaxImportSize = 64 * 1024;

// Reads at most `limit` + 1 bytes, so a longer file is seen to be longer.
std::string ReadStart(const std::string& path, UINT limit) {
  CFile file;
  CFileException error;
  // A file that does not open reads as empty, which IsImport refuses, so the path goes on to
  // LoadFile.
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error)) return {};
  std::string content(limit + 1, '\0');
  UINT total = 0;
  try {
    while (total < content.size()) {
      // Read may return fewer bytes than asked for; 0 marks the end of the file.
      const UINT n = file.Read(content.data() + total, static_cast<UINT>(content.size()) - total);
      if (n == 0) break;
      total += n;
    }
    file.Close();
  } catch (CException*) {
    // Abort closes the file without throwing, so the first exception is the one passed on.
    file.Abort();
    throw;
  }
  content.resize(total);
  return content;
}

bool IsImport(const std::string& content, Bytes& bytes) {
  if (content.empty() || content.size() > kMaxImportSize || LooksLikeEdd(content)) return false;
  EdidImage image;
  std::string error;
  if (!ParseEdidContent(content, image, error)) return false;
  if (image.format != EdidFormat::Binary && image.format != EdidFormat::Hex) return false;
  const std::size_t blocks = BlockCount(image.bytes);
  if (image.bytes.size() % kBlockSize != 0 || blocks == 0 || blocks > CEdidData::kMaxBlocks) return false;
  if (!HasHeaderPattern(image.bytes.data())) return false;
  bytes = std::move(image.bytes);
  return true;
}

}  // namespace

void SetImageBytes(CEdidData& image, const Bytes& bytes) {
  const std::size_t size = std::min<std::size_t>(bytes.size(), sizeof image.m_byData);
  // The fill must come first: it covers the whole array, and the copy then overwrites the front.
  std::fill(std::begin(image.m_byData), std::end(image.m_byData), 0xFF);
  std::copy_n(bytes.begin(), size, image.m_byData);
  std::memset(image.m_byHeader, 0, sizeof image.m_byHeader);
  image.ClearLengthOverrides();
  image.m_nVideoLen = 0;
  image.m_nAudioLen = 0;
  // 256 bytes are two blocks, hence one extension.
  image.SetExtensionCount(static_cast<int>(size / kBlockSize) - 1);
  image.m_bValid = 1;
}

bool ImportImageContent(const std::string& content, CEdidData& image) {
  Bytes bytes;
  if (!IsImport(content, bytes)) return false;
  SetImageBytes(image, bytes);
  return true;
}

LoadKind LoadImageFile(const std::string& path, CEdidData& image) {
  const std::string content = ReadStart(path, kMaxImportSize);
  if (ImportImageContent(content, image)) return LoadKind::Imported;
  image.LoadFile(path.c_str());
  return LooksLikeEdd(content) ? LoadKind::Edd : LoadKind::Lenient;
}

}  // namespace edid
