// The base block's JSON object.
#include <sstream>

#include "cta/Cea.h"
#include "report/Json.h"
#include "report/private/JsonWriter.h"

namespace edid {

namespace {

// Returns a run of members rather than a whole object: the text starts with a comma and has no
// outer braces, so it is valid only after another member of an object that is already open.
// BaseBlockJson appends it right after eeodbCount.
std::string BaseJson(const BaseInfo& base) {
  std::ostringstream out;
  out << ", \"screenSizeCm\": ";
  // A size with either side 0 was never stored, so it prints as null; the key itself is present
  // either way.
  if (base.screenSizeCm)
    out << "{\"width\": " << base.screenSizeCm->first << ", \"height\": " << base.screenSizeCm->second << "}";
  else
    out << "null";
  out << ", \"gamma\": " << (base.gamma ? Short(*base.gamma) : "null");
  const Chromaticity& c = base.chromaticity;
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
    const RangeLimits& r = *base.rangeLimits;
    // The four rates print as they are, but a clock of 0 means the descriptor gave none, so it
    // becomes null instead of reading as a limit of 0 MHz.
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

}  // namespace

// Like BaseJson, this begins with a comma and leaves the object's braces to the caller.
std::string BaseBlockJson(const Image& image) {
  const BaseInfo base = DecodeBase(Parse(image));
  const ExtensionClaim claim = ClaimedExtensions(image);
  std::ostringstream out;
  // The name and serial text come from their stored bytes, which JsonString escapes, not from the
  // display strings. The EEODB count stays apart from byte 126's extensionCount, and null there
  // differs from a count of 0.
  out << ", \"type\": \"base\", \"version\": " << base.version << ", \"revision\": " << base.revision
      << ", \"manufacturer\": " << JsonString(base.manufacturer) << ", \"productCode\": " << base.productCode
      << ", \"serialNumber\": " << base.serialNumber << ", \"week\": " << base.week
      << ", \"year\": " << base.year << ", \"digital\": " << Bool(base.digital)
      << ", \"preferred\": " << TimingJson(base.preferred)
      << ", \"monitorName\": " << JsonString(base.monitorNameBytes)
      << ", \"serialText\": " << JsonString(base.serialTextBytes)
      << ", \"extensionCount\": " << base.extensionCount
      << ", \"eeodbCount\": " << (claim.eeodb ? std::to_string(*claim.eeodb) : "null") << BaseJson(base);
  return out.str();
}

}  // namespace edid
