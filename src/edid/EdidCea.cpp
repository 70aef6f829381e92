#include "EdidCea.h"

#include <algorithm>
#include <cstdio>

namespace edid {

namespace {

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

CeaInfo DecodeCea(const std::uint8_t* b) {
  CeaInfo info;
  info.revision = b[1];
  info.dtdOffset = b[2];
  // Data blocks sit between byte 4 and the descriptor offset; an offset of 0
  // means neither data blocks nor descriptors. A block that starts before the
  // offset is listed even when it runs past it, so the fault can be named.
  const int end = info.dtdOffset >= 4 ? info.dtdOffset : 4;
  int pos = 4;
  while (pos < end && pos < 127) {
    CeaDataBlock db;
    db.offset = pos;
    db.tag = b[pos] >> 5;
    db.length = b[pos] & 0x1F;
    if (db.tag == 7 && db.length > 0 && pos + 1 < 127) db.extTag = b[pos + 1];
    db.overruns = pos + 1 + db.length > end;
    // The OUI follows the tag byte (and the extended tag), least significant
    // byte first.
    const int ouiAt = db.tag == 3 ? pos + 1 : pos + 2;
    const bool vendor = db.tag == 3 || (db.tag == 7 && (db.extTag == 0x01 || db.extTag == 0x11));
    if (vendor && ouiAt + 2 <= pos + db.length && ouiAt + 2 < 127)
      db.oui = b[ouiAt] | (b[ouiAt + 1] << 8) | (b[ouiAt + 2] << 16);
    info.dataBlocks.push_back(db);
    pos += 1 + db.length;
  }
  if (info.dtdOffset >= 4) {
    for (int at = info.dtdOffset; at + 18 <= 127; at += 18) {
      if (b[at] == 0 && b[at + 1] == 0) break;
      info.descriptorOffsets.push_back(at);
    }
  }
  return info;
}

// The OUI is appended most significant byte first: 0x000C03 prints as 00-0C-03.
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

// Gathers both statements of how many extensions there are. The override counts only as the first
// data block of block 1, not overrunning and at least two bytes long: the extended tag and the
// count. An image without a block returns early, before byte 126 is read.
ExtensionClaim ClaimedExtensions(const Bytes& image) {
  ExtensionClaim claim;
  if (BlockCount(image) == 0) return claim;
  claim.byte126 = image[126];
  if (BlockCount(image) >= 2 && IsCeaBlock(Block(image, 1))) {
    const CeaInfo cea = DecodeCea(Block(image, 1));
    if (!cea.dataBlocks.empty()) {
      const CeaDataBlock& first = cea.dataBlocks.front();
      if (first.tag == 7 && first.extTag == kExtTagEeodb && first.length >= 2 && !first.overruns)
        claim.eeodb = Block(image, 1)[first.offset + 2];
    }
  }
  return claim;
}

void CheckCea(const std::uint8_t* b, int block, std::vector<CheckFinding>& findings) {
  const CeaInfo cea = DecodeCea(b);
  if (cea.dtdOffset != 0 && (cea.dtdOffset < 4 || cea.dtdOffset > 127)) {
    // Nothing after the header can be laid out without a usable offset.
    findings.push_back(Fault(block, Severity::Unparsable,
                             "descriptor offset " + std::to_string(cea.dtdOffset) + " out of range"));
    return;
  }
  const auto over = std::find_if(cea.dataBlocks.begin(), cea.dataBlocks.end(),
                                 [](const CeaDataBlock& db) { return db.overruns; });
  if (over == cea.dataBlocks.end()) {
    findings.push_back(Passed(block, std::to_string(cea.dataBlocks.size()) +
                                         " data blocks end at the descriptor offset " +
                                         std::to_string(cea.dtdOffset)));
  } else {
    findings.push_back(Fault(block, Severity::NotConformant,
                             DataBlockName(*over) + " data block at " + std::to_string(over->offset) +
                                 " (length " + std::to_string(over->length) +
                                 ") runs past the descriptor offset " + std::to_string(cea.dtdOffset)));
  }
}

// `i` must be 0 to 127. The block is decoded on each call past the header to find its layout. Data
// blocks are tried before descriptors, so a byte claimed by both, as after an overrun, goes to the
// data block.
std::string CeaFieldName(const std::uint8_t* b, int i) {
  static const char* const kHeader[] = {"header (tag)", "header (revision)", "header (descriptor offset)",
                                        "header (support flags)"};
  if (i < 4) return kHeader[i];
  if (i == 127) return "checksum";
  const CeaInfo cea = DecodeCea(b);
  for (std::size_t k = 0; k < cea.dataBlocks.size(); ++k) {
    const CeaDataBlock& db = cea.dataBlocks[k];
    // The end is inclusive, as the length leaves out the tag byte: a block at 4 of length 2 covers
    // 4 to 6.
    if (i >= db.offset && i <= db.offset + db.length)
      return "data block " + std::to_string(k + 1) + " (" + DataBlockName(db) + ")";
  }
  for (std::size_t k = 0; k < cea.descriptorOffsets.size(); ++k)
    if (i >= cea.descriptorOffsets[k] && i < cea.descriptorOffsets[k] + 18)
      return "descriptor " + std::to_string(k + 1);
  return "padding";
}

}  // namespace edid
