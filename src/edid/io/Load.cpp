/*
 * Loads a file or content already read into a CEdidData. Content is first tried as raw EDID
 * (CheckRaw), and a match replaces the image whole through SetImageBytes. What is not raw goes to
 * the image's own LoadBytes, which writes as it reads, so LoadImageFile takes an ImageState
 * beforehand and puts it back on failure. Checks that refuse earlier return before the image is
 * touched.
 */
#include "io/Load.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "io/Import.h"

namespace edid {

namespace {

// NotRaw lets the caller try the .edd reader; Refused means the content is raw EDID of a size the
// store cannot take, so no other reader should see it.
enum class RawCheck { NotRaw, Taken, Refused };

// Raw EDID: a binary or hexadecimal text whose bytes start with the header
// pattern. It is never an .edd header, so it never reaches that reader.
RawCheck CheckRaw(const std::string& path, const std::string& content, Image& taken, std::string& error) {
  // Decoding goes to a local, so `taken` changes only on Taken and `error` only on Refused; the
  // decoder's own reason in `why` is dropped for NotRaw.
  ImportResult image;
  std::string why;
  if (content.empty() || LooksLikeEdd(content) || !ParseEdidContent(content, image, why))
    return RawCheck::NotRaw;
  // Other forms the decoder knows, such as base64 or JSON, count as NotRaw here even when they
  // decoded well.
  if (image.format != EdidFormat::Binary && image.format != EdidFormat::Hex &&
      image.format != EdidFormat::EdidDecode)
    return RawCheck::NotRaw;
  // The size test must come first, since the pattern check reads eight bytes.
  if (image.image.Size() < 8 || !HasHeaderPattern(image.image.bytes().data())) return RawCheck::NotRaw;
  // With the pattern found, a bad size is a refusal: 640 bytes make 5 blocks, one more than the
  // store holds.
  if (!image.image.FitsStore(&why)) {
    error = path + ": " + why + " (" + FormatName(image.format) + "); the image is unchanged";
    return RawCheck::Refused;
  }
  taken = std::move(image.image);
  return RawCheck::Taken;
}

// What a load may change of the image, kept to put back.
struct ImageState {
  explicit ImageState(const CEdidData& image)
      : videoOverride(image.m_bVideoLenOverride),
        audioOverride(image.m_bAudioLenOverride),
        videoLen(image.m_nVideoLen),
        audioLen(image.m_nAudioLen),
        valid(image.m_bValid),
        blockCount(image.m_byBlockCount) {
    std::copy(std::begin(image.m_byHeader), std::end(image.m_byHeader), header);
    data = image.GetStore();
  }
  void Restore(CEdidData& image) const {
    // The separate fields are written after SetStore, so the kept values are the ones that stay.
    std::copy(std::begin(header), std::end(header), image.m_byHeader);
    image.SetStore(data);
    image.m_bVideoLenOverride = videoOverride;
    image.m_bAudioLenOverride = audioOverride;
    image.m_nVideoLen = videoLen;
    image.m_nAudioLen = audioLen;
    image.m_bValid = valid;
    image.m_byBlockCount = blockCount;
  }
  BYTE header[CEdidData::kHeaderSize];
  Bytes data;
  BYTE videoOverride, audioOverride;
  int videoLen, audioLen;
  BYTE valid, blockCount;
};

}  // namespace

// Clears what belonged to the previous image, its .edd header, overrides and lengths, before the
// new blocks go in.
void SetImageBytes(CEdidData& data, const Image& image) {
  std::memset(data.m_byHeader, 0, sizeof data.m_byHeader);
  data.ClearLengthOverrides();
  data.m_nVideoLen = 0;
  data.m_nAudioLen = 0;
  data.SetImage(image);
}

bool ImportImageContent(const std::string& content, CEdidData& image) {
  Image taken;
  std::string error;
  // Refused and NotRaw both end as false here, and the reason is dropped, so the empty path never
  // shows.
  if (CheckRaw("", content, taken, error) != RawCheck::Taken) return false;
  SetImageBytes(image, taken);
  return true;
}

LoadKind LoadImageFile(const std::string& path, CEdidData& image, std::string& error) {
  // Cleared first because the return after a failed ReadWhole sets no text of its own.
  error.clear();
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
  // The type is checked before opening. When the status itself fails, the code goes on and leaves
  // the failure to ReadWhole.
  if (!ec && type != std::filesystem::file_type::regular) {
    error = path +
            (type == std::filesystem::file_type::directory ? ": is a directory" : ": not a plain file") +
            "; the image is unchanged";
    return LoadKind::Refused;
  }
  std::string content;
  bool tooLong = false;
  CFileException e;
  if (!CFile::ReadWhole(path.c_str(), content, kMaxInputBytes, tooLong, &e)) return LoadKind::Refused;
  if (tooLong) {
    error = path + ": longer than " + std::to_string(kMaxInputBytes) +
            " bytes; no EDID file is that long; the image is unchanged";
    return LoadKind::Refused;
  }
  Image taken;
  switch (CheckRaw(path, content, taken, error)) {
    case RawCheck::Taken:
      SetImageBytes(image, taken);
      return LoadKind::Imported;
    case RawCheck::Refused:
      return LoadKind::Refused;
    case RawCheck::NotRaw:
      break;
  }
  const bool edd = LooksLikeEdd(content);
  // Tested before content[0]: on an empty string that is the terminating zero, and the file would
  // get the message of the next check instead.
  if (content.empty()) {
    error = path + ": empty file; the image is unchanged";
    return LoadKind::Refused;
  }
  if (!edd && content[0] == 0) {
    error = path + ": no EDID in it (neither .edd nor raw EDID); the image is unchanged";
    return LoadKind::Refused;
  }
  // The reader overwrites as it goes; a file it cannot finish must not leave
  // the image half replaced behind a refusal.
  const ImageState before(image);
  // Must follow the snapshot, or Restore would put back overrides already cleared.
  image.ClearLengthOverrides();
  if (!image.LoadBytes(content.data(), content.size())) {
    // The first byte of an .edd header is its block count: 5 gives the "asks for 5 blocks"
    // message, while 2 with too little data gives "ends before its 2 block(s) do".
    const int blocks = static_cast<unsigned char>(content[0]);
    if (!edd)
      error = path + ": no EDID in it (neither .edd, raw EDID nor its hexadecimal text)";
    else if (blocks > CEdidData::kMaxBlocks)
      error = path + ": .edd header asks for " + std::to_string(blocks) +
              " blocks, more than the image holds (" + std::to_string(CEdidData::kMaxBlocks) + ")";
    else
      error = path + ": .edd data ends before its " + std::to_string(blocks) + " block(s) do";
    error += "; the image is unchanged";
    before.Restore(image);
    return LoadKind::Refused;
  }
  return edd ? LoadKind::Edd : LoadKind::Lenient;
}

}  // namespace edid
