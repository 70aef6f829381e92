// The parts of a DisplayID section beyond its timings: the names of its
// product types and data blocks (edid-decode's, so reports compare), the
// section checksum, the tiled display topology and the product
// identification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "EdidDisplayId.h"
#include "EdidFrame.h"

namespace edid {

// 1.x names a product type, 2.x a primary use case.
std::string DisplayIdProductTypeName(int version, int productType);
// "Tiled Display Topology Data Block", ...; "Unknown DisplayID Data Block"
// for a tag neither version defines.
std::string DisplayIdBlockName(int tag);

// The section's bytes from its version byte through its own checksum sum
// to zero; false too when the section does not fit the block.
bool DisplayIdSectionChecksumOk(const std::uint8_t* block);
int DisplayIdSectionChecksumAt(const std::uint8_t* block);  // -1 when past the block

struct TiledDisplay {
  int offset = 0;
  bool singleEnclosure = false;
  int hTiles = 0, vTiles = 0;        // how many
  int hLocation = 0, vLocation = 0;  // of this tile, from 0
  int tileWidth = 0, tileHeight = 0;
  std::string vendor;  // three letters (1.x) or "00-10-FA" (2.x)
  int productCode = 0;
  std::uint32_t serialNumber = 0;
};

// The first tiled display topology block (0x12 in 1.x, 0x28 in 2.x), when
// it holds its 22 bytes.
std::optional<TiledDisplay> DecodeTiledDisplay(const std::uint8_t* block, const DisplayIdInfo& info);

struct DisplayIdProduct {
  int offset = 0;
  std::string oui;  // "00-10-FA" (2.x) or a three-letter vendor ID (1.x)
  int productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0, year = 0;  // year 2000 + byte
  std::string name;
};
std::optional<DisplayIdProduct> DecodeDisplayIdProduct(const std::uint8_t* block, const DisplayIdInfo& info);

// The section's layout (`displayid-structure`: the section and each data
// block within the block and the section) and its own checksum
// (`displayid-checksum`), as edid-decode judges them.
void CheckDisplayId(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);

}  // namespace edid
