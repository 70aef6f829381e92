// A DisplayID block's JSON object.
#include <cstdio>
#include <sstream>

#include "displayid/private/Blocks.h"
#include "report/Json.h"
#include "report/private/JsonWriter.h"

namespace edid {

namespace {

// A DisplayID timing carries no image size and always its own polarities.
std::string DisplayIdTimingJson(const DisplayIdTiming& d) {
  // The timing is wrapped in a temporary slot so that SlotJson can write the shared members. Its
  // text is a complete object, which is reopened below to take two more.
  TimingSlot slot;
  slot.timing = d.timing;
  slot.flags = 0x18;
  std::string json = SlotJson(slot);
  // Drops the closing brace so that type and preferred join the same object; the return line puts
  // the brace back. This relies on SlotJson's text ending in that brace, with at least one member
  // before it.
  json.pop_back();
  return json + ", \"type\": " + std::to_string(d.type) + ", \"preferred\": " + Bool(d.preferred) + "}";
}

// A timing named by a code or a formula: the mode it comes to, null where
// no table lists the code or the formula is not computed.
std::string DisplayIdShortTimingJson(const DisplayIdTiming& d) {
  // The notes are joined first, with a comma before each one but the first, so no notes give []
  // and two give ["a", "b"].
  const Timing& t = d.timing;
  std::string notes;
  for (const std::string& n : d.notes) notes += (notes.empty() ? "" : ", ") + JsonString(n);
  std::ostringstream out;
  out << "{\"type\": " << d.type << ", \"code\": " << JsonString(d.code)
      << ", \"preferred\": " << Bool(d.preferred) << ", \"hActive\": ";
  // Both branches write the same five keys, so a reader finds the same members whether or not the
  // mode is known. The hActive key is already in the stream, which is why each branch opens with a
  // bare value.
  if (d.known)
    out << t.hActive << ", \"vActive\": " << t.FrameHeight() << ", \"interlaced\": " << Bool(t.interlaced)
        << ", \"pixelClockKHz\": " << t.pixelClockKHz << ", \"refreshHz\": " << Number(t.RefreshHz());
  else
    out << "null, \"vActive\": null, \"interlaced\": null, \"pixelClockKHz\": null, \"refreshHz\": null";
  out << ", \"notes\": [" << notes << "]}";
  return out.str();
}

}  // namespace

// Returns a fragment, not a whole object: it starts with a comma and has no closing brace. The
// caller must have opened an object and written a member before it, and must close the object
// after it.
std::string DisplayIdJson(const DisplayIdBlock& model) {
  const DisplayIdInfo info = DecodeDisplayId(model);
  std::vector<DisplayIdTiming> detailed, coded;
  // Splits the timings by how they are written, keeping their order within each list. Detailed
  // ones carry full timing members, the others a code and the mode it comes to.
  for (const DisplayIdTiming& t : info.timings) (t.Detailed() ? detailed : coded).push_back(t);
  // The version byte holds major and minor in its two halves: 0x13 gives "1.3" and 0x20 gives
  // "2.0".
  char version[16];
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
  // The decoder gives an empty optional when it has no result. The key is already written, so the
  // else branch must supply null to keep the JSON valid. The four sections after this one follow
  // the same pattern.
  if (const std::optional<TiledDisplay> t = DecodeTiledDisplay(info))
    out << "{\"hTiles\": " << t->hTiles << ", \"vTiles\": " << t->vTiles
        << ", \"hLocation\": " << t->hLocation << ", \"vLocation\": " << t->vLocation
        << ", \"tileWidth\": " << t->tileWidth << ", \"tileHeight\": " << t->tileHeight
        << ", \"singleEnclosure\": " << Bool(t->singleEnclosure) << ", \"vendor\": " << JsonString(t->vendor)
        << ", \"productCode\": " << t->productCode << ", \"serialNumber\": " << t->serialNumber << "}";
  else
    out << "null";
  out << ", \"productIdentification\": ";
  if (const std::optional<DisplayIdProduct> p = DecodeDisplayIdProduct(info))
    out << "{\"vendor\": " << JsonString(p->oui) << ", \"productCode\": " << p->productCode
        << ", \"serialNumber\": " << p->serialNumber << ", \"week\": " << p->week << ", \"year\": " << p->year
        << ", \"name\": " << JsonString(p->name) << "}";
  else
    out << "null";
  out << ", \"rangeLimits\": ";
  // The horizontal frequency and blanking limits can be missing even when the range itself is
  // there, so those four go through ValueOrNull.
  if (const std::optional<DisplayIdRangeLimits> r = DecodeDisplayIdRangeLimits(info))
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
  if (const std::optional<DisplayIdInterfaceFeatures> f = DecodeDisplayIdInterfaceFeatures(info)) {
    const auto ints = [](const std::vector<int>& v) {
      return List(v, [](int x) { return std::to_string(x); });
    };
    const auto texts = [](const std::vector<std::string>& v) { return List(v, JsonString); };
    // A minimum pixel rate of zero or less is written as null, so a reader does not take it for a
    // real rate.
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
  // The test on dscPassThroughBpp asks whether a value is present, not whether it is nonzero, so a
  // stored zero is written as a number.
  if (const std::optional<VesaVendorBlock> v = DecodeVesaVendorBlock(info))
    out << "{\"dataStructureType\": " << JsonString(v->dataStructureType)
        << ", \"colorspaceEotf\": " << JsonString(v->colorspaceEotf)
        << ", \"pixelOverlap\": " << v->pixelOverlap << ", \"multiSst\": " << JsonString(v->multiSst)
        << ", \"dscPassThroughBpp\": " << (v->dscPassThroughBpp ? Number(*v->dscPassThroughBpp, 4) : "null")
        << "}";
  else
    out << "null";
  // Written as a list, so having no ranges shows as an empty list and not as null, unlike the
  // sections above.
  out << ", \"adaptiveSync\": " << List(DecodeAdaptiveSync(info), [](const AdaptiveSyncRange& r) {
    return "{\"nativeRange\": " + Bool(r.nativeRange) + ", \"vTotal\": " + JsonString(r.vTotal) +
           ", \"seamlessTransition\": " + Bool(r.seamlessTransition) +
           ", \"maxDurationIncreaseMs\": " + Number(r.maxDurationIncreaseMs) +
           ", \"maxDurationDecreaseMs\": " + Number(r.maxDurationDecreaseMs) +
           ", \"minRefreshHz\": " + std::to_string(r.minRefreshHz) +
           ", \"maxRefreshHz\": " + std::to_string(r.maxRefreshHz) + "}";
  });
  // Flattens the CTA blocks of the data blocks into one list, in section order. An entry does not
  // say which data block carried it, but it does keep its offset.
  std::vector<CarriedCeaBlock> carried;
  for (const DisplayIdDataBlock& db : info.dataBlocks)
    for (const CarriedCeaBlock& c : CarriedCeaBlocks(info, db)) carried.push_back(c);
  out << ", \"ctaDataBlocks\": " << List(carried, [](const CarriedCeaBlock& c) {
    return "{\"offset\": " + std::to_string(c.offset) + ", \"name\": " + JsonString(c.name) +
           ", \"tag\": " + std::to_string(c.tag) + ", \"extTag\": " + ValueOrNull(c.extTag) + "}";
  });
  out << ", \"sectionChecksumOk\": " << Bool(DisplayIdSectionChecksumOk(info));
  return out.str();
}

}  // namespace edid
