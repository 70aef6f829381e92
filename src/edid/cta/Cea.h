// The CEA-861 extension block: its header, the data-block collection up to
// the descriptor offset and the detailed timing descriptors after it, with
// the block's checks and field names beside the decoder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Base.h"
#include "cta/DataBlocks.h"
#include "model/Frame.h"
#include "model/Image.h"
#include "model/Kinds.h"
#include "report/Fields.h"
#include "timings/Modes.h"

namespace edid {

constexpr int kCeaTag = 0x02;
// Byte 3 of revision 2 and later: the sink takes basic audio.
constexpr std::uint8_t kCeaBasicAudio = 0x40;

struct CeaDataBlock {
  int offset = 0;         // of the tag byte, within the block
  int tag = 0;            // bits 7..5
  int extTag = -1;        // for tag 7 with a payload
  int length = 0;         // payload length, bits 4..0
  bool overruns = false;  // reaches past the descriptor offset
  int oui = -1;           // of a vendor-specific block
  int model = -1;  // its place in CeaInfo::model's data blocks; -1 for one the model carries raw in its tail
};

struct CeaVic {
  int offset = 0;  // of its byte, within the block
  int vic = 0;
  bool native = false;
  const VideoMode* mode = nullptr;  // null for a code the table lacks
};

struct ShortAudio {
  int offset = 0;
  int format = 0;      // audio format code, 1 = LPCM, 15 = extended
  int extension = -1;  // extended type code of format 15
  std::string name;    // "Linear PCM", "AC-3", ...
  int channels = 0;
  std::vector<double> ratesKHz;  // ascending
  std::vector<int> bitDepths;    // LPCM only
  int maxBitrateKbps = -1;       // codes 2 to 8 only
};

struct HdmiInfo {
  int offset = 0;
  std::string physicalAddress;         // "1.0.0.0"
  std::vector<std::string> deepColor;  // "DC_48bit", "DC_36bit", "DC_30bit", "DC_Y444"
  bool dviDual = false, supportsAi = false;
  int maxTmdsMHz = 0;                            // 0: not given
  int videoLatencyMs = -1, audioLatencyMs = -1;  // -1: not given; -2: no video/audio
  int interlacedVideoLatencyMs = -1, interlacedAudioLatencyMs = -1;
};

struct CeaInfo {
  CtaBlock model;  // the block's typed values, which everything below is read from
  // Each data block's value, in the order of `dataBlocks`: the model's, or
  // for one that runs past the offset that of the bytes before it.
  std::vector<DataBlockValue> values;
  int revision = 0;
  int dtdOffset = 0;
  std::vector<CeaDataBlock> dataBlocks;
  // The 18-byte descriptors from the offset on, display descriptors among
  // them, until 18 zero bytes or the end of the room before the checksum.
  std::vector<int> descriptorOffsets;

  // Byte 3, revision 2 on.
  bool underscan = false, basicAudio = false, ycbcr444 = false, ycbcr422 = false;
  std::optional<int> nativeDtds;  // none in revision 1: the field is not there
  std::vector<CeaVic> vics;       // of every video data block, in order
  std::vector<CeaVic> y420Vics;   // of every YCbCr 4:2:0 video data block
  std::vector<CeaVic> hdmiVics;   // HDMI VICs (1 to 4) of the HDMI block, with their CTA-861 modes
  std::vector<ShortAudio> audio;
  std::vector<std::string> speakers;  // "FL/FR", "LFE1", ...
  std::optional<HdmiInfo> hdmi;
  std::vector<TimingSlot> detailedTimings;
};

// The typed value of one of `cea.dataBlocks`; null for a block that is not
// one of them.
const DataBlockValue* ValueOf(const CeaInfo& cea, const CeaDataBlock& db);

// A short audio descriptor's fields as named for a reader, at `offset`.
ShortAudio AudioOf(const SadFields& sad, int offset);
// The HDMI block's fields as named for a reader; the block's tag byte at `offset`.
HdmiInfo HdmiInfoOf(const HdmiVsdb& hdmi, int offset);
// Where in the HDMI block's payload its groups start: the latencies, and
// the HDMI video flags.
int HdmiLatencyAt();
int HdmiVideoAt(const HdmiVsdb& hdmi);

// The abbreviation edid-decode prints for speaker allocation bit `bit` (0 to
// 23, the first byte's bits first); null for a reserved bit.
const char* SpeakerName(int bit);
// Read from the block's model alone.
CeaInfo DecodeCea(const CtaBlock& block);
// "Video", "Ext:Colorimetry", "Vendor-Specific OUI 00-0C-03", ...
std::string DataBlockName(const CeaDataBlock& dataBlock);
std::string DataBlockTypeName(const CeaDataBlock& dataBlock);

// The extension count the image claims: byte 126, or the count of an HDMI
// Forum override block (HF-EEODB) at the start of the first CEA block.
struct ExtensionClaim {
  int byte126 = 0;
  std::optional<int> eeodb;
  int Effective() const { return eeodb ? *eeodb : byte126; }
};
ExtensionClaim ClaimedExtensions(const Image& image);

// The descriptor offset and the data-block collection of block `index`.
void CheckCea(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);

// Name of the CEA block's field at byte `i`.
std::string CeaFieldName(const std::uint8_t* block, int i);

// The CEA block's sections for the decode tree.
void DecodeCeaFields(const std::uint8_t* block, DecodedBlock& out);

// Data blocks carried outside a CEA-861 block (a DisplayID section's
// CTA-861 data block): `length` bytes at `payload`, laid from byte 4 into a
// CEA-861 block of their own, which the CEA decoder reads as any other.
std::vector<std::uint8_t> CeaBlockOf(const std::uint8_t* payload, int length);
// Their sections for the decode tree, with the offsets of the carrying
// block, where the payload starts at `offset`.
void AddCarriedCeaSections(const std::uint8_t* payload, int length, int offset,
                           std::vector<DecodedSection>& out);

}  // namespace edid
