// The edits as they work: in place on the bytes, which the public forms in
// the image hand them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/Edit.h"
#include "edit/ListEdit.h"
#include "edit/ListRead.h"
#include "model/Frame.h"

namespace edid {

bool SetManufacturer(Bytes& image, const std::string& letters, std::string& error);
bool SetProductCode(Bytes& image, long code, std::string& error);
bool SetSerialNumber(Bytes& image, long long serial, std::string& error);
bool SetWeek(Bytes& image, long long week, std::string& error);
bool SetYear(Bytes& image, long long year, std::string& error);
bool SetMonitorName(Bytes& image, const std::string& text, std::string& error);
bool SetSerialText(Bytes& image, const std::string& text, std::string& error);
bool SetPreferredTiming(Bytes& image, Timing timing, std::string& error);
bool SetAudio(Bytes& image, bool on, std::string& error);
void DropExtensions(Bytes& image);
// The image changes only when this returns true: the sets go into a JSON document, that is read
// into a model and encoded to a separate buffer, which replaces the image last. The number of
// blocks must stay the same. A block whose bytes changed gets a new checksum unless a set named
// its checksum.
bool SetFields(Bytes& image, const std::vector<std::string>& sets, std::string& error);
bool ApplyEdits(Bytes& image, const EdidEdits& edits, std::string& error);
bool ApplyEdits(Bytes& image, const EdidEdits& edits, std::string& error, std::vector<std::string>& notes);
std::optional<RangeLimits> ReadRangeLimits(const Bytes& image);
std::optional<RangeLimits> ComputeRangeLimits(const Bytes& image, std::string& error);
std::vector<Timing> DetailedTimings(const Bytes& image);
bool SetMaxMode(Bytes& image, const ModeName& max, bool preferredGiven, std::string& error,
                std::string* note = nullptr);
bool SetVics(Bytes& image, const std::vector<VicEntry>& vics, std::string& error);
bool AddVic(Bytes& image, VicEntry vic, std::string& error);
bool RemoveVic(Bytes& image, int vic, std::string& error);
bool AddDetailedTiming(Bytes& image, const Timing& timing, std::string& error);
bool RemoveMode(Bytes& image, const ModeName& mode, std::string& error, bool preferredGiven = false);
bool RemoveDetailedTiming(Bytes& image, int dtd, std::string& error);
bool MakePreferred(Bytes& image, int dtd, std::string& error);
void FollowPreferred(const Bytes& before, Bytes& image);
bool SetRangeLimits(Bytes& image, const RangeLimits& limits, std::string& error);
bool SetAutoRangeLimits(Bytes& image, std::string& error);
bool SetSpeakers(Bytes& image, SpeakerMask speakers, std::string& error);
bool SetAudioPreset(Bytes& image, AudioPreset preset, std::string& error);
bool SetHdmiAddress(Bytes& image, std::uint16_t address, std::string& error);
// Codes come back in block order with repeats kept, whereas ParseVicList refuses a repeat, so the
// text of a list read here need not parse again.
std::optional<std::vector<VicEntry>> ReadVics(const Bytes& image);
// Bit n is the speaker SpeakerName(n) names, the numbering ParseSpeakers and FormatSpeakers use
// too.
std::optional<SpeakerMask> ReadSpeakers(const Bytes& image);
std::optional<std::uint16_t> ReadHdmiAddress(const Bytes& image);

}  // namespace edid
