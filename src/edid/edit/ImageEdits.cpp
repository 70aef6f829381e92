/*
 * Lets a holder of an Image use the edits and reads that are written for raw Bytes. Each function
 * hands its arguments on and returns what the call gives back, with edits going through
 * MutableBytes() and reads through bytes(). That argument's type picks the Bytes overload of the
 * same name, so the wrapper does not call itself. Nothing is checked or kept here: refusals and
 * error texts come from the Bytes side.
 */
#include "edit/private/ByteEdits.h"

namespace edid {

bool SetManufacturer(Image& image, const std::string& letters, std::string& error) {
  return SetManufacturer(image.MutableBytes(), letters, error);
}

bool SetProductCode(Image& image, long code, std::string& error) {
  return SetProductCode(image.MutableBytes(), code, error);
}

bool SetSerialNumber(Image& image, long long serial, std::string& error) {
  return SetSerialNumber(image.MutableBytes(), serial, error);
}

bool SetWeek(Image& image, long long week, std::string& error) {
  return SetWeek(image.MutableBytes(), week, error);
}

bool SetYear(Image& image, long long year, std::string& error) {
  return SetYear(image.MutableBytes(), year, error);
}

bool SetMonitorName(Image& image, const std::string& text, std::string& error) {
  return SetMonitorName(image.MutableBytes(), text, error);
}

bool SetSerialText(Image& image, const std::string& text, std::string& error) {
  return SetSerialText(image.MutableBytes(), text, error);
}

bool SetPreferredTiming(Image& image, Timing timing, std::string& error) {
  return SetPreferredTiming(image.MutableBytes(), timing, error);
}

bool SetAudio(Image& image, bool on, std::string& error) { return SetAudio(image.MutableBytes(), on, error); }

void DropExtensions(Image& image) { return DropExtensions(image.MutableBytes()); }

bool SetFields(Image& image, const std::vector<std::string>& sets, std::string& error) {
  return SetFields(image.MutableBytes(), sets, error);
}

bool ApplyEdits(Image& image, const EdidEdits& edits, std::string& error) {
  return ApplyEdits(image.MutableBytes(), edits, error);
}

bool ApplyEdits(Image& image, const EdidEdits& edits, std::string& error, std::vector<std::string>& notes) {
  return ApplyEdits(image.MutableBytes(), edits, error, notes);
}

// Nothing is returned for an image shorter than one block, or for one without range limits.
std::optional<RangeLimits> ReadRangeLimits(const Image& image) { return ReadRangeLimits(image.bytes()); }

// Rates round outward and the clock up to 10 MHz: 59.94 Hz alone gives 59-60, and 148500 kHz gives
// 150. With no timing listed, the result is empty and `error` is set.
std::optional<RangeLimits> ComputeRangeLimits(const Image& image, std::string& error) {
  return ComputeRangeLimits(image.bytes(), error);
}

std::vector<Timing> DetailedTimings(const Image& image) { return DetailedTimings(image.bytes()); }

bool SetMaxMode(Image& image, const ModeName& max, bool preferredGiven, std::string& error,
                std::string* note) {
  return SetMaxMode(image.MutableBytes(), max, preferredGiven, error, note);
}

// Replaces the list of the first CEA block only. An entry not already there must pass CheckVic.
bool SetVics(Image& image, const std::vector<VicEntry>& vics, std::string& error) {
  return SetVics(image.MutableBytes(), vics, error);
}

// A VIC already in the first block's list keeps its place and only takes the new native flag.
bool AddVic(Image& image, VicEntry vic, std::string& error) {
  return AddVic(image.MutableBytes(), vic, error);
}

// Searches every CEA block read, 4:2:0 lists included, and fails when none lists the VIC.
bool RemoveVic(Image& image, int vic, std::string& error) {
  return RemoveVic(image.MutableBytes(), vic, error);
}

bool AddDetailedTiming(Image& image, const Timing& timing, std::string& error) {
  return AddDetailedTiming(image.MutableBytes(), timing, error);
}

bool RemoveMode(Image& image, const ModeName& mode, std::string& error, bool preferredGiven) {
  return RemoveMode(image.MutableBytes(), mode, error, preferredGiven);
}

bool RemoveDetailedTiming(Image& image, int dtd, std::string& error) {
  return RemoveDetailedTiming(image.MutableBytes(), dtd, error);
}

bool MakePreferred(Image& image, int dtd, std::string& error) {
  return MakePreferred(image.MutableBytes(), dtd, error);
}

void FollowPreferred(const Image& before, Image& image) {
  return FollowPreferred(before.bytes(), image.MutableBytes());
}

bool SetRangeLimits(Image& image, const RangeLimits& limits, std::string& error) {
  return SetRangeLimits(image.MutableBytes(), limits, error);
}

bool SetAutoRangeLimits(Image& image, std::string& error) {
  return SetAutoRangeLimits(image.MutableBytes(), error);
}

// An empty mask removes the speaker block; any other needs an audio block in the first CEA block.
bool SetSpeakers(Image& image, SpeakerMask speakers, std::string& error) {
  return SetSpeakers(image.MutableBytes(), speakers, error);
}

// Old audio and speaker blocks leave every CEA block, and only the first gets the new ones.
bool SetAudioPreset(Image& image, AudioPreset preset, std::string& error) {
  return SetAudioPreset(image.MutableBytes(), preset, error);
}

// Changes the first HDMI block found and stops there.
bool SetHdmiAddress(Image& image, std::uint16_t address, std::string& error) {
  return SetHdmiAddress(image.MutableBytes(), address, error);
}

std::optional<std::vector<VicEntry>> ReadVics(const Image& image) { return ReadVics(image.bytes()); }

std::optional<SpeakerMask> ReadSpeakers(const Image& image) { return ReadSpeakers(image.bytes()); }

std::optional<std::uint16_t> ReadHdmiAddress(const Image& image) { return ReadHdmiAddress(image.bytes()); }

}  // namespace edid
