// The whole EDID as values, parsed once: the base block with every field,
// each descriptor by its kind, then each extension by its kind. Whatever
// no field names (reserved bits, unknown blocks, bytes past a declared end,
// padding) is carried as it was, so Encode(Parse(b)) == b for any bytes:
// wrong checksums, garbage, overruns, more than four blocks and a short
// last block included.
//
// Each structure lists its fields once, in a Fields() function that a
// visitor walks: the parser reads the bits, the encoder writes them, and the
// JSON writer and reader name them (model/ModelJson.cpp). A new field is one
// line there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cta/BlockValues.h"
#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

// A run of bits within one byte of a structure: `width` bits from `shift`.
struct BitRun {
  int byte;
  int shift;
  int width;
};

// How a field's number reads in JSON.
enum class FieldForm {
  Plain,
  Flag,      // one bit, true or false
  Year,      // 1990 + the byte
  Gamma,     // (byte + 100) / 100; null for 0xFF
  Fraction,  // a 10-bit chromaticity coordinate over 1024
  Tens,      // the stored number times 10 (a clock in 10 kHz steps, as kHz)
  Pixels8,   // (byte + 31) * 8: a standard timing's width
  Plus60,    // the bits + 60: a standard timing's rate
  Plus1,     // the bits + 1: a count stored less one
  Times5,    // the stored number times 5 (a clock in 5 MHz steps, as MHz)
};

// An 18-byte detailed timing descriptor, every bit of it.
struct DetailedTimingDescriptor {
  int clock = 0;                                         // 10 kHz steps
  int hActive = 0, hBlank = 0, vActive = 0, vBlank = 0;  // vActive per field
  int hFront = 0, hSync = 0, vFront = 0, vSync = 0;
  int widthMm = 0, heightMm = 0, hBorder = 0, vBorder = 0;
  int interlaced = 0;
  int stereo = 0;          // bits 6, 5 and 0 of byte 17, in that order
  int sync = 0;            // bits 4 and 3: analog, bipolar analog, digital composite, digital separate
  int bit2 = 0, bit1 = 0;  // their meaning follows `sync`
};

// A display descriptor (bytes 0 and 1 zero): its tag and the 13 bytes after
// byte 5, typed where the kind is known.
struct DisplayDescriptor {
  int zero = 0;   // bytes 0 to 2, 0 in a valid descriptor (byte 2 is reserved)
  int tag = 0;    // byte 3
  int byte4 = 0;  // reserved, but range limits' offset flags in 1.4
  Bytes payload;  // bytes 5 to 17
};

struct DescriptorValue {
  std::variant<DetailedTimingDescriptor, DisplayDescriptor> value;
  bool IsTiming() const { return value.index() == 0; }
};

struct BaseBlock {
  std::array<std::uint8_t, 8> header{};
  std::string manufacturer = "@@@";  // each letter '@' + its five bits
  bool manufacturerBit15 = false;
  int productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0, year = 0, version = 0, revision = 0;
  int digital = 0;
  std::array<int, 6> input{};  // byte 20's fields below its digital bit, as `digital` lays them out
  int screenWidth = 0, screenHeight = 0;  // cm, or an aspect ratio when one is 0
  int gamma = 0;                          // byte 23
  std::array<int, 7> features{};          // byte 24: DPMS, colour type, sRGB, preferred, continuous
  std::array<int, 8> chromaticity{};      // red x, y, green x, y, blue x, y, white x, y
  int established = 0;                    // bytes 35 to 37, 35 the highest
  // Each pair's bytes, or its width, aspect code and rate bits when used.
  struct StandardCode {
    int hActive = 0, aspect = 0, refresh = 0;
    bool unused = true;  // 01 01
  };
  std::array<StandardCode, 8> standardTimings{};
  std::array<DescriptorValue, 4> descriptors{};
  int extensionCount = 0;
  int checksum = 0;
};

// One data block of a CTA-861 block's collection: its tag (and for tag 7
// the extended tag), and what follows them as its kind's typed value
// (cta/DataBlocks.h keeps the kinds).
struct CtaDataBlock {
  int tag = 0;
  int extendedTag = -1;  // tag 7 only
  DataBlockValue value;
};

struct CtaBlock {
  int revision = 0;
  int dtdOffset = 0;           // byte 2
  std::array<int, 5> flags{};  // byte 3: underscan, basic audio, YCbCr 4:4:4, 4:2:2, native count
  std::vector<CtaDataBlock> dataBlocks;
  // The collection's bytes from the first block whose header overruns the
  // descriptor offset or the checksum (all of them when the offset is under 4).
  Bytes dataBlockTail;
  // From the descriptor offset: detailed timings and any display
  // descriptors among them, up to the first 18 zero bytes.
  std::vector<DescriptorValue> descriptors;
  Bytes padding;  // after them, to byte 126
  int checksum = 0;
};

// Any other extension: its tag, the bytes between, its checksum.
struct OtherBlock {
  int tag = 0;
  Bytes payload;  // bytes 1 to 126
  int checksum = 0;
};

}  // namespace edid

// The kinds with models of their own, in their folders; they build on the
// structures above.
#include "displayid/DisplayIdModel.h"
#include "other/OtherModel.h"

namespace edid {

struct ModelBlock {
  std::variant<BaseBlock, CtaBlock, OtherBlock, DisplayIdBlock, VtbExtBlock, BlockMapBlock> value;
};

struct EdidModel {
  std::vector<ModelBlock> blocks;
  Bytes trailing;  // a last block shorter than 128 bytes
};

// Block 0 is the base block whatever it holds; every other block is read
// by the kind its tag names (model/Kinds.h), an unknown one as its bytes.
EdidModel Parse(const Image& image);
Image Encode(const EdidModel& model);
// One 128-byte CTA-861 block, for the readers given a block alone.
CtaBlock ParseCtaBlock(const std::uint8_t* block);

}  // namespace edid
