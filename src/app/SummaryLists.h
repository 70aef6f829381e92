// The lists the summary window edits (detailed timings, VICs, audio,
// speakers, range limits, HDMI address) as the user has left them, apart
// from any widget: read from an image, changed by the window's buttons, and
// turned into the library's edits on Apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/Edit.h"
#include "edit/ListEdit.h"

namespace summary {

struct TimingRow {
  edid::Timing timing;
  int dtd = 0;  // its number in the image, from 1; 0 for one to add
  bool remove = false;
  // Its number among the image's DisplayID timings, from 1; 0 for a DTD.
  // The list shows these beside the DTDs; the edits leave them as they are.
  int displayId = 0;
};

struct VicRow {
  edid::VicEntry entry;
  bool keep = true;
  bool added = false;
};

enum class RangeChoice { Keep, Auto, Typed };

struct ListChoices {
  std::vector<TimingRow> timings;
  int preferredDtd = 1;  // the DTD to become DTD 1; 1 leaves it

  bool hasCea = false;  // VICs, audio and speakers live in a CEA-861 block
  std::vector<VicRow> vics;
  std::vector<edid::VicEntry> vicsBefore;

  std::optional<edid::AudioPreset> audioPreset;
  edid::SpeakerMask speakersBefore = 0, speakers = 0;

  std::optional<edid::RangeLimits> limitsBefore;
  RangeChoice range = RangeChoice::Keep;
  std::string rangeText;

  std::optional<std::uint16_t> hdmiBefore;  // empty without an HDMI block
  std::string hdmiText;

  // What the image holds, nothing changed yet.
  static ListChoices Read(const edid::Image& image);

  // The list's own rules, so the window needs none: a row to add goes at the
  // end; removing a row to add drops it; a row marked for removal cannot be
  // preferred; a DisplayID timing is neither removed nor made preferred; a
  // VIC already listed is kept, not listed twice. False, with
  // the reason, when the change cannot be made.
  bool AddTiming(const edid::Timing& timing, std::string& error);
  bool ToggleRemove(std::size_t row, std::string& error);
  bool MakePreferred(std::size_t row, std::string& error);
  void AddVic(edid::VicEntry vic);
  void SetAudioPreset(std::optional<edid::AudioPreset> preset);

  // The VIC list as it will be.
  std::vector<edid::VicEntry> VicsAfter() const;
  // The limits a new timing is held against: typed ones that parse, else
  // those of the image.
  std::optional<edid::RangeLimits> LimitsInEffect() const;

  // The edits that take the image from what Read saw to these choices; only
  // what changed is asked for. False, with the reason, for typed text that
  // does not parse.
  bool AddEdits(edid::EdidEdits& edits, std::string& error) const;
};

// "1920x1080 @ 60 Hz, 16:9" for a VIC of the table.
std::string VicModeName(int vic);

// A typed mode ("1920x1080@60", a standard after a comma or from `suffix`)
// as the library computes it.
std::optional<edid::Timing> ComputeMode(const std::string& text, const char* suffix, std::string& error);
// The preview of a typed mode; the reason when it cannot be computed; empty
// for no text.
std::string PreviewMode(const std::string& text, const char* suffix,
                        const std::optional<edid::RangeLimits>& limits);

}  // namespace summary
