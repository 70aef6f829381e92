/*
 * Decodes raw EDID bytes into small structs and prints them as a readable summary. Block returns
 * pointers into the image, and the decoders and checksum helpers read from them without a length
 * check, so the index must be below BlockCount. DecodeCea supplies the data-block list on which
 * ClaimedExtensions and Summarize both rely. No state is kept between calls.
 */
#include "EdidSummary.h"

#include <cstdio>
#include <sstream>

namespace edidcli {

namespace {

const std::uint8_t kHeaderPattern[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

std::string Hex2(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", value & 0xFF);
  return buf;
}

// Descriptor text: up to 13 characters, ended by a line feed, padded with
// spaces.
std::string DescriptorText(const std::uint8_t* descriptor) {
  std::string text;
  for (int i = 5; i < 18 && descriptor[i] != 0x0A; ++i) {
    const char c = static_cast<char>(descriptor[i]);
    // Bytes from 0x80 up become dots whether char is signed or not: as negatives they fail the
    // first test, as large values the second.
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Null means the code has no name here; DataBlockTypeName then prints "Ext:reserved" and the hex
// value.
const char* ExtendedTagName(int extTag) {
  switch (extTag) {
    case 0x00:
      return "Video Capability";
    case 0x01:
      return "Vendor-Specific Video";
    case 0x02:
      return "VESA Video Display Device";
    case 0x05:
      return "Colorimetry";
    case 0x06:
      return "HDR Static Metadata";
    case 0x07:
      return "HDR Dynamic Metadata";
    case 0x0D:
      return "Video Format Preference";
    case 0x0E:
      return "YCbCr 4:2:0 Video";
    case 0x0F:
      return "YCbCr 4:2:0 Capability Map";
    case 0x11:
      return "Vendor-Specific Audio";
    case 0x12:
      return "HDMI Audio";
    case 0x13:
      return "Room Configuration";
    case 0x14:
      return "Speaker Location";
    case 0x20:
      return "InfoFrame";
    case 0x78:
      return "HF-EEODB";
    case 0x79:
      return "HF-SCDB";
    default:
      return nullptr;
  }
}

}  // namespace

// The division drops a trailing partial block: with 128-byte blocks, 300 bytes count as 2.
std::size_t BlockCount(const Bytes& image) { return image.size() / kBlockSize; }

// The pointer refers to the image's own storage, so it must not be used after the image is resized
// or destroyed.
const std::uint8_t* Block(const Bytes& image, std::size_t index) { return image.data() + index * kBlockSize; }

int HeaderPatternMatches(const std::uint8_t* block) {
  int matches = 0;
  for (int i = 0; i < 8; ++i) matches += block[i] == kHeaderPattern[i];
  return matches;
}

bool HasHeaderPattern(const std::uint8_t* block) { return HeaderPatternMatches(block) == 8; }

std::uint8_t BlockSum(const std::uint8_t* block) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) sum += block[i];
  // Keeping the low byte gives the sum modulo 256. A block is right when all its bytes, the
  // checksum included, come to 0.
  return static_cast<std::uint8_t>(sum);
}

bool ChecksumOk(const std::uint8_t* block) { return BlockSum(block) == 0; }

// Takes the surplus off the stored checksum, modulo 256: a stored 0x10 with a block sum of 0x03
// gives 0x0D, and a stored 0x01 with the same sum wraps to 0xFE. A right checksum comes back
// unchanged.
std::uint8_t CorrectChecksum(const std::uint8_t* block) {
  return static_cast<std::uint8_t>(block[127] - BlockSum(block));
}

std::optional<DetailedTiming> DecodeTiming(const std::uint8_t* d) {
  const int clock = d[0] | (d[1] << 8);  // in 10 kHz
  if (clock == 0) return std::nullopt;
  DetailedTiming t;
  // Byte 4 holds the high bits of two values, active in the upper nibble and blanking in the
  // lower. With d[2] = 0x80, d[3] = 0x18 and d[4] = 0x71, active is 0x780 (1920) and blanking
  // 0x118 (280). Byte 7 does the same for the lines.
  t.hActive = d[2] | ((d[4] >> 4) << 8);
  const int hBlank = d[3] | ((d[4] & 0x0F) << 8);
  const int vActive = d[5] | ((d[7] >> 4) << 8);
  const int vBlank = d[6] | ((d[7] & 0x0F) << 8);
  t.interlaced = (d[17] & 0x80) != 0;
  t.pixelClockMHz = clock / 100.0;
  // An interlaced timing gives the lines of one field; its field rate counts
  // the half line between the fields.
  const double vTotal = vActive + vBlank + (t.interlaced ? 0.5 : 0.0);
  const double hTotal = t.hActive + hBlank;
  // The height is given for the whole frame: two fields of 540 lines make 1080.
  t.vActive = t.interlaced ? 2 * vActive : vActive;
  // The factor 10000 turns the clock into Hz: 14850 over 2200 x 1125 gives 60. Interlaced, 7425
  // over 2200 x 562.5 also gives 60, counted in fields. A zero total yields 0 instead of a
  // division by zero.
  t.refreshHz = (hTotal > 0 && vTotal > 0) ? clock * 10000.0 / (hTotal * vTotal) : 0;
  return t;
}

BaseInfo DecodeBase(const std::uint8_t* b) {
  BaseInfo info;
  // The ID is stored high byte first, unlike the product code and serial number below. Three 5-bit
  // letters follow the unused top bit: 0x0443 splits into 1, 2 and 3, which reads "ABC".
  const unsigned id = (b[8] << 8) | b[9];
  for (int shift : {10, 5, 0}) {
    const unsigned letter = (id >> shift) & 0x1F;
    // 1 is A; codes past Z read as the characters that follow it ("MS_").
    info.manufacturer += static_cast<char>('@' + letter);
  }
  info.productCode = b[10] | (b[11] << 8);
  // The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 does not fit
  // a signed int.
  info.serialNumber = b[12] | (b[13] << 8) | (b[14] << 16) | (static_cast<std::uint32_t>(b[15]) << 24);
  info.week = b[16];
  info.year = 1990 + b[17];
  info.version = b[18];
  info.revision = b[19];
  info.digital = (b[20] & 0x80) != 0;
  info.extensionCount = b[126];
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* d = b + 54 + 18 * k;
    // A nonzero pixel clock makes the slot a timing, and the one in the first slot is taken as
    // preferred. The other slots are told apart by their type in byte 3.
    if (d[0] != 0 || d[1] != 0) {
      if (k == 0) info.preferred = DecodeTiming(d);
      continue;
    }
    // The first descriptor with text wins. A blank one leaves the string empty, so a later one of
    // the same type can still fill it.
    if (d[3] == 0xFC && info.monitorName.empty()) info.monitorName = DescriptorText(d);
    if (d[3] == 0xFF && info.serialText.empty()) info.serialText = DescriptorText(d);
  }
  return info;
}

bool IsCeaBlock(const std::uint8_t* block) { return block[0] == kCeaTag; }

CeaInfo DecodeCea(const std::uint8_t* b) {
  CeaInfo info;
  info.revision = b[1];
  info.dtdOffset = b[2];
  // Data blocks sit between byte 4 and the descriptor offset; an offset of 0
  // means neither data blocks nor descriptors. A block that starts before the
  // offset is listed even when it runs past it, so the fault can be named.
  const int end = info.dtdOffset >= 4 ? info.dtdOffset : 4;
  int pos = 4;
  // The limit of 127 keeps the checksum from being read as a tag. Each pass moves at least one
  // byte, even for a length of 0, so the loop ends on any input.
  while (pos < end && pos < 127) {
    CeaDataBlock db;
    db.offset = pos;
    // The tag takes the top three bits and the length the lower five: 0x65 is tag 3 with length 5.
    db.tag = b[pos] >> 5;
    db.length = b[pos] & 0x1F;
    // Tag 7 keeps its real type in the next byte, which the length includes, so a length of 0
    // leaves no extended tag to read.
    if (db.tag == 7 && db.length > 0 && pos + 1 < 127) db.extTag = b[pos + 1];
    // A data block may end exactly at the offset: one at 4 with length 3 and an offset of 8 gives
    // 8 > 8, which is no overrun.
    db.overruns = pos + 1 + db.length > end;
    // The OUI follows the tag byte (and the extended tag), least significant
    // byte first.
    const int ouiAt = db.tag == 3 ? pos + 1 : pos + 2;
    const bool vendor = db.tag == 3 || (db.tag == 7 && (db.extTag == 0x01 || db.extTag == 0x11));
    // All three OUI bytes must lie inside the data block and before the checksum, which takes a
    // length of 3 for tag 3 and 4 for tag 7. Bytes 11 22 33 give 0x332211, printed as 33-22-11.
    if (vendor && ouiAt + 2 <= pos + db.length && ouiAt + 2 < 127)
      db.oui = b[ouiAt] | (b[ouiAt + 1] << 8) | (b[ouiAt + 2] << 16);
    info.dataBlocks.push_back(db);
    pos += 1 + db.length;
  }
  if (info.dtdOffset >= 4) {
    // A descriptor has to fit whole before the checksum, so 109 is the last possible start.
    for (int at = info.dtdOffset; at + 18 <= 127; at += 18) {
      if (b[at] == 0 && b[at + 1] == 0) break;
      info.descriptorOffsets.push_back(at);
    }
  }
  return info;
}

std::string DataBlockName(const CeaDataBlock& db) {
  std::string name = DataBlockTypeName(db);
  if (db.oui >= 0) {
    char oui[24];
    std::snprintf(oui, sizeof oui, " OUI %02X-%02X-%02X", (db.oui >> 16) & 0xFF, (db.oui >> 8) & 0xFF,
                  db.oui & 0xFF);
    name += oui;
  }
  return name;
}

std::string DataBlockTypeName(const CeaDataBlock& db) {
  switch (db.tag) {
    case 1:
      return "Audio";
    case 2:
      return "Video";
    case 3:
      return "Vendor-Specific";
    case 4:
      return "Speaker Allocation";
    case 5:
      return "VESA Display Transfer Characteristic";
    case 7: {
      if (db.extTag < 0) return "Extended (no tag)";
      const char* name = ExtendedTagName(db.extTag);
      return name ? std::string("Ext:") + name : "Ext:reserved " + Hex2(db.extTag);
    }
    default:
      return "Reserved tag " + std::to_string(db.tag);
  }
}

std::string ExtensionName(const std::uint8_t* block) {
  // Tested before the tag, because a base block begins with 0x00 and would otherwise be reported
  // as an unknown tag.
  if (HasHeaderPattern(block)) return "copy of a base block";
  switch (block[0]) {
    case 0x02:
      return "CEA-861";
    case 0x10:
      return "VTB-EXT";
    case 0x40:
      return "DI-EXT";
    case 0x50:
      return "LS-EXT";
    case 0x60:
      return "DPVL-EXT";
    case 0x70:
      return "DisplayID";
    case 0xF0:
      return "Block Map";
    case 0xFF:
      return "manufacturer-specific";
    default:
      return "unknown tag " + Hex2(block[0]);
  }
}

ExtensionClaim ClaimedExtensions(const Bytes& image) {
  ExtensionClaim claim;
  if (BlockCount(image) == 0) return claim;
  claim.byte126 = image[126];
  if (BlockCount(image) >= 2 && IsCeaBlock(Block(image, 1))) {
    const CeaInfo cea = DecodeCea(Block(image, 1));
    if (!cea.dataBlocks.empty()) {
      const CeaDataBlock& first = cea.dataBlocks.front();
      // The override counts only as the first data block of block 1. Its length must cover the
      // extended tag and the count after it, so for a data block at byte 4 the count is byte 6.
      if (first.tag == 7 && first.extTag == kExtTagEeodb && first.length >= 2 && !first.overruns)
        claim.eeodb = Block(image, 1)[first.offset + 2];
    }
  }
  return claim;
}

std::string Summarize(const Bytes& image) {
  std::ostringstream out;
  const std::size_t blocks = BlockCount(image);
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    if (n == 0) {
      const BaseInfo base = DecodeBase(b);
      char line[160];
      out << "Block 0: base EDID " << base.version << "." << base.revision << "\n";
      out << "  Manufacturer:   " << base.manufacturer << "\n";
      std::snprintf(line, sizeof line, "  Product code:   %04X (%u)\n", base.productCode, base.productCode);
      out << line;
      std::snprintf(line, sizeof line, "  Serial number:  %u\n", base.serialNumber);
      out << line;
      out << "  Made:           ";
      // Week 0xFF marks the year as a model year, and week 0 means that no week is given.
      if (base.week == 0xFF)
        out << "model year " << base.year << "\n";
      else if (base.week == 0)
        out << base.year << "\n";
      else
        out << "week " << base.week << " of " << base.year << "\n";
      out << "  Input:          " << (base.digital ? "digital" : "analog") << "\n";
      out << "  Preferred:      ";
      if (base.preferred) {
        std::snprintf(line, sizeof line, "%dx%d%s @ %.2f Hz (%.2f MHz)\n", base.preferred->hActive,
                      base.preferred->vActive, base.preferred->interlaced ? "i" : "",
                      base.preferred->refreshHz, base.preferred->pixelClockMHz);
        out << line;
      } else {
        out << "none\n";
      }
      out << "  Monitor name:   " << (base.monitorName.empty() ? "(none)" : base.monitorName) << "\n";
      out << "  Serial string:  " << (base.serialText.empty() ? "(none)" : base.serialText) << "\n";
      out << "  Extensions:     " << base.extensionCount;
      const ExtensionClaim claim = ClaimedExtensions(image);
      if (claim.eeodb) out << " (HF-EEODB: " << *claim.eeodb << ")";
      // This branch runs only when block 0 exists, so the subtraction cannot wrap below zero.
      out << ", " << blocks - 1 << " present\n";
    } else {
      // The line stays open here: a CEA block adds its revision before the line end, and the other
      // kinds end it at once.
      out << "Block " << n << ": " << ExtensionName(b);
      if (IsCeaBlock(b)) {
        const CeaInfo cea = DecodeCea(b);
        out << " revision " << cea.revision << "\n";
        out << "  DTD offset:     " << cea.dtdOffset << "\n";
        out << "  Data blocks:";
        if (cea.dataBlocks.empty()) out << " none";
        out << "\n";
        for (const CeaDataBlock& db : cea.dataBlocks) {
          out << "    @" << db.offset << " " << DataBlockName(db) << " tag " << db.tag << ", length "
              << db.length;
          if (db.overruns) out << " (runs past the descriptor offset)";
          out << "\n";
        }
      } else {
        out << "\n";
      }
    }
    out << "  Checksum:       " << Hex2(b[127]) << (ChecksumOk(b) ? " ok" : " WRONG") << "\n";
  }
  return out.str();
}

}  // namespace edidcli
