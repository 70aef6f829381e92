// Structured changes to an EDID image held as whole 128-byte blocks: the
// identity fields, the name and serial text, the preferred timing, audio and
// the extensions. Each change either is made in full or leaves the image as
// it was and says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edit/ListEdit.h"
#include "model/Frame.h"
#include "model/Image.h"
#include "timings/Timings.h"

namespace edid {

// Text descriptors hold at most this many characters.
constexpr std::size_t kDescriptorTextMax = 13;

bool SetManufacturer(Image& image, const std::string& letters, std::string& error);
bool SetProductCode(Image& image, long code, std::string& error);
bool SetSerialNumber(Image& image, long long serial, std::string& error);
// Week 0 (not given) to 54; year 1990 to 2245.
bool SetWeek(Image& image, long long week, std::string& error);
bool SetYear(Image& image, long long year, std::string& error);
// The monitor name (tag 0xFC) and serial text (tag 0xFF) descriptors: an
// existing one is rewritten, else a free slot (a dummy or empty descriptor)
// takes it. Empty text turns the descriptor into a dummy one.
bool SetMonitorName(Image& image, const std::string& text, std::string& error);
bool SetSerialText(Image& image, const std::string& text, std::string& error);
// Writes the first descriptor. Its image size is kept when the descriptor
// there already has one, else taken from the base block's screen size. A
// display descriptor found in that slot moves to a free one.
bool SetPreferredTiming(Image& image, Timing timing, std::string& error);
// The basic-audio flag of every CEA-861 block, and its audio data blocks:
// off removes them with every other block about audio (speaker allocation,
// the extended audio blocks); on keeps them, or adds one for two-channel LPCM
// at 32, 44.1 and 48 kHz to the first CEA block when none has one.
bool SetAudio(Image& image, bool on, std::string& error);
void DropExtensions(Image& image);

struct EdidEdits {
  std::optional<std::string> manufacturer;
  std::optional<long> productCode;
  std::optional<long long> serialNumber;
  std::optional<long long> week, year;
  std::optional<std::string> monitorName, serialText;
  std::optional<Timing> preferred;
  std::optional<bool> audio;
  bool dropExtensions = false;

  // The lists (see edit/ListEdit.h). DTD numbers count as in the image before
  // the edits.
  std::optional<ModeName> maxMode;
  std::optional<std::vector<VicEntry>> vics;
  std::vector<VicEntry> addVics;
  std::vector<int> removeVics;
  std::vector<Timing> addTimings;
  std::vector<ModeName> removeModes;
  std::vector<int> removeDtds;
  std::optional<int> preferredDtd;
  // Given or computed limits; without either, a new preferred or added
  // timing outside the current limits widens them.
  std::optional<RangeLimits> rangeLimits;
  bool autoRangeLimits = false;
  std::optional<SpeakerMask> speakers;
  std::optional<AudioPreset> audioPreset;
  std::optional<std::uint16_t> hdmiAddress;
  // PATH=VALUE, each a key path of the document show --json prints.
  std::vector<std::string> sets;

  bool Empty() const;
};

// Decimal, or hexadecimal after 0x; no sign.
bool ParseNumber(const std::string& text, long long& value);
// A number as ParseNumber takes it, or as a summary shows a product code:
// "A0A4 (41124)", hexadecimal then the same value in decimal.
bool ParseProductCode(const std::string& text, long long& value);

// Sets fields by their key paths in the document show --json prints
// ("blocks.0.gamma=2.4"; a VALUE that is no JSON value is a string). All or
// nothing; a derived key is refused, naming the stored keys that set it.
// The checksum of each block that changes is made right (unless it was set
// too); setting a field to its own value changes no byte.
bool SetFields(Image& image, const std::vector<std::string>& sets, std::string& error);

// All of them or none: on failure the image is untouched. Checksums are
// recomputed after the changes.
bool ApplyEdits(Image& image, const EdidEdits& edits, std::string& error);
// The same, with what was done beyond the edits asked for (the range limits
// widened for a new timing) in `notes`, one line each.
bool ApplyEdits(Image& image, const EdidEdits& edits, std::string& error, std::vector<std::string>& notes);

}  // namespace edid
