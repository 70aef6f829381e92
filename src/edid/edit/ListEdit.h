// Changes to the lists an EDID image offers a source: its timings (detailed,
// standard, established, VICs), the CEA-861 VIC list, audio formats and
// speakers, the display range limits and the HDMI physical address. Each
// setter either makes its change in full or leaves the image as it was and
// says why; none fixes checksums (ApplyEdits does, last).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Base.h"
#include "cta/DataBlocks.h"
#include "model/Frame.h"
#include "model/Image.h"
#include "timings/Timings.h"

namespace edid {

// ---- Values and their text forms -----------------------------------------

// A mode as users name one, "1920x1080@60" or "1920x1080i@50": the standard
// of a ModeRequest plays no part here. The height is the frame's, the rate
// the field rate of an interlaced mode.
using ModeName = ModeRequest;

// Whether a listed timing is that mode: same width, frame height and scan,
// and a rate within 0.5 Hz.
bool IsMode(const ModeName& mode, int width, int height, bool interlaced, double refreshHz);

// A VIC list's entries are VicEntry (cta/DataBlocks.h).

// "16*,4,3,2": a star after a VIC marks it native. An empty text is an
// empty list.
std::optional<std::vector<VicEntry>> ParseVicList(const std::string& text, std::string& error);
// "16" or "16*".
std::optional<VicEntry> ParseVic(const std::string& text, std::string& error);
std::string FormatVicList(const std::vector<VicEntry>& vics);

// The display range limits are base/Base.h's RangeLimits: the edits read and
// write its rates and clock (offset and kind stay the descriptor's).

// "VMIN-VMAX,HMIN-HMAX,CLOCK", rates in Hz and kHz, the clock in MHz.
std::optional<RangeLimits> ParseRangeLimits(const std::string& text, std::string& error);
std::string FormatRangeLimits(const RangeLimits& limits);

enum class AudioPreset { Stereo, Surround51, Surround71 };

// "stereo", "5.1", "7.1".
std::optional<AudioPreset> ParseAudioPreset(const std::string& text);
const char* AudioPresetName(AudioPreset preset);

// Speakers are a SpeakerMask (cta/DataBlocks.h).

// "FL/FR,LFE1,FC": the abbreviations `show` prints. An empty text is no
// speaker at all.
std::optional<SpeakerMask> ParseSpeakers(const std::string& text, std::string& error);
std::string FormatSpeakers(SpeakerMask speakers);
SpeakerMask PresetSpeakers(AudioPreset preset);

// "A.B.C.D", each a hexadecimal digit; no digit after a 0 may be set.
std::optional<std::uint16_t> ParseHdmiAddress(const std::string& text, std::string& error);
std::string FormatHdmiAddress(std::uint16_t address);

// ---- Reading what the edits work on --------------------------------------

// The limits of the range-limits descriptor, when the base block has one.
std::optional<RangeLimits> ReadRangeLimits(const Image& image);
// The narrowest limits that hold every timing the image lists: rates rounded
// outward to whole Hz and kHz, the clock up to a multiple of 10 MHz. Empty,
// with the reason, when the image lists no timing.
std::optional<RangeLimits> ComputeRangeLimits(const Image& image, std::string& error);
// The limits widened just enough to hold the timing or mode.
RangeLimits WidenedFor(const RangeLimits& limits, const Timing& timing);
RangeLimits WidenedFor(const RangeLimits& limits, const VideoMode& mode);

// The detailed timings in the order edid-decode numbers them ("DTD 1" is
// element 0): the base block's descriptors, then each CEA block's.
std::vector<Timing> DetailedTimings(const Image& image);

// ---- Setters ---------------------------------------------------------------

// Removes every mode of the image's mode list (timings/ModeList.h) larger than
// `max` in width, height or rate (above the rate + 0.5 Hz): established,
// standard, detailed and DisplayID timings, VICs, 4:2:0 and HDMI VICs. When
// DTD 1 goes, the cap mode takes its place when the image lists it: its
// detailed timing moved there, else the CTA-861 timing of its VIC. Else the
// largest remaining detailed timing moves there, and `note` says which;
// when none is left, the asked mode itself (its DMT timing, else CVT)
// becomes DTD 1. `preferredGiven` says a new preferred timing will be
// written there instead.
bool SetMaxMode(Image& image, const ModeName& max, bool preferredGiven, std::string& error,
                std::string* note = nullptr);

// The VIC list of the first CEA block (all its video data blocks become one).
bool SetVics(Image& image, const std::vector<VicEntry>& vics, std::string& error);
// Appends to the first CEA block's list; a VIC already there only takes the
// native mark given.
bool AddVic(Image& image, VicEntry vic, std::string& error);
// Every occurrence, in every CEA block's video and YCbCr 4:2:0 lists. In
// these VIC edits a VIC that leaves a video list takes its HDMI VIC along.
bool RemoveVic(Image& image, int vic, std::string& error);

// A detailed timing in the base block, after its detailed timings and
// before its display descriptors (which move down into a free slot), else
// after the timings of the first CEA block (of any revision) if it has room,
// before any display descriptor or all-zero slot there. When descriptor 1
// holds no timing, the new timing takes it and becomes the preferred one.
bool AddDetailedTiming(Image& image, const Timing& timing, std::string& error);
// Every timing of that mode: detailed, standard, established and VIC.
// Refused when the image lists none, or when it is DTD 1 and no other
// detailed timing is left to take its place (`preferredGiven`: a new
// preferred timing will).
bool RemoveMode(Image& image, const ModeName& mode, std::string& error, bool preferredGiven = false);
// The window's list: by number as DetailedTimings counts them, from 1.
bool RemoveDetailedTiming(Image& image, int dtd, std::string& error);
// DTD `dtd` and DTD 1 change places.
bool MakePreferred(Image& image, int dtd, std::string& error);

// After DTD 1 became another timing than in `before`: the native count of
// the CEA blocks (revision 2 on) names DTD 1 alone (a count of 0 stays 0), and native VICs of
// another resolution are no longer native.
void FollowPreferred(const Image& before, Image& image);

// Writes or updates the range-limits descriptor (a new one takes a free
// descriptor slot).
bool SetRangeLimits(Image& image, const RangeLimits& limits, std::string& error);
bool SetAutoRangeLimits(Image& image, std::string& error);

// The speaker allocation of the first CEA block; an empty mask removes it.
bool SetSpeakers(Image& image, SpeakerMask speakers, std::string& error);
// LPCM at 32, 44.1 and 48 kHz, 16, 20 and 24 bits, with 2, 6 or 8 channels,
// in place of every short audio descriptor, with the matching speakers and
// the basic-audio flag.
bool SetAudioPreset(Image& image, AudioPreset preset, std::string& error);
// In the HDMI vendor-specific data block.
bool SetHdmiAddress(Image& image, std::uint16_t address, std::string& error);

// ---- The timing preview ----------------------------------------------------

// Lines of text: the timing's clock, porches, sync and rates, then the
// range limits it would cross (or that it fits them, or that the image has
// none).
std::string TimingPreview(const Timing& timing, const std::optional<RangeLimits>& limits);

}  // namespace edid
