// The edits of the CEA-861 blocks: the VIC lists and what names VICs by
// place, detailed timings, audio, speakers and the HDMI address.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "EdidCea.h"
#include "EdidEditParts.h"
#include "EdidLayout.h"
#include "EdidListEdit.h"
#include "EdidModeList.h"
#include "EdidModes.h"

namespace edid {

namespace {

// The length field of a data block header has five bits.
constexpr std::size_t kMaxPayload = 31;

bool CheckVic(const VicEntry& e, std::string& error) {
  if (!FindVic(e.vic)) {
    error = "VIC " + std::to_string(e.vic) + " is not in the CTA-861 VIC table";
    return false;
  }
  // In the one-byte code native VICs 1 to 64 take the values 129 to 192, so a higher VIC has no
  // native form.
  if (e.native && e.vic > 64) {
    error = "VIC " + std::to_string(e.vic) + ": only VICs 1 to 64 can be marked native";
    return false;
  }
  return true;
}

// Where a new data block of this tag goes: after the last of the tags it
// usually follows, else first.
std::size_t InsertPosition(const CeaLayout& layout, std::initializer_list<int> after) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < layout.dataBlocks.size(); ++i)
    if (std::find(after.begin(), after.end(), TagOf(layout.dataBlocks[i])) != after.end()) pos = i + 1;
  return pos;
}

// An entry and where it was in the list before the edit (-1 for a new one).
struct VicSlot {
  VicEntry entry;
  // Counted through all video data blocks of the CEA block, as ReadVics returns them.
  int from = -1;
};

// Joins the lists of all video data blocks in order. The index in the result is the place that the
// 4:2:0 map and the HDMI 3D fields refer to: after a first block of 31, the second block starts at
// place 31.
std::vector<VicEntry> ReadVics(const CeaLayout& layout) {
  std::vector<VicEntry> vics;
  for (const auto& db : layout.dataBlocks)
    if (TagOf(db) == kDbVideo)
      for (std::size_t i = 1; i < db.size(); ++i) vics.push_back(VicFromCode(db[i]));
  return vics;
}

// Writes a new VIC list into one CEA block: its video data blocks become
// one (or several of 31 when longer), and the blocks that name VICs by
// their place in the list follow them there: the YCbCr 4:2:0 capability
// map and the HDMI 3D fields.
bool WriteVics(CeaEdit& b, const std::vector<VicSlot>& vics, const char* what, std::string& error) {
  CeaLayout& l = b.layout;
  const std::vector<VicEntry> old = ReadVics(l);
  // Maps each old place to its new one, with -1 for a VIC that goes. Dropping the middle one of
  // three gives 0, -1, 1.
  std::vector<int> newPlace(old.size(), -1);
  for (std::size_t i = 0; i < vics.size(); ++i)
    if (vics[i].from >= 0) newPlace[static_cast<std::size_t>(vics[i].from)] = static_cast<int>(i);
  // True when a place no longer stands for the same VIC. A changed native mark alone does not
  // count, since the fields that refer to places stay right. The last loop runs only while both
  // lists have the same length, so its index fits both.
  bool moved = vics.size() != old.size();
  for (std::size_t i = 0; i < newPlace.size(); ++i) moved = moved || newPlace[i] != static_cast<int>(i);
  for (std::size_t i = 0; i < vics.size() && !moved; ++i) moved = vics[i].entry.vic != old[i].vic;
  std::vector<VicEntry> entries;
  for (const VicSlot& s : vics) entries.push_back(s.entry);
  std::vector<VicEntry> oldEntries = old;
  // An unchanged list returns before `changed` is set, so the block is not written again on its
  // account.
  if (!moved && entries == oldEntries) return true;
  b.changed = true;

  if (moved) {
    for (auto& db : l.dataBlocks) {
      // A map of just its two header bytes stands for the whole list and needs no change.
      if (ExtTagOf(db) == kExtY420Map && db.size() > 2) {
        std::vector<std::uint8_t> map;
        // Place i is bit i % 8 of map byte i / 8, and the map starts at byte 2. Bits past the end
        // of the old list are not carried over.
        for (std::size_t i = 0; i < old.size() && (i / 8 + 2) < db.size(); ++i) {
          if (!(db[2 + i / 8] >> (i % 8) & 1) || newPlace[i] < 0) continue;
          const std::size_t to = static_cast<std::size_t>(newPlace[i]);
          // The map grows only as far as a set bit needs. Place 9, bit 1 of the second byte,
          // moving to place 7 becomes bit 7 of the first, and the second may vanish.
          if (map.size() <= to / 8) map.resize(to / 8 + 1, 0);
          map[to / 8] = static_cast<std::uint8_t>(map[to / 8] | 1 << (to % 8));
        }
        // A map without bytes would claim every VIC, so with no bit left
        // the block goes.
        db.resize(2);
        db.insert(db.end(), map.begin(), map.end());
        // The length counts the extended tag byte as well as the map.
        db[0] = TagByte(kDbExtended, db.size() - 1);
        // Only emptied here and erased after the loop, because erasing now would upset the
        // iteration. The check for an empty block below keeps its missing header from being read.
        if (map.empty()) db.clear();
      }
      HdmiVideo v;
      if (db.empty()) continue;
      if (IsHdmiVsdb(db) && ReadHdmiVideo(db, v) && (v.multi != 0 || !v.orders.empty())) {
        // The 3D fields name the first 16 VICs by place; a list of all 16
        // becomes a mask so that VICs moving up do not gain 3D.
        std::uint16_t covered = 0;
        // With 20 VICs, all of the first 16 in 3D, and place 0 dropped, places 1 to 15 move to 0
        // to 14 and the mask is 0x7FFF. The VIC that moves from place 16 to 15 gets no bit.
        for (std::size_t i = 0; i < 16 && i < old.size(); ++i) {
          const bool had = v.multi == 1 || (v.multi == 2 && (v.mask >> i & 1));
          if (had && newPlace[i] >= 0 && newPlace[i] < 16)
            covered = static_cast<std::uint16_t>(covered | 1 << newPlace[i]);
        }
        // With `multi` at 0 only the single entries name VICs, and no mask is added.
        if (v.multi != 0) {
          v.multi = 2;
          v.mask = covered;
        }
        // The high four bits of the first byte are the place and the low four are kept: 0x56 moved
        // from place 5 to 3 becomes 0x36. An entry goes when its VIC is gone or is now past place
        // 15.
        std::erase_if(v.orders, [&](std::vector<std::uint8_t>& o) {
          const std::size_t i = o[0] >> 4;
          if (i >= old.size() || newPlace[i] < 0 || newPlace[i] >= 16) return true;
          o[0] = static_cast<std::uint8_t>(newPlace[i] << 4 | (o[0] & 0x0F));
          return false;
        });
        WriteHdmiVideo(db, v);
      } else if (IsHdmiVsdb(db) && !ReadHdmiVideo(db, v) && db.size() > 8 && (db[8] & 0x20)) {
        // Fields that cannot be read cannot be renumbered and would name the wrong VICs, so the
        // edit is refused. The layout may be partly changed by now; SetVics and RemoveVic return
        // on this failure without writing it.
        error = std::string(what) + ": the HDMI block of " + BlockName(b.at) +
                " names VICs by place in fields that do not add up";
        return false;
      }
    }
    std::erase_if(l.dataBlocks, [](const auto& db) { return db.empty(); });
  }

  // The first video data block marks where the new ones go. Only other blocks stand before it, so
  // the index still holds after the erase below. With no video data block the new ones go to the
  // end.
  const std::size_t at = std::find_if(l.dataBlocks.begin(), l.dataBlocks.end(),
                                      [](const auto& db) { return TagOf(db) == kDbVideo; }) -
                         l.dataBlocks.begin();
  std::vector<std::vector<std::uint8_t>> video;
  // 40 VICs make a block of 31 and one of 9. An empty list makes none, which leaves the CEA block
  // without a video data block.
  for (std::size_t i = 0; i < entries.size(); i += kMaxPayload) {
    const std::size_t n = std::min(kMaxPayload, entries.size() - i);
    std::vector<std::uint8_t> db{TagByte(kDbVideo, n)};
    for (std::size_t k = i; k < i + n; ++k) db.push_back(CodeFromVic(entries[k]));
    video.push_back(std::move(db));
  }
  std::erase_if(l.dataBlocks, [](const auto& db) { return TagOf(db) == kDbVideo; });
  const std::size_t pos = std::min(at, l.dataBlocks.size());
  l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(pos), video.begin(), video.end());
  return true;
}

// A VIC missing from the table has no mode to judge, so it is kept.
bool VicDropped(int vic, const ModePredicate& drop) {
  const VideoMode* m = FindVic(vic);
  return m && drop(ModeOfVideo(*m));
}

// Case does not matter: "flc/frc" is FLc/FRc.
int FindSpeaker(const std::string& name) {
  // Not every bit has a name, hence the null test. Comparing lengths first keeps std::equal from
  // reading past the end of `known`.
  for (int bit = 0; bit < 24; ++bit) {
    const char* known = SpeakerName(bit);
    if (known && std::strlen(known) == name.size() &&
        std::equal(name.begin(), name.end(), known,
                   [](char a, char b) { return std::tolower(a & 0xFF) == std::tolower(b & 0xFF); }))
      return bit;
  }
  return -1;
}

// Bit numbers are the ones SpeakerName takes, so these masks can be passed to FormatSpeakers.
constexpr SpeakerMask kFlFr = 1 << 0, kLfe1 = 1 << 1, kFc = 1 << 2, kBlBr = 1 << 3, kBlcBrc = 1 << 6;

// The mask goes out low byte first: 0x4F becomes 0x4F, 0, 0.
std::vector<std::uint8_t> SpeakerBlock(SpeakerMask speakers) {
  return {TagByte(kDbSpeakers, 3), static_cast<std::uint8_t>(speakers),
          static_cast<std::uint8_t>(speakers >> 8), static_cast<std::uint8_t>(speakers >> 16)};
}

}  // namespace

// One unreadable block fails the whole call, even if the edit would not have touched it. `blocks`
// is appended to and should come in empty.
bool ReadCeaBlocks(const Bytes& image, std::vector<CeaEdit>& blocks, const char* what, std::string& error,
                   int minRevision) {
  for (std::size_t at : CeaBlocks(image, minRevision)) {
    CeaEdit edit;
    edit.at = at;
    if (!ReadCeaLayout(image.data() + at, edit.layout)) {
      error = std::string(what) + ": the data blocks of " + BlockName(at) + " run past its descriptor offset";
      return false;
    }
    blocks.push_back(std::move(edit));
  }
  return true;
}

bool WriteCeaBlocks(Bytes& image, const std::vector<CeaEdit>& blocks, const char* what, std::string& error) {
  // All sizes are checked before the first write, so when one block is too full none is changed. A
  // layout of 130 bytes is reported as 3 too many. Blocks not marked `changed` are left as they
  // are, and checksums are not updated here.
  for (const CeaEdit& b : blocks) {
    if (!b.changed) continue;
    if (CeaLayoutSize(b.layout) > 127) {
      error = std::string(what) + ": " + BlockName(b.at) + " has no room (" +
              std::to_string(CeaLayoutSize(b.layout) - 127) + " bytes too many)";
      return false;
    }
  }
  for (const CeaEdit& b : blocks)
    if (b.changed) WriteCeaLayout(image.data() + b.at, b.layout);
  return true;
}

// VICs of the video data blocks, the YCbCr 4:2:0 video blocks and the HDMI
// block's HDMI VICs.
bool FilterVics(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally, const char* what,
                std::string& error) {
  // Only the layouts in `blocks` change here; the image is written by WriteCeaBlocks. `tally` adds
  // up over all blocks, so one VIC listed in two of them counts twice.
  for (CeaEdit& b : blocks) {
    std::vector<VicSlot> kept;
    const std::vector<VicEntry> old = ReadVics(b.layout);
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (VicDropped(old[i].vic, drop))
        ++tally.removed;
      else
        kept.push_back({old[i], static_cast<int>(i)});
    }
    tally.left += static_cast<int>(kept.size());
    // WriteVics may erase and insert data blocks, so the loop over them has to start after it.
    if (!WriteVics(b, kept, what, error)) return false;
    for (auto& db : b.layout.dataBlocks) {
      if (ExtTagOf(db) == kExtY420Video) {
        const std::size_t before = db.size();
        // The codes start after the header byte and the extended tag byte.
        db.erase(std::remove_if(db.begin() + 2, db.end(),
                                [&](std::uint8_t code) { return VicDropped(VicFromCode(code).vic, drop); }),
                 db.end());
        tally.removed += static_cast<int>(before - db.size());
        tally.left += static_cast<int>(db.size() - 2);
        if (db.size() != before) {
          // The length in the header must follow, or a reader would take the next data block for
          // more codes.
          db[0] = TagByte(kDbExtended, db.size() - 1);
          b.changed = true;
        }
      }
      HdmiVideo v;
      if (IsHdmiVsdb(db) && ReadHdmiVideo(db, v)) {
        const std::size_t before = v.hdmiVics.size();
        // HDMI VICs have a numbering of their own and are looked up in their own table. One that
        // is not found there is kept.
        std::erase_if(v.hdmiVics, [&](std::uint8_t hdmiVic) {
          const VideoMode* m = FindHdmiVic(hdmiVic);
          return m && drop(ModeOfVideo(*m));
        });
        tally.removed += static_cast<int>(before - v.hdmiVics.size());
        tally.left += static_cast<int>(v.hdmiVics.size());
        if (v.hdmiVics.size() != before) {
          WriteHdmiVideo(db, v);
          b.changed = true;
        }
      }
    }
    // A 4:2:0 video block with no codes left, or a video data block without VICs, is taken out
    // whole. This also catches blocks that were empty before, so the number of blocks is compared
    // to see whether anything changed.
    const std::size_t before = b.layout.dataBlocks.size();
    std::erase_if(b.layout.dataBlocks, [](const auto& db) {
      return (ExtTagOf(db) == kExtY420Video && db.size() == 2) || (TagOf(db) == kDbVideo && db.size() == 1);
    });
    if (b.layout.dataBlocks.size() != before) b.changed = true;
  }
  return true;
}

// Detailed timings of the CEA blocks.
void FilterCeaDetailed(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally) {
  for (CeaEdit& b : blocks) {
    const std::size_t before = b.layout.timings.size();
    // An entry that does not decode as a timing is kept, and it is counted among those left.
    std::erase_if(b.layout.timings, [&](const auto& dtd) {
      const std::optional<Timing> t = DecodeDescriptor(dtd.data());
      return t && drop(Mode(*t));
    });
    const std::size_t removed = before - b.layout.timings.size();
    tally.removed += static_cast<int>(removed);
    tally.left += static_cast<int>(b.layout.timings.size());
    if (removed) b.changed = true;
  }
}

// Reads "16" or "16*", the star meaning native. This is the form FormatVicList writes.
std::optional<VicEntry> ParseVic(const std::string& text, std::string& error) {
  std::string digits = text;
  VicEntry e;
  if (!digits.empty() && digits.back() == '*') {
    e.native = true;
    digits.pop_back();
  }
  // Three digits at most keep std::stoi from overflowing. A number such as 999 gets past this and
  // is refused by the table lookup in CheckVic.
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
  // An empty text is a valid empty list, told apart from an error by the optional being set.
  if (text.empty()) return vics;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const std::optional<VicEntry> e = ParseVic(item, error);
    if (!e) return std::nullopt;
    // Only the number is compared, so "16,16*" is refused as well.
    if (std::any_of(vics.begin(), vics.end(), [&](const VicEntry& v) { return v.vic == e->vic; })) {
      error = "VIC " + std::to_string(e->vic) + " is listed twice";
      return std::nullopt;
    }
    vics.push_back(*e);
  }
  // getline gives no empty item after a last comma, so "16,4," would otherwise pass as two VICs.
  // An empty item in the middle is refused by ParseVic.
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

// Compares with the names AudioPresetName gives, so each is spelled in one place. The match is
// exact, and a new preset has to be added to this list too.
std::optional<AudioPreset> ParseAudioPreset(const std::string& text) {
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
  // No text means no speakers, which SetSpeakers takes as an order to remove the block.
  if (text.empty()) return mask;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const int bit = FindSpeaker(item);
    if (bit < 0) {
      // The full 24-bit mask makes the message list every speaker name there is.
      error = "'" + item + "': not a speaker (" + FormatSpeakers(0xFFFFFF) + ")";
      return std::nullopt;
    }
    mask |= SpeakerMask{1} << bit;
  }
  return mask;
}

// Bits without a name are left out, so reading the text back with ParseSpeakers may give fewer
// bits than `speakers` had.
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

// The masks are 0x01, 0x0F and 0x4F. A pair counts as two speakers, which gives the 2, 6 and 8
// channels that SetAudioPreset declares.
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
  // This has to come before the loop below, which would otherwise read digits that were not filled
  // in.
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

// Replaces the list of the first CEA block only; lists in later blocks stay. Even so, all blocks
// have to be readable.
bool SetVics(Bytes& image, const std::vector<VicEntry>& vics, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "VICs", error)) return false;
  if (blocks.empty()) {
    error = "VICs: the image has no CEA-861 block of revision 3 or later to carry them";
    return false;
  }
  CeaEdit& b = blocks.front();
  const std::vector<VicEntry> old = ReadVics(b.layout);
  // Codes the list already holds (a reserved SVD 0 among them) stay as they
  // are; only what the edit brings must be a known VIC.
  for (const VicEntry& e : vics)
    if (std::find(old.begin(), old.end(), e) == old.end() && !CheckVic(e, error)) return false;
  std::vector<VicSlot> slots;
  for (const VicEntry& e : vics) {
    // Matched by number alone, so a VIC whose native mark changes keeps its link to its old place,
    // and with it its 4:2:0 and 3D settings.
    const auto found =
        std::find_if(old.begin(), old.end(), [&](const VicEntry& o) { return o.vic == e.vic; });
    slots.push_back({e, found == old.end() ? -1 : static_cast<int>(found - old.begin())});
  }
  // An empty video data block at the front serves as a marker. Without it WriteVics would put the
  // new list behind all other data blocks. WriteVics removes it along with the old list.
  if (old.empty() && !vics.empty()) {
    b.layout.dataBlocks.insert(b.layout.dataBlocks.begin(), {TagByte(kDbVideo, 0)});
    b.changed = true;
  }
  if (!WriteVics(b, slots, "VICs", error)) return false;
  std::erase_if(b.layout.dataBlocks, [](const auto& db) { return TagOf(db) == kDbVideo && db.size() == 1; });
  return WriteCeaBlocks(image, blocks, "VICs", error);
}

// Passes the whole list to SetVics with the new VIC at the end, so no existing VIC changes its
// place. A VIC already listed only has its native mark set as asked.
bool AddVic(Bytes& image, VicEntry vic, std::string& error) {
  if (!CheckVic(vic, error)) return false;
  const std::vector<std::size_t> ceas = CeaBlocks(image);
  CeaLayout l;
  // Without a CEA block the list read is empty, and SetVics then reports what is missing.
  if (!ceas.empty() && !ReadCeaLayout(image.data() + ceas.front(), l)) {
    error = "VICs: the data blocks of " + BlockName(ceas.front()) + " run past its descriptor offset";
    return false;
  }
  std::vector<VicEntry> vics = ReadVics(l);
  const auto found =
      std::find_if(vics.begin(), vics.end(), [&](const VicEntry& e) { return e.vic == vic.vic; });
  if (found != vics.end())
    found->native = vic.native;
  else
    vics.push_back(vic);
  return SetVics(image, vics, error);
}

// Unlike AddVic, this goes through all CEA blocks and their 4:2:0 video blocks as well. HDMI VICs
// are not touched, being numbers of another table.
bool RemoveVic(Bytes& image, int vic, std::string& error) {
  Tally tally;
  Bytes work = image;
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(work, blocks, "VICs", error)) return false;
  for (CeaEdit& b : blocks) {
    std::vector<VicSlot> kept;
    const std::vector<VicEntry> old = ReadVics(b.layout);
    // Every occurrence goes, repeated ones included. The old index is kept so that WriteVics can
    // move the map and 3D fields along.
    for (std::size_t i = 0; i < old.size(); ++i)
      if (old[i].vic != vic) kept.push_back({old[i], static_cast<int>(i)});
    tally.removed += static_cast<int>(old.size() - kept.size());
    if (!WriteVics(b, kept, "VICs", error)) return false;
    for (auto& db : b.layout.dataBlocks) {
      if (ExtTagOf(db) != kExtY420Video) continue;
      const std::size_t before = db.size();
      // Codes are decoded before the comparison, so a native mark does not hide a match.
      db.erase(
          std::remove_if(db.begin() + 2, db.end(), [&](std::uint8_t c) { return VicFromCode(c).vic == vic; }),
          db.end());
      if (db.size() != before) {
        tally.removed += static_cast<int>(before - db.size());
        db[0] = TagByte(kDbExtended, db.size() - 1);
        b.changed = true;
      }
    }
    std::erase_if(b.layout.dataBlocks, [](const auto& db) {
      return (ExtTagOf(db) == kExtY420Video && db.size() == 2) || (TagOf(db) == kDbVideo && db.size() == 1);
    });
  }
  // Nothing found is an error here, so that a mistyped number does not pass as a successful edit.
  if (tally.removed == 0) {
    error = "VIC " + std::to_string(vic) + " is not in the image";
    return false;
  }
  if (!WriteCeaBlocks(work, blocks, "VICs", error)) return false;
  image = std::move(work);
  return true;
}

// Works on the first CEA block only. A mask of 0 removes its speaker block; any other mask
// replaces the block or adds one.
bool SetSpeakers(Bytes& image, SpeakerMask speakers, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "speakers", error)) return false;
  if (blocks.empty()) {
    error = "speakers: the image has no CEA-861 block of revision 3 or later to carry them";
    return false;
  }
  CeaLayout& l = blocks.front().layout;
  const bool audio = std::any_of(l.dataBlocks.begin(), l.dataBlocks.end(),
                                 [](const auto& db) { return TagOf(db) == kDbAudio; });
  // Speakers need an audio data block in the same CEA block. Removing them is allowed without one.
  if (speakers && !audio) {
    error = "speakers: " + BlockName(blocks.front().at) + " offers no audio (see --audio)";
    return false;
  }
  const auto old = std::find_if(l.dataBlocks.begin(), l.dataBlocks.end(),
                                [](const auto& db) { return TagOf(db) == kDbSpeakers; });
  if (!speakers) {
    // Nothing to remove, so this succeeds without writing the block again.
    if (old == l.dataBlocks.end()) return true;
    l.dataBlocks.erase(old);
  } else if (old != l.dataBlocks.end()) {
    *old = SpeakerBlock(speakers);
  } else {
    // The check above has made sure there is an audio data block, so the speaker block lands right
    // behind the last one.
    l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(InsertPosition(l, {kDbAudio})),
                        SpeakerBlock(speakers));
  }
  blocks.front().changed = true;
  return WriteCeaBlocks(image, blocks, "speakers", error);
}

// Leaves one audio block and one speaker block in the whole image, both in the first CEA block.
// Those found in later blocks are taken out, so that they cannot contradict the preset.
bool SetAudioPreset(Bytes& image, AudioPreset preset, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "audio", error)) return false;
  if (blocks.empty()) {
    error = "audio: the image has no CEA-861 block of revision 3 or later to carry it";
    return false;
  }
  // The descriptor's first byte has the format, 1 for LPCM, from bit 3 up and the channel count
  // less one in the low three bits: 2, 6 and 8 channels give 0x09, 0x0D and 0x0F.
  const int channels = preset == AudioPreset::Stereo ? 2 : preset == AudioPreset::Surround51 ? 6 : 8;
  // LPCM, 32, 44.1 and 48 kHz, 16, 20 and 24 bits.
  const std::vector<std::uint8_t> audioBlock = {
      TagByte(kDbAudio, 3), static_cast<std::uint8_t>(1 << 3 | (channels - 1)), 0x07, 0x07};
  for (CeaEdit& b : blocks) {
    CeaLayout& l = b.layout;
    const bool first = &b == &blocks.front();
    std::size_t at = l.dataBlocks.size();
    // Finds the first audio or speaker block. Nothing before it is erased below, so the new pair
    // takes the same place.
    for (std::size_t i = 0; i < l.dataBlocks.size(); ++i)
      if (TagOf(l.dataBlocks[i]) == kDbAudio || TagOf(l.dataBlocks[i]) == kDbSpeakers) at = std::min(at, i);
    const std::size_t before = l.dataBlocks.size();
    std::erase_if(l.dataBlocks,
                  [](const auto& db) { return TagOf(db) == kDbAudio || TagOf(db) == kDbSpeakers; });
    if (first) {
      if (at > l.dataBlocks.size()) at = InsertPosition(l, {kDbVideo});
      l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(at),
                          {audioBlock, SpeakerBlock(PresetSpeakers(preset))});
      b.changed = true;
    } else {
      // Later blocks only lose data blocks, so a smaller number is enough to tell that one
      // changed.
      b.changed = l.dataBlocks.size() != before;
    }
  }
  if (!WriteCeaBlocks(image, blocks, "audio", error)) return false;
  // The flag is set only after the layouts were written, so a refusal for lack of room does not
  // leave an image that claims audio. Revision 2 blocks have the flag too, although they are not
  // in `blocks`.
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize)
    if (IsCeaBlock(image.data() + at) && image[at + 1] >= 2) image[at + 3] |= kCeaBasicAudio;
  return true;
}

// Overwrites two bytes in place, so nothing moves and no room is needed. Only the first HDMI block
// found is changed.
bool SetHdmiAddress(Bytes& image, std::uint16_t address, std::string& error) {
  for (std::size_t at : CeaBlocks(image)) {
    CeaLayout l;
    // An unreadable block is passed over rather than refused, since the HDMI block may be in
    // another one.
    if (!ReadCeaLayout(image.data() + at, l)) continue;
    // The layout has no offsets, so the position is added up from the block sizes, starting behind
    // the 4 header bytes.
    std::size_t offset = 4;
    for (const auto& db : l.dataBlocks) {
      if (IsHdmiVsdb(db)) {
        image[at + offset + 4] = static_cast<std::uint8_t>(address >> 8);
        image[at + offset + 5] = static_cast<std::uint8_t>(address);
        return true;
      }
      offset += db.size();
    }
  }
  error = "HDMI address: the image has no HDMI vendor-specific data block";
  return false;
}

}  // namespace edid
