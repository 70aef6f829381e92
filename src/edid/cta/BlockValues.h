// The typed value of each kind of CTA-861 data block, and the raw form any
// block takes when no kind's fields can hold its bytes as they are. The
// table in cta/DataBlocks.h makes, encodes, prints and checks them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "cta/ExtendedBlocks.h"
#include "model/Frame.h"

namespace edid {

// A block of no known kind, or one whose bytes its kind's fields cannot
// lay out again exactly (a wrong length, a field that runs past the end).
struct RawDataBlock {
  Bytes bytes;  // after the tag byte (and the extended tag)
};

// One entry of a video data block. Only VICs 1 to 64 can be native.
struct VicEntry {
  int vic = 0;
  bool native = false;
  bool operator==(const VicEntry&) const = default;
};

struct VideoDataBlock {
  std::vector<VicEntry> svds;
};

// A short audio descriptor's bits as stored: `channels` is the count less
// one, `detail` the third byte (bit depths, bit rate or the format's own).
struct SadFields {
  int reserved0 = 0, format = 0, channels = 0, reserved1 = 0, rates = 0, detail = 0;
  bool operator==(const SadFields&) const = default;
};

struct AudioDataBlock {
  std::vector<SadFields> sads;
  Bytes tail;  // one or two bytes past the last whole descriptor
};

struct SpeakerDataBlock {
  int allocation = 0;  // the three bytes, the first in bits 0 to 7
  Bytes extra;         // past the third
};

// A vendor-specific block of an OUI no kind types: the OUI and the rest.
struct VendorDataBlock {
  int oui = 0;  // as the bytes give it, least significant first
  Bytes data;
};

// The HDMI vendor-specific block. Each group of fields is there when the
// block reaches it (and its flag, where one announces it); reading stops at
// the first that does not fit, and the bytes from there are `extra`.
struct HdmiVsdb {
  int oui = 0x000C03;
  std::array<int, 4> address{};  // physical address A.B.C.D
  struct Features {
    int supportsAi = 0, dc48 = 0, dc36 = 0, dc30 = 0, dcY444 = 0, reserved = 0, dviDual = 0;
  };
  std::optional<Features> features;
  std::optional<int> maxTmds;  // 5 MHz steps
  struct Presence {
    int latency = 0, interlacedLatency = 0, video = 0, reserved = 0, contentTypes = 0;
  };
  std::optional<Presence> presence;
  // Each a code: 0 not given, 255 not supported, else 1 + ms / 2.
  struct Latency {
    int video = 0, audio = 0;
  };
  std::optional<Latency> latency, interlacedLatency;
  struct Video {
    int present3d = 0, multi3d = 0, imageSize = 0, reserved = 0;
    std::vector<int> hdmiVics;
  };
  std::optional<Video> video;
  // A 2D_VIC_order entry: a VIC by its place in the video data blocks and
  // its 3D structure; from structure 8 a second byte with the detail.
  struct VicOrder {
    int place = 0, structure = 0, detail = 0, reserved = 0;
  };
  struct ThreeD {
    int structureAll = 0;  // with 3D_Multi_present 1 or 2
    int mask = 0;          // with 3D_Multi_present 2
    std::vector<VicOrder> orders;
  };
  std::optional<ThreeD> threeD;
  // HDMI_3D_LEN as stored, when the 3D fields it announces are not there
  // to be typed (the block ends first); they are in `extra` then.
  std::optional<int> length3d;
  Bytes extra;
};

// The HDMI Forum's sink fields, from the version on: the HF-VSDB holds them
// after its OUI, the HF-SCDB after two reserved bytes.
struct HdmiForumFields {
  int version = 0, maxTmdsRate = 0;  // 5 MHz steps
  int scdc = 0, readRequest = 0, cableStatus = 0, ccbpci = 0, lte340Scramble = 0, independentView = 0,
      dualView = 0, osdDisparity = 0;
  int maxFrlRate = 0, uhdVic = 0, dc48_420 = 0, dc36_420 = 0, dc30_420 = 0;
  int fapaEndExtended = 0, qms = 0, mDelta = 0, cinemaVrr = 0, cnmVrr = 0, fapaStartLocation = 0, allm = 0,
      fva = 0;
  int vrrMin = 0, vrrMax = 0;
  int dsc12a = 0, dscNative420 = 0, qmsTfrMax = 0, qmsTfrMin = 0, dscAllBpp = 0, dsc16bpc = 0, dsc12bpc = 0,
      dsc10bpc = 0;
  int dscMaxFrlRate = 0, dscMaxSlices = 0, reserved = 0, dscTotalChunk = 0;
};

// The fields of a block laid out by position are there up to `bytes` (the
// payload bytes they reach); the rest of the payload is `extra`.
struct HdmiForumVsdb {
  int oui = 0xC45DD8;
  HdmiForumFields fields;
  int bytes = 0;
  Bytes extra;
};

struct AmdVsdb {
  int oui = 0x00001A;
  int versionMajor = 0, versionMinor = 0, minRefreshHz = 0, maxRefreshHz = 0, flags1 = 0;
  int flags2 = 0, maxLuminance = 0, minLuminance = 0, maxLuminanceNoLocalDimming = 0,
      minLuminanceNoLocalDimming = 0;  // version 2 on
  int bytes = 0;
  Bytes extra;
};

// 0x79, the HF-SCDB: the HDMI Forum's sink fields after two reserved bytes,
// laid out by position as the HF-VSDB's are.
struct SinkCapabilityBlock {
  int reserved = 0;
  HdmiForumFields fields;
  int bytes = 0;
  Bytes extra;
};

using DataBlockValue =
    std::variant<RawDataBlock, VideoDataBlock, AudioDataBlock, SpeakerDataBlock, VendorDataBlock, HdmiVsdb,
                 HdmiForumVsdb, AmdVsdb,
                 // The extended-tag kinds (cta/ExtendedBlocks.h).
                 VideoCapabilityBlock, ColorimetryBlock, HdrStaticBlock, HdrDynamicBlock,
                 VideoFormatPreferenceBlock, Y420VideoBlock, Y420MapBlock, Hdr10PlusBlock, HdmiAudioBlock,
                 RoomConfigurationBlock, SpeakerLocationBlock, InfoFrameDataBlock, EeodbBlock,
                 SinkCapabilityBlock, DolbyVisionBlock, DisplayDeviceBlock>;

}  // namespace edid
