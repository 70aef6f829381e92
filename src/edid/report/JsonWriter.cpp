/*
 * Turns single values, timings and modes into JSON fragments that the document writers paste in
 * after a key. Each function returns complete JSON text, with null for a value that is absent, so
 * callers add no quotes around the result.
 */
#include "report/private/JsonWriter.h"

#include <cstdio>
#include <sstream>

#include "model/JsonValue.h"

namespace edid {

// The decimals are fixed and trailing zeros stay: 59.94 with 3 decimals gives 59.940.
std::string Number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string TimingJson(const std::optional<DetailedTiming>& timing) {
  if (!timing) return "null";
  return "{\"hActive\": " + std::to_string(timing->hActive) +
         ", \"vActive\": " + std::to_string(timing->vActive) +
         ", \"interlaced\": " + Bool(timing->interlaced) +
         ", \"pixelClockMHz\": " + Number(timing->pixelClockMHz) +
         ", \"refreshHz\": " + Number(timing->refreshHz) + "}";
}

// Zero is a real value here and prints as 0; PositiveOrNull turns it into null as well.
std::string ValueOrNull(int value) { return value < 0 ? "null" : std::to_string(value); }

std::string Short(double value) { return JsonShortNumber(value); }

std::string ModeJson(const VideoMode& m) {
  return "{\"hActive\": " + std::to_string(m.hActive) + ", \"vActive\": " + std::to_string(m.vActive) +
         ", \"refreshHz\": " + std::to_string(m.refreshHz) + "}";
}

std::string SlotJson(const TimingSlot& s) {
  const Timing& t = s.timing;
  const bool separate = s.DigitalSeparateSync();
  // A digital panel's code 00 (data enable only) has both syncs negative.
  const bool deOnly = (s.flags & 0x18) == 0 && s.digitalInput;
  // Separate syncs report their own polarity, and data enable only reports false for both. Any
  // other sync type gives null, since the timing's polarity flags are not used for it.
  auto polarity = [&](bool positive) {
    return separate ? Bool(positive) : deOnly ? std::string("false") : std::string("null");
  };
  std::ostringstream out;
  // The active height is that of the whole frame, while the vertical porches and sync are written
  // as the timing stores them.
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

// Absence is what gives null, so a present 0 is still printed as a number.
std::string Optional(const std::optional<double>& value) { return value ? Number(*value) : "null"; }
std::string PositiveOrNull(int value) { return value > 0 ? std::to_string(value) : "null"; }

}  // namespace edid
