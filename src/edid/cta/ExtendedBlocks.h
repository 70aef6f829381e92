// The extended-tag data blocks (tag 7) as typed values: each kind's fields
// with every bit of its payload (the bytes after the extended tag) carried,
// reserved bits, bytes past what the kind defines and a cut-short end
// included, so encoding a parsed payload gives its bytes back. Their codecs
// (cta/private/Codecs.h) join them to the table of data-block kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Frame.h"

namespace edid {

// A kind laid out by position (cta/private/Codecs.h): the bytes of its
// layout the payload holds and those that follow it.
struct LayoutTail {
  int bytes = 0;
  Bytes extra;
};

// 0x00: quantization and scan behaviour.
struct VideoCapabilityBlock : LayoutTail {
  static constexpr int kSize = 1;
  int ycbcrQuantization = 0, rgbQuantization = 0;  // selectable through the AVI InfoFrame
  int ptScan = 0, itScan = 0, ceScan = 0;          // 0 none/no data, 1 over, 2 under, 3 both
  template <class V>
  void Fields(V& v);
};

// 0x02: the VESA display device block, 30 bytes of interface, panel,
// audio, frame rate, colour and response fields, each as stored.
struct DisplayDeviceBlock : LayoutTail {
  static constexpr int kSize = 30;
  int interfaceType = 0, interfaceLanes = 0, interfaceVersion = 0, interfaceRelease = 0;
  int contentProtection = 0, minClock = 0, maxClock = 0;  // MHz
  int nativeWidth = 0, nativeHeight = 0, aspectRatio = 0;
  int orientation = 0, rotation = 0, zeroPixel = 0, scanDirection = 0, subpixel = 0;
  int hPitch = 0, vPitch = 0;  // 0.01 mm
  int dithering = 0, directDrive = 0, overdrive = 0, deinterlacing = 0, reserved14 = 0;
  int audioSupport = 0, separateAudioInputs = 0, audioInputOverride = 0, reserved15 = 0, audioDelay = 0;
  int frameRateConversion = 0, frameRateRange = 0, nominalFrameRate = 0;
  int interfaceBitDepth = 0, displayBitDepth = 0;  // less one
  std::array<int, 6> primaries{};                  // 4x, 4y, 5x, 5y, 6x, 6y: ten bits each
  int reserved21 = 0, additionalPrimaries = 0;
  int responseWhiteToBlack = 0, responseTime = 0, hOverscan = 0, vOverscan = 0;
  template <class V>
  void Fields(V& v);
};

// 0x05: the colorimetries and the gamut metadata profiles MD0 to MD3.
struct ColorimetryBlock : LayoutTail {
  static constexpr int kSize = 2;
  std::array<int, 8> colorimetry{};  // byte 0 from bit 0: xvYCC601 ... BT2020RGB
  std::array<int, 4> metadata{};     // MD0 to MD3
  std::array<int, 4> more{};         // byte 1 bits 4 to 7: Default, sRGB, ICtCp, ST2113RGB
  template <class V>
  void Fields(V& v);
};

// 0x06: transfer functions, metadata types and the desired luminances.
struct HdrStaticBlock : LayoutTail {
  static constexpr int kSize = 5;
  std::array<int, 4> eotfs{};  // SDR gamma, HDR gamma, SMPTE ST2084, HLG
  int eotfReserved = 0;
  int metadataTypes = 0;                                             // bit 0: static metadata type 1
  int maxLuminance = 0, maxFrameAvgLuminance = 0, minLuminance = 0;  // codes
  template <class V>
  void Fields(V& v);
};

// 0x07: each entry a type and its bytes (the first's low nibble its version).
struct HdrDynamicBlock {
  struct Entry {
    int type = 0;
    Bytes data;
  };
  std::vector<Entry> entries;
  Bytes extra;  // from the first entry that does not fit
};

// 0x0D: the short video references, most preferred first.
struct VideoFormatPreferenceBlock {
  Bytes svrs;
};

// 0x0E: VICs that take 4:2:0 only; 0x0F: which VICs of the video blocks
// take it too (an empty bitmap names them all).
struct Y420VideoBlock {
  Bytes codes;
};
struct Y420MapBlock {
  Bytes bitmap;
};

// 0x01 by OUI 90-84-8B: HDR10+, its one byte typed. Other vendors' video
// and audio blocks are the vendor-specific kind's (an OUI and its bytes).
struct Hdr10PlusBlock : LayoutTail {
  static constexpr int kSize = 4;  // the OUI first
  int oui = 0x90848B;
  int applicationVersion = 0;
  template <class V>
  void Fields(V& v);
};

// 0x01 by OUI 00-D0-46: Dolby Vision, by its version's layout (version 0
// in 21 bytes after the OUI, version 1 in 7 or 10, version 2 in 7); any
// other version or size is carried as bytes. Chromaticities and
// luminances are the codes as stored.
constexpr int kOuiDolbyVision = 0x00D046;
struct DolbyVisionBlock {
  int oui = kOuiDolbyVision;
  int version = 0;
  bool longForm = false;  // version 1 in 10 bytes: whole-byte chromaticities
  int yuv422_12bit = 0, supports2160p60 = 0, backlightControl = 0, globalDimming = 0, dmVersion = 0;
  int targetMaxLuminance = 0, targetMinLuminance = 0, colorimetry = 0, lowLatency = 0;
  int targetMinPq = 0, targetMaxPq = 0, backlightMinLuma = 0, interface = 0, bits444 = 0;
  int rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0, wx = 0, wy = 0;
  int reserved0 = 0, reserved1 = 0, reserved2 = 0;
  template <class V>
  void Fields(V& v);
  // The bytes after the OUI its version's layout takes; 0 for none.
  static int SizeOf(int version, bool longForm);
};

// 0x12: stream fields, the 3D audio descriptors and their speaker allocation.
struct HdmiAudioFields {
  static constexpr int kSize = 2;
  int maxStreams = 0, nonMixed = 0, reserved0 = 0, descriptorCount = 0, reserved1 = 0;
  template <class V>
  void Fields(V& v);
};
struct HdmiAudioBlock {
  HdmiAudioFields head;            // its `extra` stays empty: the lists below follow it
  std::vector<Bytes> descriptors;  // 4 bytes each
  Bytes speakerAllocation;         // 4 bytes, after at least one descriptor
  Bytes extra;
};

// 0x13: the room's speakers and where the display stands.
struct RoomConfigurationBlock : LayoutTail {
  static constexpr int kSize = 10;
  int speakerCount = 0;  // less one
  int speakerLocation = 0, speakerCountValid = 0, displayValid = 0;
  int speakers = 0;  // speaker allocation bits
  std::array<int, 3> maxDm{};
  std::array<int, 3> display{};  // 64ths of each extent
  template <class V>
  void Fields(V& v);
};

// 0x14: each speaker's channel, flags, ID and position (when COORD is set
// and the block holds it).
struct SpeakerLocationEntry : LayoutTail {
  static constexpr int kSize = 5;
  int channel = 0, active = 0, coordinates = 0, reserved = 0, speaker = 0, speakerReserved = 0;
  std::array<int, 3> position{};
  template <class V>
  void Fields(V& v);
};
struct SpeakerLocationBlock {
  std::vector<SpeakerLocationEntry> entries;
  Bytes extra;
};

// 0x20: the InfoFrames a sink takes.
struct InfoFrameDataBlock {
  int headerLength = 0;  // as declared: bytes of header after the two
  int headerReserved = 0;
  int vsifs = 0;
  Bytes header;  // the extra header bytes the block holds
  struct Entry {
    int length = 0;  // as declared
    int type = 0;
    int oui = -1;  // type 1 only
    Bytes data;    // the bytes the block holds of those declared
  };
  std::vector<Entry> entries;
  Bytes extra;
};

// 0x78: the extension count that overrides byte 126.
struct EeodbBlock : LayoutTail {
  static constexpr int kSize = 1;
  int extensionCount = 0;
  template <class V>
  void Fields(V& v);
};

}  // namespace edid
