#include "edit/Edit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "cta/Cea.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Layout.h"
#include "edit/private/Shared.h"
#include "model/private/ImageBytes.h"

namespace edid {

namespace {

bool SetTextDescriptor(Bytes& image, std::uint8_t tag, const char* what, const std::string& text,
                       std::string& error) {
  if (text.size() > kDescriptorTextMax) {
    error = std::string(what) + " \"" + text + "\" has " + std::to_string(text.size()) +
            " characters; a descriptor holds at most " + std::to_string(kDescriptorTextMax);
    return false;
  }
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) {
      error = std::string(what) + " \"" + text + "\": only printable ASCII characters fit a descriptor";
      return false;
    }
  }
  // Every descriptor of the kind: one left behind would still show the old
  // text.
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  bool found = false;
  for (const DescriptorSlot& slot : base.descriptors) {
    if (!slot.Holds(tag)) continue;
    if (text.empty())
      WriteDummyDescriptor(image.data() + slot.offset);
    else
      WriteTextDescriptor(image.data() + slot.offset, tag, text);
    found = true;
  }
  if (found || text.empty()) return true;
  const std::optional<int> free = base.FreeDescriptor();
  if (!free) {
    error = std::string(what) + ": no descriptor slot is free (descriptors 2 to 4 are in use)";
    return false;
  }
  WriteTextDescriptor(image.data() + *free, tag, text);
  return true;
}

bool CheckRange(const char* what, long long value, long long low, long long high, std::string& error) {
  if (value >= low && value <= high) return true;
  error = std::string(what) + " " + std::to_string(value) + " is out of range (" + std::to_string(low) +
          " to " + std::to_string(high) + ")";
  return false;
}

// Audio data, speaker allocation, and the extended audio blocks (vendor
// audio, HDMI audio, room configuration, speaker location): with audio off,
// none of them may remain.
bool CarriesAudio(const std::vector<std::uint8_t>& db) {
  const int tag = TagOf(db), ext = ExtTagOf(db);
  return tag == kDbAudio || tag == kDbSpeakers || (ext >= kExtVendorAudio && ext <= kExtSpeakerLocation);
}

}  // namespace

bool SetManufacturer(Bytes& image, const std::string& letters, std::string& error) {
  if (letters.size() != 3 ||
      !std::all_of(letters.begin(), letters.end(), [](char c) { return std::isalpha(c & 0xFF); })) {
    error = "manufacturer \"" + letters + "\": three letters A to Z";
    return false;
  }
  unsigned id = 0;
  for (char c : letters) id = (id << 5) | static_cast<unsigned>(std::toupper(c & 0xFF) - '@');
  image[8] = static_cast<std::uint8_t>(id >> 8);
  image[9] = static_cast<std::uint8_t>(id);
  return true;
}

bool SetProductCode(Bytes& image, long code, std::string& error) {
  if (!CheckRange("product code", code, 0, 0xFFFF, error)) return false;
  image[10] = static_cast<std::uint8_t>(code);
  image[11] = static_cast<std::uint8_t>(code >> 8);
  return true;
}

bool SetSerialNumber(Bytes& image, long long serial, std::string& error) {
  if (!CheckRange("serial number", serial, 0, 0xFFFFFFFFLL, error)) return false;
  for (int i = 0; i < 4; ++i) image[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  return true;
}

bool SetWeek(Bytes& image, long long week, std::string& error) {
  if (!CheckRange("week", week, 0, 54, error)) return false;
  image[16] = static_cast<std::uint8_t>(week);
  return true;
}

bool SetYear(Bytes& image, long long year, std::string& error) {
  if (!CheckRange("year", year, 1990, 1990 + 255, error)) return false;
  image[17] = static_cast<std::uint8_t>(year - 1990);
  return true;
}

bool SetMonitorName(Bytes& image, const std::string& text, std::string& error) {
  return SetTextDescriptor(image, kTagName, "monitor name", text, error);
}

bool SetSerialText(Bytes& image, const std::string& text, std::string& error) {
  return SetTextDescriptor(image, kTagSerialText, "serial string", text, error);
}

bool SetPreferredTiming(Bytes& image, Timing timing, std::string& error) {
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  const DescriptorSlot& first = base.descriptors.front();
  const Timing* old = first.tag < 0 ? &base.detailedTimings.front().timing : nullptr;
  if (old && old->hImageMm && old->vImageMm) {
    timing.hImageMm = old->hImageMm;
    timing.vImageMm = old->vImageMm;
  } else if (base.screenSizeCm) {
    // Centimetres; a zero in either means the bytes give an aspect ratio.
    timing.hImageMm = base.screenSizeCm->first * 10;
    timing.vImageMm = base.screenSizeCm->second * 10;
  } else {
    timing.hImageMm = timing.vImageMm = 0;
  }
  const std::optional<Descriptor> dtd = EncodeDescriptor(timing, error);
  if (!dtd) return false;
  if (first.Display() && !first.Free()) {
    const std::optional<int> free = base.FreeDescriptor();
    if (!free) {
      error = "descriptor 1 holds a display descriptor and no other slot is free for it";
      return false;
    }
    std::copy_n(image.data() + first.offset, kDescriptorSize, image.data() + *free);
  }
  std::copy(dtd->begin(), dtd->end(), image.data() + first.offset);
  return true;
}

bool SetAudio(Bytes& image, bool on, std::string& error) {
  std::vector<std::size_t> ceaBlocks;
  bool hasAudioBlock = false;
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize) {
    const std::uint8_t* b = image.data() + at;
    if (!IsCeaBlock(b) || b[1] < 2) continue;
    ceaBlocks.push_back(at);
    CeaLayout layout;
    if (b[1] >= 3 && ReadCeaLayout(b, layout))
      hasAudioBlock =
          hasAudioBlock || std::any_of(layout.dataBlocks.begin(), layout.dataBlocks.end(), IsAudioBlock);
  }
  if (ceaBlocks.empty()) {
    if (!on) return true;
    error = "audio: the image has no CEA-861 extension to carry it";
    return false;
  }
  // Layouts first, flags after: a block that cannot be laid out refuses the
  // whole change.
  std::vector<std::pair<std::size_t, CeaLayout>> relaid;
  for (std::size_t at : ceaBlocks) {
    const std::uint8_t* b = image.data() + at;
    if (b[1] < 3) continue;  // no data blocks before revision 3
    CeaLayout layout;
    const bool readable = ReadCeaLayout(b, layout);
    // Off cannot tell what an unreadable layout holds, so it refuses it.
    const bool changes =
        on ? (!hasAudioBlock && at == ceaBlocks.front())
           : !readable || std::any_of(layout.dataBlocks.begin(), layout.dataBlocks.end(), CarriesAudio);
    if (!changes) continue;
    const std::size_t block = at / kBlockSize;
    if (!readable) {
      error = "audio: the data blocks of CEA-861 block " + std::to_string(block) +
              " run past its descriptor offset";
      return false;
    }
    if (on) {
      // After the video data block, where it is usually found.
      const DataBlockBytes audio = EncodeAudioBlocks({BasicLpcm(2)}).front();
      auto pos = std::find_if(layout.dataBlocks.begin(), layout.dataBlocks.end(), IsVideoBlock);
      pos = pos == layout.dataBlocks.end() ? layout.dataBlocks.begin() : pos + 1;
      layout.dataBlocks.insert(pos, audio);
      if (CeaLayoutSize(layout) > 127) {
        error = "audio: CEA-861 block " + std::to_string(block) + " has no room for an audio data block (" +
                std::to_string(127 + audio.size() - CeaLayoutSize(layout)) + " bytes free, " +
                std::to_string(audio.size()) + " needed)";
        return false;
      }
    } else {
      std::erase_if(layout.dataBlocks, CarriesAudio);
    }
    relaid.emplace_back(at, std::move(layout));
  }
  for (const auto& [at, layout] : relaid) WriteCeaLayout(image.data() + at, layout);
  for (std::size_t at : ceaBlocks) {
    std::uint8_t& flags = image[at + 3];
    flags = static_cast<std::uint8_t>(on ? (flags | kCeaBasicAudio) : (flags & ~kCeaBasicAudio));
  }
  return true;
}

void DropExtensions(Bytes& image) {
  image.resize(kBlockSize);
  image[126] = 0;
}

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(text[0] & 0xFF)) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* start = text.c_str() + (hex ? 2 : 0);
  if (!std::isxdigit(*start & 0xFF)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(start, &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0';
}

bool ParseProductCode(const std::string& text, long long& value) {
  if (ParseNumber(text, value)) return true;
  const std::size_t open = text.find(" (");
  if (open == std::string::npos || text.size() < open + 3 || text.back() != ')' ||
      !std::all_of(text.begin(), text.begin() + static_cast<long>(open),
                   [](char c) { return std::isxdigit(c & 0xFF); }))
    return false;
  long long hex = 0, decimal = 0;
  if (!ParseNumber("0x" + text.substr(0, open), hex) ||
      !ParseNumber(text.substr(open + 2, text.size() - open - 3), decimal) || hex != decimal)
    return false;
  value = hex;
  return true;
}

bool EdidEdits::Empty() const {
  return !manufacturer && !productCode && !serialNumber && !week && !year && !monitorName && !serialText &&
         !preferred && !audio && !dropExtensions && !maxMode && !vics && addVics.empty() &&
         removeVics.empty() && addTimings.empty() && removeModes.empty() && removeDtds.empty() &&
         !preferredDtd && !rangeLimits && !autoRangeLimits && !speakers && !audioPreset && !hdmiAddress &&
         sets.empty();
}

namespace {

std::string ModeText(const ModeName& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d%s@%g", m.width, m.height, m.interlaced ? "i" : "", m.refreshHz);
  return text;
}

bool AboveMax(const ModeName& max, int width, int height, double refreshHz) {
  return width > max.width || height > max.height || refreshHz > max.refreshHz + 0.5;
}

// The window's Make Preferred and Remove, by the numbers of the image before
// the edits: the trade of places first, then the removals from the last.
bool EditDtds(Bytes& image, const EdidEdits& e, std::string& error) {
  std::vector<int> remove = e.removeDtds;
  if (e.preferredDtd) {
    const int n = *e.preferredDtd;
    if (std::find(remove.begin(), remove.end(), n) != remove.end()) {
      error = "DTD " + std::to_string(n) + " cannot be both made preferred and removed";
      return false;
    }
    if (!MakePreferred(image, n, error)) return false;
    for (int& r : remove) r = r == 1 ? n : r;
  }
  std::sort(remove.begin(), remove.end(), std::greater<>());
  remove.erase(std::unique(remove.begin(), remove.end()), remove.end());
  for (int n : remove)
    if (!RemoveDetailedTiming(image, n, error)) return false;
  return true;
}

// Timings the edit adds that fall outside the range limits widen them,
// unless the edit sets the limits itself.
bool WidenLimits(Bytes& image, const std::vector<Timing>& added, const std::vector<VicEntry>& addedVics,
                 std::string& error, std::vector<std::string>& notes) {
  const std::optional<RangeLimits> limits = ReadRangeLimits(image);
  if (!limits) return true;
  RangeLimits wide = *limits;
  std::string why;
  for (const Timing& t : added) {
    const RangeLimits next = WidenedFor(wide, t);
    if (next == wide) continue;
    wide = next;
    why += (why.empty() ? "" : ", ") + Describe(t);
  }
  for (const VicEntry& v : addedVics) {
    const VideoMode* m = FindVic(v.vic);
    if (!m) continue;
    const RangeLimits next = WidenedFor(wide, *m);
    if (next == wide) continue;
    wide = next;
    why += (why.empty() ? "" : ", ") + ("VIC " + std::to_string(v.vic));
  }
  if (wide == *limits) return true;
  if (!SetRangeLimits(image, wide, error)) return false;
  notes.push_back("range limits widened from " + FormatRangeLimits(*limits) + " to " +
                  FormatRangeLimits(wide) + " (Hz, kHz, MHz) for " + why);
  return true;
}

}  // namespace

bool ApplyEdits(Bytes& image, const EdidEdits& e, std::string& error) {
  std::vector<std::string> notes;
  return ApplyEdits(image, e, error, notes);
}

bool ApplyEdits(Bytes& image, const EdidEdits& e, std::string& error, std::vector<std::string>& notes) {
  if (image.size() < kBlockSize || image.size() % kBlockSize != 0) {
    error = "the image is not a whole number of 128-byte blocks";
    return false;
  }
  if (e.maxMode) {
    const ModeName& max = *e.maxMode;
    const auto above = [&](const Timing& t) {
      return AboveMax(max, t.hActive, t.FrameHeight(), t.RefreshHz());
    };
    if (e.preferred && above(*e.preferred)) {
      error = "the preferred timing " + Describe(*e.preferred) + " is above the max mode " + ModeText(max);
      return false;
    }
    for (const Timing& t : e.addTimings) {
      if (above(t)) {
        error = "the added timing " + Describe(t) + " is above the max mode " + ModeText(max);
        return false;
      }
    }
  }
  if (e.audio && e.audioPreset && !*e.audio) {
    error = "audio cannot be both off and " + std::string(AudioPresetName(*e.audioPreset));
    return false;
  }
  if (e.rangeLimits && e.autoRangeLimits) {
    error = "range limits cannot be both given and computed";
    return false;
  }
  Bytes work = image;
  if (e.dropExtensions) DropExtensions(work);
  bool ok = (!e.manufacturer || SetManufacturer(work, *e.manufacturer, error)) &&
            (!e.productCode || SetProductCode(work, *e.productCode, error)) &&
            (!e.serialNumber || SetSerialNumber(work, *e.serialNumber, error)) &&
            (!e.week || SetWeek(work, *e.week, error)) && (!e.year || SetYear(work, *e.year, error)) &&
            EditDtds(work, e, error);
  for (const ModeName& m : e.removeModes) ok = ok && RemoveMode(work, m, error, e.preferred.has_value());
  std::string maxNote;
  ok = ok && (!e.maxMode || SetMaxMode(work, *e.maxMode, e.preferred.has_value(), error, &maxNote)) &&
       (!e.preferred || SetPreferredTiming(work, *e.preferred, error)) &&
       (!e.monitorName || SetMonitorName(work, *e.monitorName, error)) &&
       (!e.serialText || SetSerialText(work, *e.serialText, error));
  for (const Timing& t : e.addTimings) ok = ok && AddDetailedTiming(work, t, error);
  if (ok) FollowPreferred(image, work);
  ok = ok && (!e.vics || SetVics(work, *e.vics, error));
  for (int vic : e.removeVics) ok = ok && RemoveVic(work, vic, error);
  for (const VicEntry& v : e.addVics) ok = ok && AddVic(work, v, error);
  ok = ok && (!e.audio || SetAudio(work, *e.audio, error)) &&
       (!e.audioPreset || SetAudioPreset(work, *e.audioPreset, error)) &&
       (!e.speakers || SetSpeakers(work, *e.speakers, error)) &&
       (!e.hdmiAddress || SetHdmiAddress(work, *e.hdmiAddress, error));
  std::vector<std::string> widened;
  if (ok && e.rangeLimits) {
    ok = SetRangeLimits(work, *e.rangeLimits, error);
  } else if (ok && e.autoRangeLimits) {
    ok = SetAutoRangeLimits(work, error);
  } else if (ok) {
    std::vector<Timing> added = e.addTimings;
    if (e.preferred) added.insert(added.begin(), *e.preferred);
    // A VIC edit names new modes as much as a new timing does.
    std::vector<VicEntry> vics = e.addVics;
    if (e.vics) vics.insert(vics.end(), e.vics->begin(), e.vics->end());
    // A timing that took DTD 1 in place of one removed counts as new too.
    const std::vector<TimingSlot> now = DecodeBase(Parse(Image(work))).detailedTimings;
    if (!now.empty() && now.front().slot == 1 &&
        !std::equal(work.begin() + kFirstDescriptor, work.begin() + kFirstDescriptor + kDescriptorSize,
                    image.begin() + kFirstDescriptor))
      added.push_back(now.front().timing);
    ok = WidenLimits(work, added, vics, error, widened);
  }
  if (!ok) return false;
  // The setters fix every checksum; fields set by path fix only those of
  // the blocks they change, so a value set to itself changes nothing.
  EdidEdits setters = e;
  setters.sets.clear();
  if (!setters.Empty()) FixChecksums(work.data(), BlockCount(work));
  if (!e.sets.empty() && !SetFields(work, e.sets, error)) return false;
  image = std::move(work);
  if (!maxNote.empty()) notes.push_back(maxNote);
  notes.insert(notes.end(), widened.begin(), widened.end());
  return true;
}

}  // namespace edid
