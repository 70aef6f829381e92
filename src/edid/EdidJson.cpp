/*
 * Turns decoded EDID data, check findings, byte differences and display lists into JSON text,
 * built by joining strings rather than through a JSON library. The small helpers fix how numbers,
 * truth values, absent values and strings look, and the larger ones combine them. ShowJson walks
 * the image block by block, decodes the block by its kind and hands the result to the matching
 * fragment writer. Those fragment writers start with a comma and leave the object open, so they
 * must be called inside an object that already has a member, and the caller closes it. No state is
 * kept between calls.
 */
#include "EdidJson.h"

#include <cstdio>
#include <sstream>

#include "EdidCeaCapabilities.h"
#include "EdidDisplayIdParts.h"
#include "EdidModeList.h"

namespace edid {

namespace {

// Keeps trailing zeros, unlike Short: 59.94 gives "59.940" and 60 gives "60.000". The buffer
// bounds the result at 31 characters, since snprintf cuts longer text.
std::string Number(double value, int decimals = 3) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Gives the bare JSON words. Streaming a bool straight into an ostringstream would write 1 or 0
// instead.
std::string Bool(bool value) { return value ? "true" : "false"; }

// An absent timing becomes a bare null, so the key that the caller has already written still gets
// a valid value.
std::string TimingJson(const std::optional<DetailedTiming>& timing) {
  if (!timing) return "null";
  return "{\"hActive\": " + std::to_string(timing->hActive) +
         ", \"vActive\": " + std::to_string(timing->vActive) +
         ", \"interlaced\": " + Bool(timing->interlaced) +
         ", \"pixelClockMHz\": " + Number(timing->pixelClockMHz) +
         ", \"refreshHz\": " + Number(timing->refreshHz) + "}";
}

// Negative means absent here and zero is a real value that gets written. PositiveOrNull is the
// variant for fields where zero means absent as well.
std::string ValueOrNull(int value) { return value < 0 ? "null" : std::to_string(value); }

// A rate or a fraction: up to three decimals, no trailing zeros ("44.1", "60").
std::string Short(double value) {
  char text[32];
  // Writes four decimals first and then strips: 44.1 becomes "44.1000" and ends as "44.1", while
  // 0.3127 keeps its four digits.
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The loop above stops at the point, so zeros of the whole part survive: 60 goes from "60.0000"
  // to "60." and then to "60", not to "6".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The short form for modes given as just a size and a rate, as established and standard timings
// are. SlotJson writes the full timing.
std::string ModeJson(const VideoMode& m) {
  return "{\"hActive\": " + std::to_string(m.hActive) + ", \"vActive\": " + std::to_string(m.vActive) +
         ", \"refreshHz\": " + std::to_string(m.refreshHz) + "}";
}

// Shared by the base block, the CEA block and, through DisplayIdTimingJson, the DisplayID timings.
// The last of these strips the final character to add members, so the text must keep ending in a
// single closing brace.
std::string SlotJson(const TimingSlot& s) {
  const Timing& t = s.timing;
  const bool separate = s.DigitalSeparateSync();
  // The polarity flags have a meaning just for digital separate sync. For other sync types both
  // keys are still written, with null, so a reader can tell "not stated" from "negative".
  auto polarity = [separate](bool positive) { return separate ? Bool(positive) : std::string("null"); };
  std::ostringstream out;
  // The height comes from FrameHeight() rather than from a raw field, so that interlaced and
  // progressive timings go through the same rule.
  out << "{\"hActive\": " << t.hActive << ", \"vActive\": " << t.FrameHeight()
      << ", \"interlaced\": " << Bool(t.interlaced) << ", \"pixelClockKHz\": " << t.pixelClockKHz
      << ", \"hFront\": " << t.hFront << ", \"hSync\": " << t.hSync << ", \"hBack\": " << t.hBack
      << ", \"vFront\": " << t.vFront << ", \"vSync\": " << t.vSync << ", \"vBack\": " << t.vBack
      << ", \"hBorder\": " << t.hBorder << ", \"vBorder\": " << t.vBorder
      << ", \"hSyncPositive\": " << polarity(t.hSyncPositive)
      << ", \"vSyncPositive\": " << polarity(t.vSyncPositive) << ", \"widthMm\": " << t.hImageMm
      << ", \"heightMm\": " << t.vImageMm << ", \"refreshHz\": " << Number(t.RefreshHz()) << "}";
  return out.str();
}

// Joins the items with ", " between them and gives "[]" for an empty vector. The callback must
// return a std::string, because its result is added to a character pointer, and it must return
// complete JSON, because nothing is quoted or escaped here.
template <typename T, typename F>
std::string List(const std::vector<T>& items, F each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + each(items[i]);
  return out + "]";
}

// Writes the tail of the base block's object. It begins with a comma and adds no closing brace,
// because ShowJson still appends the checksum members.
std::string BaseJson(const BaseInfo& base) {
  std::ostringstream out;
  out << ", \"screenSizeCm\": ";
  if (base.screenSizeCm)
    out << "{\"width\": " << base.screenSizeCm->first << ", \"height\": " << base.screenSizeCm->second << "}";
  else
    out << "null";
  out << ", \"gamma\": " << (base.gamma ? Short(*base.gamma) : "null");
  const Chromaticity& c = base.chromaticity;
  // Uses Short, so coordinates keep up to four decimals where Number would round them to three.
  auto point = [](double x, double y) { return "{\"x\": " + Short(x) + ", \"y\": " + Short(y) + "}"; };
  out << ", \"chromaticity\": {\"red\": " << point(c.redX, c.redY)
      << ", \"green\": " << point(c.greenX, c.greenY) << ", \"blue\": " << point(c.blueX, c.blueY)
      << ", \"white\": " << point(c.whiteX, c.whiteY) << "}";
  out << ", \"established\": "
      << List(base.established, [](const EstablishedMode& e) { return ModeJson(e.mode); });
  out << ", \"standardTimings\": "
      << List(base.standardTimings, [](const StandardTiming& st) { return ModeJson(st.mode); });
  out << ", \"detailedTimings\": " << List(base.detailedTimings, SlotJson);
  out << ", \"rangeLimits\": ";
  if (base.rangeLimits) {
    // The pixel clock is the one limit with a null form: zero or less is taken as not given, while
    // the other four limits are written as they are.
    const RangeLimits& r = *base.rangeLimits;
    out << "{\"minVHz\": " << r.minVHz << ", \"maxVHz\": " << r.maxVHz << ", \"minHKHz\": " << r.minHKHz
        << ", \"maxHKHz\": " << r.maxHKHz
        << ", \"maxPixelClockMHz\": " << (r.maxPixelClockMHz > 0 ? Short(r.maxPixelClockMHz) : "null")
        << ", \"kind\": " << JsonString(r.kind) << "}";
  } else {
    out << "null";
  }
  out << ", \"descriptors\": " << List(base.descriptors, [](const DescriptorSlot& d) {
    return "{\"slot\": " + std::to_string(d.slot) + ", \"kind\": " + JsonString(d.kind) + "}";
  });
  return out.str();
}

// A value that may be absent: three decimals or null.
std::string Optional(const std::optional<double>& value) { return value ? Number(*value) : "null"; }
// For fields where zero stands for "not given": 0 and -1 both become null, and 600 becomes "600".
std::string PositiveOrNull(int value) { return value > 0 ? std::to_string(value) : "null"; }

// Continues the CEA block's object and leaves it open. The decoder gets both the raw block and the
// already decoded info. The two VIC lists come from that info and the other members from the
// decoded capabilities. Single capabilities that are absent are written as null so that their keys
// stay present.
std::string CapabilitiesJson(const std::uint8_t* b, const CeaInfo& cea) {
  const CeaCapabilities caps = DecodeCeaCapabilities(b, cea);
  // Gives bare numbers, unlike the "vics" list in CeaJson, which also resolves the code to a mode.
  auto vicNumbers = [](const std::vector<CeaVic>& vics) {
    return List(vics, [](const CeaVic& v) { return std::to_string(v.vic); });
  };
  auto strings = [](const std::vector<std::string>& items) { return List(items, JsonString); };
  std::ostringstream out;
  out << ", \"hdmiVics\": " << vicNumbers(cea.hdmiVics) << ", \"y420Vics\": " << vicNumbers(cea.y420Vics)
      << ", \"y420CapabilityMap\": "
      << List(caps.y420CapabilityMap, [](int vic) { return std::to_string(vic); })
      << ", \"colorimetry\": " << strings(caps.colorimetry) << ", \"hdrStaticMetadata\": ";
  // The name binds to the member itself and the condition tests whether it holds a value, so the
  // arrows below are reached just when there is one. The same pattern is used for the other
  // optional capabilities.
  if (const auto& h = caps.hdrStatic)
    out << "{\"eotfs\": " << strings(h->eotfs)
        << ", \"staticMetadataTypes\": " << List(h->descriptorTypes, [](int t) { return std::to_string(t); })
        << ", \"maxLuminance\": " << Optional(h->maxLuminance)
        << ", \"maxFrameAvgLuminance\": " << Optional(h->maxFrameAvgLuminance)
        << ", \"minLuminance\": " << Optional(h->minLuminance) << "}";
  else
    out << "null";
  out << ", \"hdmiForum\": ";
  // Zero is treated in two ways here. The TMDS rate, the VRR limits and the chunk bytes become
  // null when not positive, while the FRL rates and the slice count are written even when they are
  // 0.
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
  // The separate flag tells two cases apart that the vector can't: no preference block gives null,
  // and a block without entries gives "[]".
  if (caps.hasVideoFormatPreference)
    out << List(caps.videoFormatPreferences, [](const VideoFormatPreference& v) {
      return "{\"kind\": " + JsonString(v.kind) + ", \"index\": " + std::to_string(v.index) + "}";
    });
  else
    out << "null";
  out << ", \"hdrDynamicMetadata\": " << List(caps.hdrDynamicMetadata, [](const HdrDynamicMetadata& h) {
    // A negative version means that none was given. The entry itself stays in the list with a null
    // version.
    return "{\"type\": " + std::to_string(h.type) +
           ", \"version\": " + (h.version >= 0 ? std::to_string(h.version) : "null") + "}";
  });
  out << ", \"infoFrame\": ";
  if (const auto& f = caps.infoFrame)
    out << "{\"vsifs\": " << f->vsifs << ", \"types\": "
        << List(f->types,
                [](const InfoFrameBlock::Entry& e) {
                  // An entry without an identifier gets a null "oui" rather than an empty string.
                  return "{\"type\": " + std::to_string(e.type) +
                         ", \"oui\": " + (e.oui.empty() ? "null" : JsonString(e.oui)) + "}";
                })
        << "}";
  else
    out << "null";
  // Takes an optional of three indexable values, whatever its exact type, and writes them with
  // three decimals. The room's maxDm is written out separately below because its values go through
  // std::to_string instead.
  const auto triple = [](const auto& v) {
    return v ? "{\"x\": " + Number((*v)[0]) + ", \"y\": " + Number((*v)[1]) + ", \"z\": " + Number((*v)[2]) +
                   "}"
             : std::string("null");
  };
  out << ", \"roomConfiguration\": ";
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
  // Captures by reference because the body calls the triple helper above. List runs the callback
  // at once, so the reference can't outlive it.
  out << ", \"speakerLocations\": " << List(caps.speakerLocations, [&](const SpeakerLocation& s) {
    // The speaker text is cut at " - " to leave the part before it: "FL - Front Left" gives "FL".
    // Without that separator find returns npos, and substr then keeps the whole text.
    return "{\"channel\": " + std::to_string(s.channel) + ", \"active\": " + Bool(s.active) +
           ", \"speaker\": " +
           (s.speaker.empty() ? "null" : JsonString(s.speaker.substr(0, s.speaker.find(" - ")))) +
           ", \"position\": " + triple(s.position) + "}";
  });
  out << ", \"amdFreeSync\": ";
  if (const auto& a = caps.amdFreeSync) {
    // The pair holds an integer and a luminance, and just the second part is written: {128, 400.0}
    // gives "400.000".
    const auto luminance = [](const std::optional<std::pair<int, double>>& v) {
      return v ? Number(v->second) : std::string("null");
    };
    // The version is a string, not a number, so that a minor part such as 10 stays distinct: 1 and
    // 10 give "1.10", which as a number would equal 1.1.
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

// A DisplayID timing carries no image size and always its own polarities.
std::string DisplayIdTimingJson(const DisplayIdTiming& d) {
  TimingSlot slot;
  slot.timing = d.timing;
  // Bits 3 and 4 together mark digital separate sync in the flags of a detailed timing. Without
  // them SlotJson would write null for both polarities.
  slot.flags = 0x18;
  std::string json = SlotJson(slot);
  // Takes off the closing brace so that two more members can follow. The return line puts it back.
  json.pop_back();
  return json + ", \"type\": " + std::to_string(d.type) + ", \"preferred\": " + Bool(d.preferred) + "}";
}

// A timing named by a code or a formula: the mode it comes to, null where
// no table lists the code or the formula is not computed.
std::string DisplayIdShortTimingJson(const DisplayIdTiming& d) {
  const Timing& t = d.timing;
  std::string notes;
  // Escapes the notes one by one and joins them. The surrounding brackets are added at the end, so
  // no notes gives "[]".
  for (const std::string& n : d.notes) notes += (notes.empty() ? "" : ", ") + JsonString(n);
  std::ostringstream out;
  out << "{\"type\": " << d.type << ", \"code\": " << JsonString(d.code)
      << ", \"preferred\": " << Bool(d.preferred) << ", \"hActive\": ";
  // Both branches write the same keys, so an entry has the same shape whether or not its mode is
  // known. The code above and the notes below are written in either case.
  if (d.known)
    out << t.hActive << ", \"vActive\": " << t.FrameHeight() << ", \"interlaced\": " << Bool(t.interlaced)
        << ", \"pixelClockKHz\": " << t.pixelClockKHz << ", \"refreshHz\": " << Number(t.RefreshHz());
  else
    out << "null, \"vActive\": null, \"interlaced\": null, \"pixelClockKHz\": null, \"refreshHz\": null";
  out << ", \"notes\": [" << notes << "]}";
  return out.str();
}

// Writes the DisplayID part of a block's object, type included, and leaves it open for the
// checksum members. The block is decoded once into a list of data blocks. The further decoders
// then get the raw bytes together with that list, and an empty result from them becomes null.
std::string DisplayIdJson(const std::uint8_t* b) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  std::vector<DisplayIdTiming> detailed, coded;
  // Splits the timings in two while keeping their order within each list. Detailed ones have full
  // porch and sync values to show; the rest are named by a code or formula and need the other
  // writer.
  for (const DisplayIdTiming& t : info.timings) (t.Detailed() ? detailed : coded).push_back(t);
  char version[16];
  // The high four bits are the major version and the low four the minor one: 0x13 gives "1.3" and
  // 0x20 gives "2.0".
  std::snprintf(version, sizeof version, "%d.%d", info.version >> 4, info.version & 15);
  std::ostringstream out;
  out << ", \"type\": \"DisplayID\", \"version\": " << JsonString(version)
      << ", \"productType\": " << JsonString(DisplayIdProductTypeName(info.version, info.productType))
      << ", \"dataBlocks\": "
      << List(info.dataBlocks,
              [](const DisplayIdDataBlock& db) {
                return "{\"offset\": " + std::to_string(db.offset) + ", \"tag\": " + std::to_string(db.tag) +
                       ", \"name\": " + JsonString(DisplayIdBlockName(db.tag)) +
                       ", \"length\": " + std::to_string(db.length) + "}";
              })
      << ", \"detailedTimings\": " << List(detailed, DisplayIdTimingJson)
      << ", \"shortTimings\": " << List(coded, DisplayIdShortTimingJson) << ", \"tiledDisplay\": ";
  if (const std::optional<TiledDisplay> t = DecodeTiledDisplay(b, info))
    out << "{\"hTiles\": " << t->hTiles << ", \"vTiles\": " << t->vTiles
        << ", \"hLocation\": " << t->hLocation << ", \"vLocation\": " << t->vLocation
        << ", \"tileWidth\": " << t->tileWidth << ", \"tileHeight\": " << t->tileHeight
        << ", \"singleEnclosure\": " << Bool(t->singleEnclosure) << ", \"vendor\": " << JsonString(t->vendor)
        << ", \"productCode\": " << t->productCode << ", \"serialNumber\": " << t->serialNumber << "}";
  else
    out << "null";
  out << ", \"productIdentification\": ";
  if (const std::optional<DisplayIdProduct> p = DecodeDisplayIdProduct(b, info))
    out << "{\"vendor\": " << JsonString(p->oui) << ", \"productCode\": " << p->productCode
        << ", \"serialNumber\": " << p->serialNumber << ", \"week\": " << p->week << ", \"year\": " << p->year
        << ", \"name\": " << JsonString(p->name) << "}";
  else
    out << "null";
  out << ", \"rangeLimits\": ";
  // The horizontal rates and the minimum blankings may be negative for "not given" and then become
  // null. The pixel clocks and vertical rates have no such form and are written directly.
  if (const std::optional<DisplayIdRangeLimits> r = DecodeDisplayIdRangeLimits(b, info))
    out << "{\"minPixelClockKHz\": " << r->minPixelClockKHz
        << ", \"maxPixelClockKHz\": " << r->maxPixelClockKHz << ", \"minVHz\": " << r->minVHz
        << ", \"maxVHz\": " << r->maxVHz << ", \"minHKHz\": " << ValueOrNull(r->minHKHz)
        << ", \"maxHKHz\": " << ValueOrNull(r->maxHKHz) << ", \"minHBlank\": " << ValueOrNull(r->minHBlank)
        << ", \"minVBlank\": " << ValueOrNull(r->minVBlank) << ", \"interlaced\": " << Bool(r->interlaced)
        << ", \"cvt\": " << Bool(r->cvt) << ", \"cvtRb\": " << Bool(r->cvtRb)
        << ", \"discreteFrequency\": " << Bool(r->discreteFrequency)
        << ", \"seamless\": " << Bool(r->seamless) << "}";
  else
    out << "null";
  out << ", \"interfaceFeatures\": ";
  if (const std::optional<DisplayIdInterfaceFeatures> f = DecodeDisplayIdInterfaceFeatures(b, info)) {
    const auto ints = [](const std::vector<int>& v) {
      return List(v, [](int x) { return std::to_string(x); });
    };
    const auto texts = [](const std::vector<std::string>& v) { return List(v, JsonString); };
    // A minimum pixel rate of zero becomes null, while the lists are written even when empty.
    out << "{\"rgbBpc\": " << ints(f->rgbBpc) << ", \"ycbcr444Bpc\": " << ints(f->ycbcr444Bpc)
        << ", \"ycbcr422Bpc\": " << ints(f->ycbcr422Bpc) << ", \"ycbcr420Bpc\": " << ints(f->ycbcr420Bpc)
        << ", \"ycbcr420MinPixelRateMHz\": "
        << (f->ycbcr420MinPixelRateMHz > 0 ? Number(f->ycbcr420MinPixelRateMHz) : "null")
        << ", \"audioKHz\": " << texts(f->audioKHz) << ", \"colorSpaceEotfs\": " << texts(f->colorSpaceEotfs)
        << "}";
  } else {
    out << "null";
  }
  out << ", \"vesaVendorBlock\": ";
  // The bits per pixel get four decimals instead of the usual three, so that a value in sixteenths
  // stays exact: 8.0625 would otherwise be rounded.
  if (const std::optional<VesaVendorBlock> v = DecodeVesaVendorBlock(b, info))
    out << "{\"dataStructureType\": " << JsonString(v->dataStructureType)
        << ", \"colorspaceEotf\": " << JsonString(v->colorspaceEotf)
        << ", \"pixelOverlap\": " << v->pixelOverlap << ", \"multiSst\": " << JsonString(v->multiSst)
        << ", \"dscPassThroughBpp\": " << (v->dscPassThroughBpp ? Number(*v->dscPassThroughBpp, 4) : "null")
        << "}";
  else
    out << "null";
  // A list has no null form here: when no ranges are decoded the result is "[]".
  out << ", \"adaptiveSync\": " << List(DecodeAdaptiveSync(b, info), [](const AdaptiveSyncRange& r) {
    return "{\"nativeRange\": " + Bool(r.nativeRange) + ", \"vTotal\": " + JsonString(r.vTotal) +
           ", \"seamlessTransition\": " + Bool(r.seamlessTransition) +
           ", \"maxDurationIncreaseMs\": " + Number(r.maxDurationIncreaseMs) +
           ", \"maxDurationDecreaseMs\": " + Number(r.maxDurationDecreaseMs) +
           ", \"minRefreshHz\": " + std::to_string(r.minRefreshHz) +
           ", \"maxRefreshHz\": " + std::to_string(r.maxRefreshHz) + "}";
  });
  // One DisplayID data block can carry several CTA data blocks or none, so the results are
  // gathered into one flat list, in the order of the blocks, before writing.
  std::vector<CarriedCeaBlock> carried;
  for (const DisplayIdDataBlock& db : info.dataBlocks)
    for (const CarriedCeaBlock& c : CarriedCeaBlocks(b, db)) carried.push_back(c);
  out << ", \"ctaDataBlocks\": " << List(carried, [](const CarriedCeaBlock& c) {
    return "{\"offset\": " + std::to_string(c.offset) + ", \"name\": " + JsonString(c.name) +
           ", \"tag\": " + std::to_string(c.tag) + ", \"extTag\": " + ValueOrNull(c.extTag) + "}";
  });
  // This is the checksum of the DisplayID section inside the block. ShowJson adds the one for the
  // whole block separately as "checksumOk".
  out << ", \"sectionChecksumOk\": " << Bool(DisplayIdSectionChecksumOk(b));
  return out.str();
}

// Continues an object in which ShowJson has already written the type, revision and data block
// list. It ends with the capabilities and leaves the object open.
std::string CeaJson(const std::uint8_t* b, const CeaInfo& cea) {
  std::ostringstream out;
  out << ", \"underscan\": " << Bool(cea.underscan) << ", \"basicAudio\": " << Bool(cea.basicAudio)
      << ", \"ycbcr444\": " << Bool(cea.ycbcr444) << ", \"ycbcr422\": " << Bool(cea.ycbcr422)
      << ", \"nativeDtds\": " << (cea.nativeDtds ? std::to_string(*cea.nativeDtds) : "null");
  out << ", \"vics\": " << List(cea.vics, [](const CeaVic& v) {
    std::string s = "{\"vic\": " + std::to_string(v.vic) + ", \"native\": " + Bool(v.native);
    // A VIC that has no mode stays in the list with its number, and its size and rate keys are
    // null.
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
    // Format 1 is linear PCM, the format for which bit depths are defined. Others get null rather
    // than an empty list, which would read as "no depth supported".
    s += ", \"bitDepths\": " +
         (a.format == 1 ? List(a.bitDepths, [](int d) { return std::to_string(d); }) : std::string("null"));
    s += ", \"maxBitrateKbps\": " + ValueOrNull(a.maxBitrateKbps);
    return s + "}";
  });
  out << ", \"speakers\": " << List(cea.speakers, [](const std::string& sp) { return JsonString(sp); });
  out << ", \"hdmi\": ";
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

// The quotes are part of the returned text, so the result goes into the output as it is. Passing
// it through JsonString would quote it twice and turn null into a string.
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::NotConformant:
      return "\"not conformant\"";
    case Severity::Unparsable:
      return "\"unparsable\"";
    case Severity::Warning:
      return "\"warning\"";
    default:
      return "null";
  }
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative and print as eight hexadecimal
    // digits. The cast keeps the value within 0 to 255, so four digits are enough.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      // The escape is six characters and the terminator makes seven, so eight bytes hold it.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Writes one object with the source, the blocks and the modes of the whole image. Block 0 is
// decoded as the base block because of its place, and later blocks are told apart by their
// content. An empty format becomes null, and an image without blocks gives an empty "blocks" list.
std::string ShowJson(const std::string& source, const std::string& format, const Bytes& image) {
  std::ostringstream out;
  const std::size_t blocks = BlockCount(image);
  out << "{\"source\": " << JsonString(source)
      << ", \"format\": " << (format.empty() ? "null" : JsonString(format)) << ", \"blocks\": [";
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    out << (n ? ", " : "") << "{\"index\": " << n;
    if (n == 0) {
      const BaseInfo base = DecodeBase(b);
      // This needs the whole image, not just block 0, because an EEODB lies in an extension block.
      // Both counts are written: the one in the base block, and the EEODB's or null.
      const ExtensionClaim claim = ClaimedExtensions(image);
      out << ", \"type\": \"base\", \"version\": " << base.version << ", \"revision\": " << base.revision
          << ", \"manufacturer\": " << JsonString(base.manufacturer)
          << ", \"productCode\": " << base.productCode << ", \"serialNumber\": " << base.serialNumber
          << ", \"week\": " << base.week << ", \"year\": " << base.year
          << ", \"digital\": " << Bool(base.digital) << ", \"preferred\": " << TimingJson(base.preferred)
          << ", \"monitorName\": " << JsonString(base.monitorNameBytes)
          << ", \"serialText\": " << JsonString(base.serialTextBytes)
          << ", \"extensionCount\": " << base.extensionCount
          << ", \"eeodbCount\": " << (claim.eeodb ? std::to_string(*claim.eeodb) : "null") << BaseJson(base);
    } else if (IsCeaBlock(b)) {
      const CeaInfo cea = DecodeCea(b);
      out << ", \"type\": \"CEA-861\", \"revision\": " << cea.revision << ", \"dtdOffset\": " << cea.dtdOffset
          << ", \"dataBlocks\": [";
      for (std::size_t i = 0; i < cea.dataBlocks.size(); ++i) {
        const CeaDataBlock& db = cea.dataBlocks[i];
        out << (i ? ", " : "") << "{\"offset\": " << db.offset
            << ", \"name\": " << JsonString(DataBlockName(db)) << ", \"tag\": " << db.tag
            << ", \"length\": " << db.length << ", \"overruns\": " << Bool(db.overruns) << "}";
      }
      out << "]" << CeaJson(b, cea);
    } else if (b[0] == kDisplayIdTag) {
      // The type member is written by the called function, unlike in the other branches, which
      // write it here.
      out << DisplayIdJson(b);
    } else if (KindOf(b, n).kind == BlockKind::BlockMap) {
      out << ", \"type\": " << JsonString(ExtensionName(b)) << ", \"blockMap\": [";
      std::uint8_t named[128] = {};
      // Unused entries are skipped, so the loop index can't tell whether a comma is needed.
      bool first = true;
      // Byte 0 is the map's own tag and byte 127 the checksum, which leaves bytes 1 to 126 as
      // entries. Byte i describes the block i places after the map: in a map at block 1, byte 1 is
      // for block 2 and byte 126 for block 127.
      for (int i = 1; i < 127; ++i) {
        if (!b[i]) continue;
        named[0] = b[i];
        // The tag is cast to int because a stream writes a std::uint8_t as a character, not as a
        // number.
        out << (first ? "" : ", ") << "{\"block\": " << n + static_cast<std::size_t>(i)
            << ", \"tag\": " << static_cast<int>(b[i]) << ", \"name\": " << JsonString(ExtensionName(named))
            << "}";
        first = false;
      }
      out << "]";
    } else {
      out << ", \"type\": " << JsonString(ExtensionName(b));
    }
    // Closes the object opened at the top of the loop, so the branches above must leave it open.
    // An unknown kind of block gets these members too.
    out << ", \"checksum\": " << static_cast<int>(b[127]) << ", \"checksumOk\": " << Bool(ChecksumOk(b))
        << "}";
  }
  // The modes are listed once for the image, beside the blocks and not inside them. Their block
  // and offset lead back to the bytes they come from.
  out << "], \"modes\": " << List(ListModes(image), [](const ListedMode& m) {
    return "{\"source\": " + JsonString(ModeSourceName(m.source)) +
           ", \"block\": " + std::to_string(m.block) + ", \"offset\": " + std::to_string(m.offset) +
           ", \"where\": " + JsonString(m.where) + ", \"hActive\": " + std::to_string(m.mode.hActive) +
           ", \"vActive\": " + std::to_string(m.mode.vActive) +
           ", \"interlaced\": " + Bool(m.mode.interlaced) + ", \"refreshHz\": " + Number(m.mode.RefreshHz()) +
           ", \"native\": " + Bool(m.native) + "}";
  });
  out << "}\n";
  return out.str();
}

// The outer "ok" sums up the findings through AllOk, while the inner one belongs to a single
// finding. A negative block number is written as null.
std::string CheckJson(const std::string& source, const std::vector<CheckFinding>& findings) {
  std::ostringstream out;
  out << "{\"source\": " << JsonString(source) << ", \"ok\": " << Bool(AllOk(findings))
      << ", \"findings\": [";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const CheckFinding& f = findings[i];
    out << (i ? ", " : "") << "{\"block\": " << ValueOrNull(f.block) << ", \"ok\": " << Bool(f.ok)
        << ", \"severity\": " << SeverityName(f.severity) << ", \"text\": " << JsonString(f.text)
        << ", \"code\": " << JsonString(f.code) << "}";
  }
  out << "]}\n";
  return out.str();
}

// "equal" rests on the difference list alone; the sizes are reported but not compared here.
// Callers must therefore pass a list that also covers bytes found on one side only.
std::string DiffJson(const std::string& a, const std::string& b, std::size_t sizeA, std::size_t sizeB,
                     const std::vector<ByteDiff>& diffs) {
  std::ostringstream out;
  out << "{\"a\": " << JsonString(a) << ", \"b\": " << JsonString(b) << ", \"sizeA\": " << sizeA
      << ", \"sizeB\": " << sizeB << ", \"equal\": " << Bool(diffs.empty()) << ", \"differences\": [";
  for (std::size_t i = 0; i < diffs.size(); ++i) {
    const ByteDiff& d = diffs[i];
    // The offset is split into a block and a byte within it: with 128-byte blocks, offset 200 is
    // block 1, byte 72. A negative old or new value, for a side without that byte, becomes null.
    out << (i ? ", " : "") << "{\"offset\": " << d.offset << ", \"block\": " << d.offset / kBlockSize
        << ", \"byte\": " << d.offset % kBlockSize << ", \"old\": " << ValueOrNull(d.oldValue)
        << ", \"new\": " << ValueOrNull(d.newValue) << ", \"field\": " << JsonString(d.field) << "}";
  }
  out << "]}\n";
  return out.str();
}

// The top level is an array here, not an object, with one display on a line. No displays gives
// "[]".
std::string DisplaysJson(const std::vector<DisplayInfo>& displays) {
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const DisplayInfo& d = displays[i];
    const DisplayConnector& c = d.connector;
    // Replaces values taken from the EDID with null when the display has none. The argument is
    // built before the check, so the fields of d.base are read in either case and must hold valid
    // defaults.
    auto orNull = [&](const std::string& json) { return d.hasEdid ? json : std::string("null"); };
    // "enabled" has three states: negative gives null for unknown, 1 gives true and other values
    // give false. The connector, name and status don't depend on an EDID and are written as
    // strings even when it is absent.
    out << (i ? ",\n " : "") << "{\"connector\": " << JsonString(c.connector)
        << ", \"card\": " << (c.card.empty() ? "null" : JsonString(c.card))
        << ", \"name\": " << JsonString(d.name) << ", \"status\": " << JsonString(c.status)
        << ", \"enabled\": " << (c.enabled < 0 ? "null" : Bool(c.enabled == 1))
        << ", \"manufacturer\": " << orNull(JsonString(d.base.manufacturer))
        << ", \"productCode\": " << orNull(std::to_string(d.base.productCode))
        << ", \"monitorName\": " << orNull(JsonString(d.base.monitorName))
        << ", \"preferred\": " << orNull(TimingJson(d.base.preferred))
        << ", \"blocks\": " << orNull(std::to_string(d.blocks))
        << ", \"problem\": " << (d.problem.empty() ? "null" : JsonString(d.problem)) << "}";
  }
  out << "]\n";
  return out.str();
}

}  // namespace edid
