// The list edits' values as users type them and as they are shown: VICs
// and VIC lists, audio presets, speakers and HDMI physical addresses.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "cta/Cea.h"
#include "edit/ListEdit.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Shared.h"

namespace edid {

namespace {

// Case does not matter: "flc/frc" is FLc/FRc.
int FindSpeaker(const std::string& name) {
  // Bits without a name give null from SpeakerName and are passed over, so they can never be
  // matched.
  for (int bit = 0; bit < 24; ++bit) {
    const char* known = SpeakerName(bit);
    // The lengths are compared first because std::equal would otherwise read past the end of a
    // shorter known name; it also keeps a mere prefix from matching.
    if (known && std::strlen(known) == name.size() &&
        std::equal(name.begin(), name.end(), known,
                   [](char a, char b) { return std::tolower(a & 0xFF) == std::tolower(b & 0xFF); }))
      return bit;
  }
  return -1;
}

constexpr SpeakerMask kFlFr = 1 << 0, kLfe1 = 1 << 1, kFc = 1 << 2, kBlBr = 1 << 3, kBlcBrc = 1 << 6;

}  // namespace

// The native rule comes from the byte a VIC is stored in: bit 7 is the native mark only for codes
// 1 to 64, so native 16 is 0x90, while higher codes need that bit for the number itself.
bool CheckVic(const VicEntry& e, std::string& error) {
  if (!FindVic(e.vic)) {
    error = "VIC " + std::to_string(e.vic) + " is not in the CTA-861 VIC table";
    return false;
  }
  if (e.native && e.vic > 64) {
    error = "VIC " + std::to_string(e.vic) + ": only VICs 1 to 64 can be marked native";
    return false;
  }
  return true;
}

std::optional<VicEntry> ParseVic(const std::string& text, std::string& error) {
  std::string digits = text;
  VicEntry e;
  if (!digits.empty() && digits.back() == '*') {
    e.native = true;
    digits.pop_back();
  }
  // The limit of three digits keeps std::stoi below from throwing on a huge number. "16*" gives 16
  // marked native; a lone "*", a sign or a space is refused.
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c & 0xFF); })) {
    error = "'" + text + "': a VIC is a number, with * after it to mark it native";
    return std::nullopt;
  }
  e.vic = std::stoi(digits);
  if (!CheckVic(e, error)) return std::nullopt;
  return e;
}

std::optional<std::vector<VicEntry>> ParseVicList(const std::string& text, std::string& error) {
  std::vector<VicEntry> vics;
  // Empty text is a valid empty list, not an error. Returning here also keeps text.back() below
  // from being called on an empty string.
  if (text.empty()) return vics;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const std::optional<VicEntry> e = ParseVic(item, error);
    if (!e) return std::nullopt;
    // Only the number is compared, so "16,16*" counts as a repeat although the native marks
    // differ.
    if (std::any_of(vics.begin(), vics.end(), [&](const VicEntry& v) { return v.vic == e->vic; })) {
      error = "VIC " + std::to_string(e->vic) + " is listed twice";
      return std::nullopt;
    }
    vics.push_back(*e);
  }
  // std::getline yields no item after a last comma: "16,4," gives just 16 and 4, so the loop
  // cannot notice it. An empty item in the middle does reach ParseVic, which refuses it.
  if (text.back() == ',') {
    error = "'" + text + "': a VIC list does not end with a comma";
    return std::nullopt;
  }
  return vics;
}

std::string FormatVicList(const std::vector<VicEntry>& vics) {
  std::string text;
  for (const VicEntry& e : vics) {
    if (!text.empty()) text += ',';
    text += std::to_string(e.vic) + (e.native ? "*" : "");
  }
  return text;
}

std::optional<AudioPreset> ParseAudioPreset(const std::string& text) {
  // Compares with the names AudioPresetName gives, so the two directions stay in step; a new
  // preset must be added to this list as well as to the switch. Case matters here, unlike for
  // speakers.
  for (AudioPreset p : {AudioPreset::Stereo, AudioPreset::Surround51, AudioPreset::Surround71})
    if (text == AudioPresetName(p)) return p;
  return std::nullopt;
}

const char* AudioPresetName(AudioPreset preset) {
  switch (preset) {
    case AudioPreset::Stereo:
      return "stereo";
    case AudioPreset::Surround51:
      return "5.1";
    case AudioPreset::Surround71:
      return "7.1";
  }
  return "";
}

std::optional<SpeakerMask> ParseSpeakers(const std::string& text, std::string& error) {
  SpeakerMask mask = 0;
  if (text.empty()) return mask;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const int bit = FindSpeaker(item);
    if (bit < 0) {
      // Formatting a mask with all 24 bits set lists each speaker that has a name, so the message
      // shows what would be accepted.
      error = "'" + item + "': not a speaker (" + FormatSpeakers(0xFFFFFF) + ")";
      return std::nullopt;
    }
    // A name given twice just sets the same bit again.
    mask |= SpeakerMask{1} << bit;
  }
  return mask;
}

std::string FormatSpeakers(SpeakerMask speakers) {
  std::string text;
  for (int bit = 0; bit < 24; ++bit) {
    if (!(speakers >> bit & 1)) continue;
    const char* name = SpeakerName(bit);
    if (!name) continue;
    if (!text.empty()) text += ',';
    text += name;
  }
  return text;
}

// One bit can stand for a pair of speakers, so 5.1 is four bits, 0x0F, and 7.1 adds bit 6 for
// 0x4F.
SpeakerMask PresetSpeakers(AudioPreset preset) {
  switch (preset) {
    case AudioPreset::Stereo:
      return kFlFr;
    case AudioPreset::Surround51:
      return kFlFr | kLfe1 | kFc | kBlBr;
    case AudioPreset::Surround71:
      return kFlFr | kLfe1 | kFc | kBlBr | kBlcBrc;
  }
  return 0;
}

std::optional<std::uint16_t> ParseHdmiAddress(const std::string& text, std::string& error) {
  unsigned digits[4];
  int n = 0;
  std::uint16_t address = 0;
  bool ok = text.size() == 7;
  for (std::size_t i = 0; ok && i < text.size(); ++i) {
    if (i % 2 == 1) {
      ok = text[i] == '.';
    } else {
      const int v = HexDigitValue(text[i]);
      ok = v >= 0;
      digits[n++] = static_cast<unsigned>(v);
      address = static_cast<std::uint16_t>(address << 4 | (v & 0xF));
    }
  }
  if (!ok) {
    error = "'" + text + "': an HDMI physical address is A.B.C.D, each a digit 0 to f";
    return std::nullopt;
  }
  for (int i = 1; i < 4; ++i) {
    if (digits[i] && !digits[i - 1]) {
      error = "'" + text + "': no digit after a 0 may be set";
      return std::nullopt;
    }
  }
  return address;
}

std::string FormatHdmiAddress(std::uint16_t a) {
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) {
    if (!text.empty()) text += '.';
    text += HexDigit(a >> shift & 0xF);
  }
  return text;
}

}  // namespace edid
