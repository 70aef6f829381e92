/*
 * Writes edits into a raw EDID image. Identity numbers go to fixed bytes of the base block, texts
 * and the preferred timing go to its four 18-byte descriptors, and audio goes through a CEA-861
 * layout that is read, changed and written back. The setters return false with the reason in
 * `error` and leave checksums alone. ApplyEdits ties them together: it drops extensions first,
 * runs the requested setters on a copy until one fails, then fixes the checksums and hands the
 * copy over only when all succeeded.
 */
#include "EdidEdit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "EdidCea.h"

namespace edid {

namespace {

// Four descriptors of 18 bytes from byte 54 end at byte 125, just before the extension count (126)
// and the checksum (127).
constexpr int kFirstDescriptor = 54, kDescriptorSize = 18, kDescriptors = 4;
constexpr std::uint8_t kTagSerialText = 0xFF, kTagName = 0xFC, kTagDummy = 0x10;
constexpr std::uint8_t kBasicAudio = 0x40;  // CEA byte 3
constexpr int kAudioBlockTag = 1, kVideoBlockTag = 2, kSpeakerBlockTag = 4, kExtendedTag = 7;
// Two-channel LPCM at 32, 44.1 and 48 kHz, 16, 20 and 24 bits: the basic
// audio every sink with audio must take.
const std::vector<std::uint8_t> kBasicAudioBlock = {0x23, 0x09, 0x07, 0x07};

// Slots count from 0 here, while messages count descriptors from 1. Nothing checks the range, and
// the pointer goes stale once the image is resized.
std::uint8_t* Slot(Bytes& image, int slot) {
  return image.data() + kFirstDescriptor + kDescriptorSize * slot;
}

// A detailed timing starts with its pixel clock, which cannot be zero, so two zero bytes mark a
// display descriptor.
bool IsDisplayDescriptor(const std::uint8_t* d) { return d[0] == 0 && d[1] == 0; }

// A slot that carries nothing: a dummy descriptor or eighteen zeros.
bool IsFree(const std::uint8_t* d) {
  // This test has to come first: in a detailed timing byte 3 is part of the horizontal blanking
  // and may well be 0x10.
  return IsDisplayDescriptor(d) &&
         (d[3] == kTagDummy || std::all_of(d, d + kDescriptorSize, [](auto b) { return b == 0; }));
}

void WriteDummy(std::uint8_t* d) {
  std::fill(d, d + kDescriptorSize, 0);
  d[3] = kTagDummy;
}

// Text ends with a line feed when shorter than the field and is padded with
// spaces.
void WriteText(std::uint8_t* d, std::uint8_t tag, const std::string& text) {
  // Clearing first also zeroes bytes 0 to 2 and 4, without which the slot would not read as a
  // display descriptor. The text starts at byte 5, and its length must have been checked by the
  // caller.
  std::fill(d, d + kDescriptorSize, 0);
  d[3] = tag;
  std::size_t i = 0;
  for (; i < text.size(); ++i) d[5 + i] = static_cast<std::uint8_t>(text[i]);
  // A text that fills the field exactly gets no line feed. "ABC" takes bytes 5 to 7, the line feed
  // byte 8, and spaces the rest.
  if (i < kDescriptorTextMax) d[5 + i++] = 0x0A;
  for (; i < kDescriptorTextMax; ++i) d[5 + i] = 0x20;
}

// Slots 2 to 4: the first belongs to the preferred timing.
int FindFreeSlot(Bytes& image) {
  for (int slot = 1; slot < kDescriptors; ++slot)
    if (IsFree(Slot(image, slot))) return slot;
  return -1;
}

// Rewrites the descriptor that already has this tag, or takes a free slot for it. An empty text
// turns the existing descriptor into a dummy. Every refusal comes before the first write, so a
// failure leaves the image as it was.
bool SetTextDescriptor(Bytes& image, std::uint8_t tag, const char* what, const std::string& text,
                       std::string& error) {
  if (text.size() > kDescriptorTextMax) {
    error = std::string(what) + " \"" + text + "\" has " + std::to_string(text.size()) +
            " characters; a descriptor holds at most " + std::to_string(kDescriptorTextMax);
    return false;
  }
  for (char c : text) {
    // Bytes above 0x7F are refused whether char is signed (they are negative) or unsigned (they
    // exceed 0x7E).
    if (c < 0x20 || c > 0x7E) {
      error = std::string(what) + " \"" + text + "\": only printable ASCII characters fit a descriptor";
      return false;
    }
  }
  // The search includes slot 0: an image may hold the text there, although FindFreeSlot does not
  // hand that slot out.
  for (int slot = 0; slot < kDescriptors; ++slot) {
    std::uint8_t* d = Slot(image, slot);
    if (IsDisplayDescriptor(d) && d[3] == tag) {
      if (text.empty())
        WriteDummy(d);
      else
        WriteText(d, tag, text);
      return true;
    }
  }
  // Removing a text that is not there counts as done.
  if (text.empty()) return true;
  const int slot = FindFreeSlot(image);
  if (slot < 0) {
    error = std::string(what) + ": no descriptor slot is free (descriptors 2 to 4 are in use)";
    return false;
  }
  WriteText(Slot(image, slot), tag, text);
  return true;
}

// Both bounds are allowed values. The type is long long so that 0xFFFFFFFF also fits where long
// has 32 bits.
bool CheckRange(const char* what, long long value, long long low, long long high, std::string& error) {
  if (value >= low && value <= high) return true;
  error = std::string(what) + " " + std::to_string(value) + " is out of range (" + std::to_string(low) +
          " to " + std::to_string(high) + ")";
  return false;
}

// The data blocks and detailed timings of a CEA-861 block, to be laid out
// again after a data block is taken out or added.
struct CeaLayout {
  // Each entry is a whole data block with its header byte first, so its size is the payload length
  // plus one.
  std::vector<std::vector<std::uint8_t>> dataBlocks;
  std::vector<std::array<std::uint8_t, kDescriptorSize>> timings;
};

// Copies everything out, so that WriteCeaLayout can later overwrite the same block. It appends to
// `layout`, which should come in empty and may be partly filled when the result is false.
bool ReadCeaLayout(const std::uint8_t* b, CeaLayout& layout) {
  const CeaInfo info = DecodeCea(b);
  // 0 means neither data blocks nor timings; 1 to 3 and past the checksum
  // cannot be laid out again.
  if ((info.dtdOffset > 0 && info.dtdOffset < 4) || info.dtdOffset > 127) return false;
  for (const CeaDataBlock& db : info.dataBlocks) {
    if (db.overruns) return false;
    layout.dataBlocks.emplace_back(b + db.offset, b + db.offset + 1 + db.length);
  }
  for (int at : info.descriptorOffsets) {
    std::array<std::uint8_t, kDescriptorSize> dtd;
    std::copy(b + at, b + at + kDescriptorSize, dtd.begin());
    layout.timings.push_back(dtd);
  }
  return true;
}

// The size is that of the used bytes from the header on: 20 bytes of data blocks and two timings
// give 4 + 20 + 36 = 60. It may not exceed 127, as byte 127 is the checksum. WriteCeaLayout does
// not check this, so callers must.
std::size_t CeaLayoutSize(const CeaLayout& layout) {
  std::size_t size = 4 + kDescriptorSize * layout.timings.size();
  for (const auto& db : layout.dataBlocks) size += db.size();
  return size;
}

// Padding after the timings becomes zeros; the checksum is fixed later.
void WriteCeaLayout(std::uint8_t* b, const CeaLayout& layout) {
  // Bytes 0, 1 and 3 (tag, revision and flags) are not touched.
  std::uint8_t* p = b + 4;
  for (const auto& db : layout.dataBlocks) p = std::copy(db.begin(), db.end(), p);
  // Byte 2 is where the timings start, so it is taken between the two copies. Data blocks of 20
  // bytes give 24, and none give 4.
  b[2] = static_cast<std::uint8_t>(p - b);
  for (const auto& dtd : layout.timings) p = std::copy(dtd.begin(), dtd.end(), p);
  std::fill(p, b + 127, 0);
}

// The header byte has the tag in its top three bits and the length in the low five: 0x23 is tag 1
// with 3 bytes.
bool IsAudioBlock(const std::vector<std::uint8_t>& db) { return (db[0] >> 5) == kAudioBlockTag; }

// Audio data, speaker allocation, and the extended audio blocks (vendor
// audio, HDMI audio, room configuration, speaker location): with audio off,
// none of them may remain.
bool CarriesAudio(const std::vector<std::uint8_t>& db) {
  // An extended block names its real type in the second byte, which a block without payload lacks,
  // hence the size test.
  const int tag = db[0] >> 5;
  return tag == kAudioBlockTag || tag == kSpeakerBlockTag ||
         (tag == kExtendedTag && db.size() > 1 && db[1] >= 0x11 && db[1] <= 0x14);
}

}  // namespace

bool SetManufacturer(Bytes& image, const std::string& letters, std::string& error) {
  // The mask keeps a negative char from reaching isalpha, where it would be undefined behaviour.
  if (letters.size() != 3 ||
      !std::all_of(letters.begin(), letters.end(), [](char c) { return std::isalpha(c & 0xFF); })) {
    error = "manufacturer \"" + letters + "\": three letters A to Z";
    return false;
  }
  unsigned id = 0;
  // Five bits a letter with A as 1, the high byte stored first. "ABC" gives 1, 2, 3, which is
  // 0x0443, so bytes 0x04 and 0x43. Lower case is accepted and raised.
  for (char c : letters) id = (id << 5) | static_cast<unsigned>(std::toupper(c & 0xFF) - '@');
  image[8] = static_cast<std::uint8_t>(id >> 8);
  image[9] = static_cast<std::uint8_t>(id);
  return true;
}

bool SetProductCode(Bytes& image, long code, std::string& error) {
  if (!CheckRange("product code", code, 0, 0xFFFF, error)) return false;
  // Low byte first, unlike the manufacturer: 0x1234 is stored as 0x34, 0x12.
  image[10] = static_cast<std::uint8_t>(code);
  image[11] = static_cast<std::uint8_t>(code >> 8);
  return true;
}

bool SetSerialNumber(Bytes& image, long long serial, std::string& error) {
  if (!CheckRange("serial number", serial, 0, 0xFFFFFFFFLL, error)) return false;
  for (int i = 0; i < 4; ++i) image[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  return true;
}

bool SetWeek(Bytes& image, long long week, std::string& error) {
  if (!CheckRange("week", week, 0, 54, error)) return false;
  image[16] = static_cast<std::uint8_t>(week);
  return true;
}

bool SetYear(Bytes& image, long long year, std::string& error) {
  // The byte counts from 1990, so 2024 is stored as 34 and 2245 is the last year that fits.
  if (!CheckRange("year", year, 1990, 1990 + 255, error)) return false;
  image[17] = static_cast<std::uint8_t>(year - 1990);
  return true;
}

bool SetMonitorName(Bytes& image, const std::string& text, std::string& error) {
  return SetTextDescriptor(image, kTagName, "monitor name", text, error);
}

bool SetSerialText(Bytes& image, const std::string& text, std::string& error) {
  return SetTextDescriptor(image, kTagSerialText, "serial string", text, error);
}

// The timing goes into the first descriptor, but the picture size stays the display's own.
// Whatever size `timing` brings is replaced.
bool SetPreferredTiming(Bytes& image, Timing timing, std::string& error) {
  std::uint8_t* first = Slot(image, 0);
  // The old preferred timing is the better source because it is in millimetres. The base block has
  // whole centimetres: 60 and 34 become 600 by 340 mm.
  if (const std::optional<Timing> old = DecodeDescriptor(first); old && old->hImageMm && old->vImageMm) {
    timing.hImageMm = old->hImageMm;
    timing.vImageMm = old->vImageMm;
  } else if (image[21] && image[22]) {
    // Centimetres; a zero in either means the bytes give an aspect ratio.
    timing.hImageMm = image[21] * 10;
    timing.vImageMm = image[22] * 10;
  } else {
    timing.hImageMm = timing.vImageMm = 0;
  }
  // Encoding comes before any write, so a timing that does not fit a descriptor leaves the image
  // unchanged.
  const std::optional<Descriptor> dtd = EncodeDescriptor(timing, error);
  if (!dtd) return false;
  // A detailed timing in the first slot is simply replaced. A display descriptor there, such as a
  // name, has to move to another slot first or it would be lost.
  if (IsDisplayDescriptor(first) && !IsFree(first)) {
    const int slot = FindFreeSlot(image);
    if (slot < 0) {
      error = "descriptor 1 holds a display descriptor and no other slot is free for it";
      return false;
    }
    std::copy(first, first + kDescriptorSize, Slot(image, slot));
  }
  std::copy(dtd->begin(), dtd->end(), first);
  return true;
}

// One pass finds the CEA blocks and whether any already has an audio data block, a second prepares
// the new layouts, and only then is the image written.
bool SetAudio(Bytes& image, bool on, std::string& error) {
  std::vector<std::size_t> ceaBlocks;
  bool hasAudioBlock = false;
  // Starts after the base block. The bound leaves out a trailing piece shorter than a block.
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize) {
    const std::uint8_t* b = image.data() + at;
    if (!IsCeaBlock(b) || b[1] < 2) continue;
    ceaBlocks.push_back(at);
    CeaLayout layout;
    if (b[1] >= 3 && ReadCeaLayout(b, layout))
      hasAudioBlock =
          hasAudioBlock || std::any_of(layout.dataBlocks.begin(), layout.dataBlocks.end(), IsAudioBlock);
  }
  if (ceaBlocks.empty()) {
    if (!on) return true;
    error = "audio: the image has no CEA-861 extension to carry it";
    return false;
  }
  // Layouts first, flags after: a block that cannot be laid out refuses the
  // whole change.
  std::vector<std::pair<std::size_t, CeaLayout>> relaid;
  for (std::size_t at : ceaBlocks) {
    const std::uint8_t* b = image.data() + at;
    if (b[1] < 3) continue;  // no data blocks before revision 3
    CeaLayout layout;
    const bool readable = ReadCeaLayout(b, layout);
    // Off cannot tell what an unreadable layout holds, so it refuses it.
    const bool changes =
        on ? (!hasAudioBlock && at == ceaBlocks.front())
           : !readable || std::any_of(layout.dataBlocks.begin(), layout.dataBlocks.end(), CarriesAudio);
    // A block that needs no new layout keeps its data blocks and padding byte for byte; only its
    // audio flag may change below.
    if (!changes) continue;
    const std::size_t block = at / kBlockSize;
    if (!readable) {
      error = "audio: the data blocks of CEA-861 block " + std::to_string(block) +
              " run past its descriptor offset";
      return false;
    }
    if (on) {
      // After the video data block, where it is usually found.
      auto pos = std::find_if(layout.dataBlocks.begin(), layout.dataBlocks.end(),
                              [](const auto& db) { return (db[0] >> 5) == kVideoBlockTag; });
      pos = pos == layout.dataBlocks.end() ? layout.dataBlocks.begin() : pos + 1;
      layout.dataBlocks.insert(pos, kBasicAudioBlock);
      // The size already includes the new block, so the message adds its 4 bytes back: a size of
      // 129 means 127 + 4 - 129 = 2 bytes free.
      if (CeaLayoutSize(layout) > 127) {
        error = "audio: CEA-861 block " + std::to_string(block) + " has no room for an audio data block (" +
                std::to_string(127 + kBasicAudioBlock.size() - CeaLayoutSize(layout)) + " bytes free, " +
                std::to_string(kBasicAudioBlock.size()) + " needed)";
        return false;
      }
    } else {
      std::erase_if(layout.dataBlocks, CarriesAudio);
    }
    relaid.emplace_back(at, std::move(layout));
  }
  for (const auto& [at, layout] : relaid) WriteCeaLayout(image.data() + at, layout);
  for (std::size_t at : ceaBlocks) {
    // Each CEA block from revision 2 on gets the flag, laid out again or not. The other bits of
    // the byte are kept.
    std::uint8_t& flags = image[at + 3];
    flags = static_cast<std::uint8_t>(on ? (flags | kBasicAudio) : (flags & ~kBasicAudio));
  }
  return true;
}

void DropExtensions(Bytes& image) {
  image.resize(kBlockSize);
  // The extension count has to follow, or a reader would expect blocks that are gone.
  image[126] = 0;
}

// Takes decimal or 0x hexadecimal and nothing around it. Signs and leading spaces are refused here
// because strtoll would accept them. A leading zero does not mean octal: "010" is 10.
bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(text[0] & 0xFF)) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* start = text.c_str() + (hex ? 2 : 0);
  // Catches a sign or space after the prefix, as in "0x-5". A letter in a decimal number passes
  // here but stops strtoll early and fails the test of `end`.
  if (!std::isxdigit(*start & 0xFF)) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old error would be taken for a new
  // one.
  errno = 0;
  value = std::strtoll(start, &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0';
}

// Audio set to off is an edit too: what counts is whether a value is present. A new kind of edit
// has to be added both here and in ApplyEdits.
bool EdidEdits::Empty() const {
  return !manufacturer && !productCode && !serialNumber && !week && !year && !monitorName && !serialText &&
         !preferred && !audio && !dropExtensions;
}

bool ApplyEdits(Bytes& image, const EdidEdits& e, std::string& error) {
  // The setters index fixed offsets without checking, so at least one whole block must be there.
  if (image.size() < kBlockSize || image.size() % kBlockSize != 0) {
    error = "the image is not a whole number of 128-byte blocks";
    return false;
  }
  Bytes work = image;
  // Dropping comes first, so that audio is judged on what remains: turning it on then fails for
  // want of a CEA block.
  if (e.dropExtensions) DropExtensions(work);
  // The chain stops at the first failure, which keeps its message in `error`. The preferred timing
  // comes before the texts, so a descriptor it moves gets a free slot before a new text can take
  // it.
  const bool ok = (!e.manufacturer || SetManufacturer(work, *e.manufacturer, error)) &&
                  (!e.productCode || SetProductCode(work, *e.productCode, error)) &&
                  (!e.serialNumber || SetSerialNumber(work, *e.serialNumber, error)) &&
                  (!e.week || SetWeek(work, *e.week, error)) && (!e.year || SetYear(work, *e.year, error)) &&
                  (!e.preferred || SetPreferredTiming(work, *e.preferred, error)) &&
                  (!e.monitorName || SetMonitorName(work, *e.monitorName, error)) &&
                  (!e.serialText || SetSerialText(work, *e.serialText, error)) &&
                  (!e.audio || SetAudio(work, *e.audio, error));
  if (!ok) return false;
  FixChecksums(work.data(), BlockCount(work));
  image = std::move(work);
  return true;
}

}  // namespace edid
