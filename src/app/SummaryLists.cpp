#include "SummaryLists.h"

#include <algorithm>
#include <tuple>

#include "cta/Cea.h"
#include "edit/ListRead.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace summary {

ListChoices ListChoices::Read(const edid::Image& image) {
  ListChoices c;
  const std::vector<edid::Timing> timings = edid::DetailedTimings(image);
  for (std::size_t i = 0; i < timings.size(); ++i) c.timings.push_back({timings[i], static_cast<int>(i) + 1});
  int displayId = 0;
  for (const edid::ListedMode& m : edid::ListModes(image))
    if (m.source == edid::ModeSource::DisplayId && m.timing) {
      TimingRow row{*m.timing};
      row.displayId = ++displayId;
      c.timings.push_back(row);
    }
  c.limitsBefore = edid::ReadRangeLimits(image);
  if (c.limitsBefore) c.rangeText = edid::FormatRangeLimits(*c.limitsBefore);
  const std::optional<std::vector<edid::VicEntry>> vics = edid::ReadVics(image);
  c.hasCea = vics.has_value();
  c.vicsBefore = vics.value_or(std::vector<edid::VicEntry>{});
  c.speakersBefore = edid::ReadSpeakers(image).value_or(0);
  c.hdmiBefore = edid::ReadHdmiAddress(image);
  for (const edid::VicEntry& v : c.vicsBefore) c.vics.push_back({v});
  c.speakers = c.speakersBefore;
  if (c.hdmiBefore) c.hdmiText = edid::FormatHdmiAddress(*c.hdmiBefore);
  return c;
}

bool ListChoices::AddTiming(const edid::Timing& timing, std::string& error) {
  // Encoding serves only as a test here: a timing that does not fit a descriptor is refused now
  // rather than on Apply.
  if (!edid::EncodeDescriptor(timing, error)) return false;
  timings.push_back({timing, 0});
  return true;
}

// DisplayID timings have no DTD number to remove or move by.
constexpr const char* kDisplayIdKept =
    "DisplayID timings are kept by this window; vexmora-cli edit --remove-timing or --max-mode removes them";

bool ListChoices::ToggleRemove(std::size_t row, std::string& error) {
  // A row outside the list fails with error left as it was.
  if (row >= timings.size()) return false;
  TimingRow& r = timings[row];
  if (r.displayId) {
    error = kDisplayIdKept;
    return false;
  }
  // A timing not yet in the image has nothing to remove there, so its row simply goes, and later
  // rows move up by one.
  if (r.dtd == 0) {
    timings.erase(timings.begin() + static_cast<long>(row));
    return true;
  }
  // DTD 1 is preferred without any edit, so it may be marked. With preferredDtd at 2, row DTD 2 is
  // refused while DTD 1 is accepted. Taking a mark off is always allowed.
  if (!r.remove && r.dtd == preferredDtd && preferredDtd != 1) {
    error = "DTD " + std::to_string(r.dtd) +
            " is to become the preferred timing; make another one preferred first";
    return false;
  }
  r.remove = !r.remove;
  return true;
}

bool ListChoices::MakePreferred(std::size_t row, std::string& error) {
  if (row >= timings.size()) return false;
  const TimingRow& r = timings[row];
  if (r.displayId) {
    error = kDisplayIdKept;
    return false;
  }
  if (r.dtd == 0) {
    error = "a timing still to be added cannot be made preferred; add it, Apply, then make it preferred";
    return false;
  }
  if (r.remove) {
    error = "DTD " + std::to_string(r.dtd) + " is marked for removal";
    return false;
  }
  preferredDtd = r.dtd;
  return true;
}

// A VIC already listed is kept again in its old place instead of being added twice. Its native
// flag can be gained here but not lost.
void ListChoices::AddVic(edid::VicEntry vic) {
  for (VicRow& r : vics) {
    if (r.entry.vic == vic.vic) {
      r.keep = true;
      r.entry.native = r.entry.native || vic.native;
      return;
    }
  }
  vics.push_back({vic, true, true});
}

void ListChoices::SetAudioPreset(std::optional<edid::AudioPreset> preset) {
  audioPreset = preset;
  // Replaces any speakers picked by hand; no preset brings back those of the image.
  speakers = preset ? edid::PresetSpeakers(*preset) : speakersBefore;
}

std::vector<edid::VicEntry> ListChoices::VicsAfter() const {
  std::vector<edid::VicEntry> after;
  for (const VicRow& r : vics)
    if (r.keep) after.push_back(r.entry);
  return after;
}

std::optional<edid::RangeLimits> ListChoices::LimitsInEffect() const {
  std::string ignored;
  // Typed text that does not parse falls back to the limits of the image, so a half-typed entry
  // does not upset a preview.
  if (range == RangeChoice::Typed)
    if (std::optional<edid::RangeLimits> typed = edid::ParseRangeLimits(rangeText, ignored)) return typed;
  return limitsBefore;
}

// Edits are added as the checks go along, so after a false return edits may already hold some of
// them and should not be applied.
bool ListChoices::AddEdits(edid::EdidEdits& edits, std::string& error) const {
  for (const TimingRow& r : timings) {
    if (r.displayId) continue;
    if (r.dtd == 0)
      edits.addTimings.push_back(r.timing);
    else if (r.remove)
      edits.removeDtds.push_back(r.dtd);
  }
  if (preferredDtd != 1) edits.preferredDtd = preferredDtd;
  if (hasCea) {
    // The comparison includes order, and a VIC dropped and then kept again leaves the list equal,
    // so no edit results.
    if (std::vector<edid::VicEntry> after = VicsAfter(); after != vicsBefore) edits.vics = std::move(after);
    edits.audioPreset = audioPreset;
    // A preset brings its own speakers.
    const edid::SpeakerMask base = audioPreset ? edid::PresetSpeakers(*audioPreset) : speakersBefore;
    // With a preset chosen and its speakers untouched, both sides are equal and only the preset is
    // passed on.
    if (speakers != base) edits.speakers = speakers;
  }
  if (range == RangeChoice::Auto) {
    edits.autoRangeLimits = true;
  } else if (range == RangeChoice::Typed &&
             !(limitsBefore && rangeText == edid::FormatRangeLimits(*limitsBefore))) {
    // The limits shown and left as they are are no edit: a CVT clock in
    // quarter megahertz could not even be typed back.
    std::optional<edid::RangeLimits> typed = edid::ParseRangeLimits(rangeText, error);
    if (!typed) {
      error = "Range limits: " + error;
      return false;
    }
    // Text can differ while its numbers do not, for instance in spacing, so the parsed values are
    // compared too.
    if (!limitsBefore ||
        std::tie(typed->minVHz, typed->maxVHz, typed->minHKHz, typed->maxHKHz, typed->maxPixelClockMHz) !=
            std::tie(limitsBefore->minVHz, limitsBefore->maxVHz, limitsBefore->minHKHz, limitsBefore->maxHKHz,
                     limitsBefore->maxPixelClockMHz))
      edits.rangeLimits = typed;
  }
  // An address is only changed where the image has one; without it the text is ignored.
  if (hdmiBefore && hdmiText != edid::FormatHdmiAddress(*hdmiBefore)) {
    std::optional<std::uint16_t> address = edid::ParseHdmiAddress(hdmiText, error);
    if (!address) {
      error = "HDMI address: " + error;
      return false;
    }
    if (*address != *hdmiBefore) edits.hdmiAddress = address;
  }
  return true;
}

std::string VicModeName(int vic) {
  const edid::VideoMode* m = edid::FindVic(vic);
  if (!m) return "not in the VIC table";
  return std::to_string(m->hActive) + "x" + std::to_string(m->vActive) + (m->interlaced ? "i" : "") + " @ " +
         std::to_string(m->refreshHz) + " Hz, " + m->aspect;
}

std::optional<edid::Timing> ComputeMode(const std::string& text, const char* suffix, std::string& error) {
  std::string request = text;
  // A comma means the text brings its own options; otherwise the suffix supplies them.
  if (request.find(',') == std::string::npos) request += suffix;
  const std::optional<edid::ModeRequest> parsed = edid::ParseModeRequest(request, error);
  if (!parsed) return std::nullopt;
  return edid::CalculateTiming(*parsed, error);
}

std::string PreviewMode(const std::string& text, const char* suffix,
                        const std::optional<edid::RangeLimits>& limits) {
  // Blank text gives an empty preview rather than a parse error.
  if (text.find_first_not_of(" \t") == std::string::npos) return {};
  std::string error;
  const std::optional<edid::Timing> timing = ComputeMode(text, suffix, error);
  // The error takes the place of the preview, so the user sees why the text gives no timing.
  return timing ? edid::TimingPreview(*timing, limits) : error;
}

}  // namespace summary
