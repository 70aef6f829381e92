// What a CEA-861 block says a sink can take beyond its modes: colorimetry,
// HDR static metadata, video capability, the HDMI Forum block (HF-VSDB or
// HF-SCDB) and the YCbCr 4:2:0 capability map. Values and names read as
// edid-decode prints them, so `show`, its JSON and a report from edid-decode
// can be set side by side.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cta/Cea.h"
#include "cta/ExtendedBlocks.h"
#include "report/Fields.h"

namespace edid {

struct HdrStaticMetadata {
  int offset = 0;
  std::vector<std::string> eotfs;    // "Traditional gamma - SDR luminance range", "SMPTE ST2084", ...
  std::vector<int> descriptorTypes;  // static metadata types: 1
  // cd/m², none when the block stops before the byte.
  std::optional<double> maxLuminance, maxFrameAvgLuminance, minLuminance;
};

struct VideoCapability {
  int offset = 0;
  std::string ycbcrQuantization, rgbQuantization;  // "No Data", "Selectable (via AVI YQ)"
  std::string ptScan, itScan, ceScan;              // "Always Underscanned", ...
};

struct HdmiForumInfo {
  int offset = 0;
  bool sinkCapabilityBlock = false;  // HF-SCDB (extended tag 0x79) rather than the vendor block
  int version = 0;
  int maxTmdsRateMHz = 0;  // 0: only the HDMI block's clock applies
  bool scdc = false, scdcReadRequest = false, cableStatus = false, ccbpci = false, lte340Scramble = false,
       independentView = false, dualView = false, osdDisparity = false;
  int maxFrlRate = 0;  // code 0 to 6
  bool uhdVic = false;
  std::vector<std::string> deepColor420;  // "DC_48bit_420", "DC_36bit_420", "DC_30bit_420"
  bool allm = false, fva = false, fapaStartLocation = false, cnmVrr = false, cinemaVrr = false,
       mDelta = false;
  int vrrMinHz = 0, vrrMaxHz = 0;  // 0: not given
  bool dsc12a = false, dscNative420 = false, dscAllBpp = false, dsc10bpc = false, dsc12bpc = false,
       dsc16bpc = false;
  int dscMaxFrlRate = 0, dscMaxSlices = 0, dscTotalChunkBytes = 0;  // 0: not given
};

// One short video reference of a video format preference block, most
// preferred first: a VIC, the n-th detailed timing (DTD), the n-th DisplayID
// type VII timing block (VTDB), the type VIII block (T8VTDB) or a resolution
// ID (RID, not decoded further). Reserved codes are left out, as edid-decode
// leaves them.
struct VideoFormatPreference {
  int offset = 0;
  std::string kind;  // "VIC", "DTD", "VTDB", "T8VTDB", "RID"
  int index = 0;     // the VIC, the 1-based place, the code of a RID; 0 for T8VTDB
};

struct HdrDynamicMetadata {
  int offset = 0;
  int type = 0;
  int version = -1;  // -1: the entry holds no version byte
};

// The InfoFrame block: how many vendor-specific InfoFrames the sink takes
// at once, and the InfoFrame types it lists (type 1 with its OUI).
struct InfoFrameBlock {
  int offset = 0;
  int vsifs = 0;
  struct Entry {
    int offset = 0, length = 0;  // its header byte on
    int type = 0;
    std::string oui;  // "00-0C-03" for type 1, else empty
  };
  std::vector<Entry> types;
};

// The room configuration block: the speakers of the room and, when the
// Display flag is set, the room's size and where the display stands in it.
struct RoomConfiguration {
  int offset = 0;
  std::optional<int> speakerCount;               // only with the Speaker flag
  std::vector<std::string> speakers;             // "FL/FR", "BC", ... as in speaker allocation
  bool speakerLocation = false;                  // the SLD flag: a speaker location block applies
  std::optional<std::array<int, 3>> maxDm;       // Xmax, Ymax, Zmax in dm
  std::optional<std::array<double, 3>> display;  // multiples of Xmax, Ymax, Zmax
};

// One speaker of the speaker location block.
struct SpeakerLocation {
  int offset = 0, length = 2;
  int channel = 0;
  bool active = false;
  std::string speaker;                            // "BR - Back Right"; empty for an unknown ID
  std::optional<std::array<double, 3>> position;  // multiples of Xmax, Ymax, Zmax; none when cut short
};

// AMD's FreeSync block (OUI 00-00-1A): the refresh range and, from version
// 2 on, the luminances (codes as in HDR static metadata, values in cd/m²).
struct AmdFreeSync {
  int offset = 0;
  int versionMajor = 0, versionMinor = 0;
  int minRefreshHz = 0, maxRefreshHz = 0;
  int flags1 = 0;
  std::optional<int> flags2;
  // Code and cd/m²; the values without local dimming only with flag 2.x bit 2.
  std::optional<std::pair<int, double>> maxLuminance, minLuminance, maxLuminanceNoLocalDimming,
      minLuminanceNoLocalDimming;
};

struct CeaCapabilities {
  std::vector<std::string>
      colorimetry;  // "xvYCC601", ..., "BT2020RGB", "Default", "sRGB", "ICtCp", "ST2113RGB"
  std::vector<int> colorimetryMetadata;  // the metadata profiles MD0 to MD3 it names, by number
  std::optional<HdrStaticMetadata> hdrStatic;
  std::optional<VideoCapability> videoCapability;
  std::optional<HdmiForumInfo> hdmiForum;
  bool hasY420Map = false;
  std::vector<int> y420CapabilityMap;  // the VICs of the video blocks the map marks
  bool hasVideoFormatPreference = false;
  std::vector<VideoFormatPreference> videoFormatPreferences;
  std::vector<HdrDynamicMetadata> hdrDynamicMetadata;
  std::optional<InfoFrameBlock> infoFrame;
  std::optional<RoomConfiguration> roomConfiguration;
  std::vector<SpeakerLocation> speakerLocations;
  std::optional<AmdFreeSync> amdFreeSync;
  std::optional<int> hdr10PlusApplicationVersion;  // the HDR10+ video block (OUI 90-84-8B)
};

// The first block of each kind counts; edid-decode warns of a second.
CeaCapabilities DecodeCeaCapabilities(const std::uint8_t* block, const CeaInfo& cea);

// edid-decode's wording of a Max_FRL_Rate code ("3 and 6 Gbps per lane on
// 3 lanes"); empty for 0.
std::string FrlRateText(int code);

// An extended block's part of the capabilities, and its fields in
// edid-decode's words, from its typed value.
void AddExtendedCapabilities(const DataBlockValue& value, const CeaDataBlock& dataBlock, const CeaInfo& cea,
                             CeaCapabilities& caps);
bool AddExtendedFields(const DataBlockValue& value, const CeaDataBlock& dataBlock, const CeaInfo& cea,
                       DecodedSection& section);
// The HDMI Forum fields of either block, the version at `versionAt`.
void AddHdmiForumFields(const HdmiForumInfo& forum, int versionAt, int end, DecodedSection& section);

// The HF-VSDB's and AMD FreeSync block's fields as named for a reader; the
// block's tag byte at `offset`. Nothing for an AMD block short of its flags.
// The HDMI Forum fields as the decoder reports them, from the vendor block
// or the sink capability block; the chunk size only when the block reaches
// its byte.
HdmiForumInfo ForumInfoOf(const HdmiForumFields& fields, int offset, bool reachesChunkByte);
HdmiForumInfo ForumInfoOf(const HdmiForumVsdb& vsdb, int offset);
std::optional<AmdFreeSync> AmdOf(const AmdVsdb& amd, int offset);

// Over all CEA blocks of the image, as edid-decode judges them: a video
// capability block somewhere (`missing-vcdb`) and no VIC named twice by the
// video data blocks (`duplicate-vic`).
void CheckCeaImage(const Bytes& image, std::vector<CheckFinding>& findings);

}  // namespace edid
