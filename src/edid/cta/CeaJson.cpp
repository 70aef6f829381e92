// A CEA-861 block's JSON object: its data blocks, VICs, audio, HDMI
// fields and the capability blocks.
#include <sstream>

#include "cta/Cea.h"
#include "cta/private/Capabilities.h"
#include "report/Json.h"
#include "report/private/JsonWriter.h"

namespace edid {

namespace {

// Builds a fragment, not a whole object: the text starts with a comma, so it must follow at least
// one member of an object that is already open. The top-level keys come out whatever the block
// holds. Lists go through List, and the single capabilities are null when their optional is empty,
// so a reader of the JSON can tell a missing block from a missing key.
std::string CapabilitiesJson(const std::uint8_t* b, const CeaInfo& cea) {
  const CeaCapabilities caps = DecodeCeaCapabilities(b, cea);
  // Reduces the entries to bare VIC numbers. The native mark and the mode are dropped here, unlike
  // in the fuller "vics" list that CeaJson writes.
  auto vicNumbers = [](const std::vector<CeaVic>& vics) {
    return List(vics, [](const CeaVic& v) { return std::to_string(v.vic); });
  };
  auto strings = [](const std::vector<std::string>& items) { return List(items, JsonString); };
  std::ostringstream out;
  out << ", \"hdmiVics\": " << vicNumbers(cea.hdmiVics) << ", \"y420Vics\": " << vicNumbers(cea.y420Vics)
      << ", \"y420CapabilityMap\": "
      << List(caps.y420CapabilityMap, [](int vic) { return std::to_string(vic); })
      << ", \"colorimetry\": " << strings(caps.colorimetry) << ", \"colorimetryMetadata\": "
      << List(caps.colorimetryMetadata, [](int md) { return std::to_string(md); })
      << ", \"hdrStaticMetadata\": ";
  // The reference binds to the optional itself and the condition tests whether it holds a value,
  // so nothing is copied. The same pattern serves the other optional capabilities below.
  if (const auto& h = caps.hdrStatic)
    out << "{\"eotfs\": " << strings(h->eotfs)
        << ", \"staticMetadataTypes\": " << List(h->descriptorTypes, [](int t) { return std::to_string(t); })
        << ", \"maxLuminance\": " << Optional(h->maxLuminance)
        << ", \"maxFrameAvgLuminance\": " << Optional(h->maxFrameAvgLuminance)
        << ", \"minLuminance\": " << Optional(h->minLuminance) << "}";
  else
    out << "null";
  out << ", \"hdmiForum\": ";
  // Both HDMI Forum forms share this one key, and the "block" member says which of the two the
  // fields came from. Fields where a zero carries no rate or size go through PositiveOrNull, while
  // maxFrlRate, dscMaxFrlRate and dscMaxSlices are written as the numbers they are, zero included.
  if (const auto& f = caps.hdmiForum)
    out << "{\"block\": " << (f->sinkCapabilityBlock ? "\"HF-SCDB\"" : "\"HF-VSDB\"")
        << ", \"version\": " << f->version << ", \"maxTmdsRateMHz\": " << PositiveOrNull(f->maxTmdsRateMHz)
        << ", \"scdc\": " << Bool(f->scdc) << ", \"scdcReadRequest\": " << Bool(f->scdcReadRequest)
        << ", \"cableStatus\": " << Bool(f->cableStatus) << ", \"ccbpci\": " << Bool(f->ccbpci)
        << ", \"lte340McscScramble\": " << Bool(f->lte340Scramble)
        << ", \"independentView\": " << Bool(f->independentView) << ", \"dualView\": " << Bool(f->dualView)
        << ", \"osdDisparity\": " << Bool(f->osdDisparity) << ", \"maxFrlRate\": " << f->maxFrlRate
        << ", \"uhdVic\": " << Bool(f->uhdVic) << ", \"deepColor420\": " << strings(f->deepColor420)
        << ", \"allm\": " << Bool(f->allm) << ", \"fva\": " << Bool(f->fva)
        << ", \"cnmVrr\": " << Bool(f->cnmVrr) << ", \"cinemaVrr\": " << Bool(f->cinemaVrr)
        << ", \"mDelta\": " << Bool(f->mDelta) << ", \"vrrMinHz\": " << PositiveOrNull(f->vrrMinHz)
        << ", \"vrrMaxHz\": " << PositiveOrNull(f->vrrMaxHz)
        << ", \"fapaStartLocation\": " << Bool(f->fapaStartLocation) << ", \"dsc\": " << Bool(f->dsc12a)
        << ", \"dscNative420\": " << Bool(f->dscNative420) << ", \"dscAllBpp\": " << Bool(f->dscAllBpp)
        << ", \"dsc10bpc\": " << Bool(f->dsc10bpc) << ", \"dsc12bpc\": " << Bool(f->dsc12bpc)
        << ", \"dsc16bpc\": " << Bool(f->dsc16bpc) << ", \"dscMaxFrlRate\": " << f->dscMaxFrlRate
        << ", \"dscMaxSlices\": " << f->dscMaxSlices
        << ", \"dscTotalChunkBytes\": " << PositiveOrNull(f->dscTotalChunkBytes) << "}";
  else
    out << "null";
  out << ", \"videoFormatPreferences\": ";
  // The separate flag keeps two cases apart: without the block the value is null, while a block
  // that lists no preference still gives a list, an empty one.
  if (caps.hasVideoFormatPreference)
    out << List(caps.videoFormatPreferences, [](const VideoFormatPreference& v) {
      return "{\"kind\": " + JsonString(v.kind) + ", \"index\": " + std::to_string(v.index) + "}";
    });
  else
    out << "null";
  out << ", \"hdrDynamicMetadata\": " << List(caps.hdrDynamicMetadata, [](const HdrDynamicMetadata& h) {
    // A negative version marks an entry that has none and becomes null; version 0 is a real value
    // and is written.
    return "{\"type\": " + std::to_string(h.type) +
           ", \"version\": " + (h.version >= 0 ? std::to_string(h.version) : "null") + "}";
  });
  out << ", \"infoFrame\": ";
  if (const auto& f = caps.infoFrame)
    out << "{\"vsifs\": " << f->vsifs << ", \"types\": "
        << List(f->types,
                [](const InfoFrameBlock::Entry& e) {
                  // The OUI is held as text, and an empty one means that this entry has none, so
                  // it is written as null and not as an empty string.
                  return "{\"type\": " + std::to_string(e.type) +
                         ", \"oui\": " + (e.oui.empty() ? "null" : JsonString(e.oui)) + "}";
                })
        << "}";
  else
    out << "null";
  // Shared by the room's display and the position of each speaker. The three values are present or
  // absent together, so a missing triple is one null and not an object of nulls.
  const auto triple = [](const auto& v) {
    return v ? "{\"x\": " + Number((*v)[0]) + ", \"y\": " + Number((*v)[1]) + ", \"z\": " + Number((*v)[2]) +
                   "}"
             : std::string("null");
  };
  out << ", \"roomConfiguration\": ";
  // The block can be there while its parts are not: speakerCount and maxDm each have their own
  // null. maxDm is spelled out here because its parts are written as integers, where triple
  // formats them through Number.
  if (const auto& r = caps.roomConfiguration)
    out << "{\"speakerCount\": " << (r->speakerCount ? std::to_string(*r->speakerCount) : "null")
        << ", \"speakers\": " << strings(r->speakers) << ", \"speakerLocation\": " << Bool(r->speakerLocation)
        << ", \"maxDm\": "
        << (r->maxDm ? "{\"x\": " + std::to_string((*r->maxDm)[0]) + ", \"y\": " +
                           std::to_string((*r->maxDm)[1]) + ", \"z\": " + std::to_string((*r->maxDm)[2]) + "}"
                     : "null")
        << ", \"display\": " << triple(r->display) << "}";
  else
    out << "null";
  out << ", \"speakerLocations\": " << List(caps.speakerLocations, [&](const SpeakerLocation& s) {
    // Keeps the abbreviation before " - " of a speaker's name, so a name of the form "FL - Front
    // Left" gives "FL". Without that separator find returns npos and substr keeps the whole name.
    return "{\"channel\": " + std::to_string(s.channel) + ", \"active\": " + Bool(s.active) +
           ", \"speaker\": " +
           (s.speaker.empty() ? "null" : JsonString(s.speaker.substr(0, s.speaker.find(" - ")))) +
           ", \"position\": " + triple(s.position) + "}";
  });
  out << ", \"amdFreeSync\": ";
  if (const auto& a = caps.amdFreeSync) {
    // Each luminance is a pair of an integer and a double, and the JSON carries just the double.
    const auto luminance = [](const std::optional<std::pair<int, double>>& v) {
      return v ? Number(v->second) : std::string("null");
    };
    // The version is a string, so that major 1 and minor 10 stay "1.10" and do not collapse into
    // the number 1.1.
    out << "{\"version\": "
        << JsonString(std::to_string(a->versionMajor) + "." + std::to_string(a->versionMinor))
        << ", \"minRefreshHz\": " << a->minRefreshHz << ", \"maxRefreshHz\": " << a->maxRefreshHz
        << ", \"flags1\": " << a->flags1
        << ", \"flags2\": " << (a->flags2 ? std::to_string(*a->flags2) : "null")
        << ", \"maxLuminance\": " << luminance(a->maxLuminance)
        << ", \"minLuminance\": " << luminance(a->minLuminance)
        << ", \"maxLuminanceNoLocalDimming\": " << luminance(a->maxLuminanceNoLocalDimming)
        << ", \"minLuminanceNoLocalDimming\": " << luminance(a->minLuminanceNoLocalDimming) << "}";
  } else {
    out << "null";
  }
  out << ", \"hdr10Plus\": ";
  // Presence is tested, not the value, so an application version of 0 is still written.
  if (caps.hdr10PlusApplicationVersion)
    out << "{\"applicationVersion\": " << *caps.hdr10PlusApplicationVersion << "}";
  else
    out << "null";
  out << ", \"videoCapability\": ";
  if (const auto& v = caps.videoCapability)
    out << "{\"ycbcrQuantization\": " << JsonString(v->ycbcrQuantization)
        << ", \"rgbQuantization\": " << JsonString(v->rgbQuantization)
        << ", \"ptScan\": " << JsonString(v->ptScan) << ", \"itScan\": " << JsonString(v->itScan)
        << ", \"ceScan\": " << JsonString(v->ceScan) << "}";
  else
    out << "null";
  return out.str();
}

// Continues the object begun by CeaBlockJson, again with a leading comma. The raw bytes are not
// read here; they are passed on to CapabilitiesJson, which needs them to decode the capability
// blocks.
std::string CeaJson(const std::uint8_t* b, const CeaInfo& cea) {
  std::ostringstream out;
  // nativeDtds is null when the revision has no such field, which differs from a count of 0.
  out << ", \"underscan\": " << Bool(cea.underscan) << ", \"basicAudio\": " << Bool(cea.basicAudio)
      << ", \"ycbcr444\": " << Bool(cea.ycbcr444) << ", \"ycbcr422\": " << Bool(cea.ycbcr422)
      << ", \"nativeDtds\": " << (cea.nativeDtds ? std::to_string(*cea.nativeDtds) : "null");
  out << ", \"vics\": " << List(cea.vics, [](const CeaVic& v) {
    std::string s = "{\"vic\": " + std::to_string(v.vic) + ", \"native\": " + Bool(v.native);
    // A VIC the mode table lacks has a null mode. Its entry still carries the four timing keys, as
    // nulls, so that entries have the same shape whether the code is known or not.
    if (v.mode)
      s += ", \"hActive\": " + std::to_string(v.mode->hActive) +
           ", \"vActive\": " + std::to_string(v.mode->vActive) +
           ", \"interlaced\": " + Bool(v.mode->interlaced) +
           ", \"refreshHz\": " + Number(v.mode->RefreshHz());
    else
      s += ", \"hActive\": null, \"vActive\": null, \"interlaced\": null, \"refreshHz\": null";
    return s + "}";
  });
  out << ", \"audio\": " << List(cea.audio, [](const ShortAudio& a) {
    std::string s = "{\"format\": " + std::to_string(a.format) + ", \"name\": " + JsonString(a.name) +
                    ", \"channels\": " + std::to_string(a.channels) +
                    ", \"ratesKHz\": " + List(a.ratesKHz, [](double r) { return Short(r); });
    // Bit depths belong to LPCM, format 1. For other formats the key is null, which sets them
    // apart from an LPCM descriptor that names no depth.
    s += ", \"bitDepths\": " +
         (a.format == 1 ? List(a.bitDepths, [](int d) { return std::to_string(d); }) : std::string("null"));
    s += ", \"maxBitrateKbps\": " + ValueOrNull(a.maxBitrateKbps);
    return s + "}";
  });
  out << ", \"speakers\": " << List(cea.speakers, [](const std::string& sp) { return JsonString(sp); });
  out << ", \"hdmi\": ";
  // A maxTmdsMHz of 0 stands for "not given" and becomes null. The latencies, supportsAi and
  // dviDual of HdmiInfo are not part of this object.
  if (cea.hdmi)
    out << "{\"physicalAddress\": " << JsonString(cea.hdmi->physicalAddress)
        << ", \"maxTmdsMHz\": " << (cea.hdmi->maxTmdsMHz ? std::to_string(cea.hdmi->maxTmdsMHz) : "null")
        << ", \"deepColor\": "
        << List(cea.hdmi->deepColor, [](const std::string& d) { return JsonString(d); }) << "}";
  else
    out << "null";
  out << ", \"detailedTimings\": " << List(cea.detailedTimings, SlotJson);
  out << CapabilitiesJson(b, cea);
  return out.str();
}

}  // namespace

// Returns members without the enclosing braces and with a leading comma, so the caller opens the
// object, writes at least one member first and closes it. The block is decoded once, and the
// result is shared by the helpers.
std::string CeaBlockJson(const std::uint8_t* b) {
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
  std::ostringstream out;
  out << ", \"type\": \"CEA-861\", \"revision\": " << cea.revision << ", \"dtdOffset\": " << cea.dtdOffset
      << ", \"dataBlocks\": [";
  // A block that runs past the descriptor offset is listed too, with "overruns" set, and so keeps
  // its place in the order.
  for (std::size_t i = 0; i < cea.dataBlocks.size(); ++i) {
    const CeaDataBlock& db = cea.dataBlocks[i];
    out << (i ? ", " : "") << "{\"offset\": " << db.offset << ", \"name\": " << JsonString(DataBlockName(db))
        << ", \"tag\": " << db.tag << ", \"length\": " << db.length << ", \"overruns\": " << Bool(db.overruns)
        << "}";
  }
  // The bracket closes the dataBlocks array before the rest is added; the fragment that follows
  // brings its own comma.
  out << "]" << CeaJson(b, cea);
  return out.str();
}

}  // namespace edid
