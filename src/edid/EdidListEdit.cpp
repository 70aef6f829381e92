/*
 * Edits what an EDID image lists: detailed timings, VICs, range limits, audio, speakers and the
 * HDMI address. Most edits of CEA blocks unpack them into CeaEdit records, change those, mark them
 * changed and pack them again, so that data blocks can grow or shrink. Mode removals run one
 * predicate over the listed timings on a working copy, refill DTD 1, write the CEA blocks back and
 * then recount the native timings, before the copy replaces the caller's image. Setters that
 * refuse return false with a message in the error string. Parsers and formatters turn the values
 * from and to text.
 */
#include "EdidListEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "EdidCea.h"
#include "EdidDisplayId.h"
#include "EdidLayout.h"
#include "EdidModeList.h"
#include "EdidModes.h"
#include "EdidVtb.h"

namespace edid {

namespace {

constexpr std::size_t kMaxPayload = 31;

int Tag(const DataBlockBytes& db) { return TagOf(db); }
int ExtTag(const DataBlockBytes& db) { return ExtTagOf(db); }

std::string BlockName(std::size_t at) { return "CEA-861 block " + std::to_string(at / kBlockSize); }

// ---- VIC codes ----

bool CheckVic(const VicEntry& e, std::string& error) {
  if (!FindVic(e.vic)) {
    error = "VIC " + std::to_string(e.vic) + " is not in the CTA-861 VIC table";
    return false;
  }
  // Codes 129 to 192 are VICs 1 to 64 with the native mark. From 193 up a code is the plain VIC,
  // so VIC 65 with the mark added (193) would read as VIC 193.
  if (e.native && e.vic > 64) {
    error = "VIC " + std::to_string(e.vic) + ": only VICs 1 to 64 can be marked native";
    return false;
  }
  return true;
}

// ---- The CEA blocks of an image, read out to be laid out again ----

struct CeaEdit {
  std::size_t at = 0;
  CeaLayout layout;
  // Only blocks with this set are written back and the others keep their exact bytes, so an edit
  // of layout must set it.
  bool changed = false;
};

// Every CEA block with data blocks; refused when one cannot be laid out.
bool ReadCeaBlocks(const Bytes& image, std::vector<CeaEdit>& blocks, const char* what, std::string& error,
                   int minRevision = 3) {
  // On failure the blocks read so far stay in the list, so the caller has to give up on all of
  // them.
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
  // The sizes are checked before the first byte is written, so a block without room leaves the
  // image as it was.
  for (const CeaEdit& b : blocks) {
    if (!b.changed) continue;
    // 127 leaves out the checksum byte. A layout of 4 header bytes, 105 bytes of data blocks and
    // one 18-byte timing is exactly 127 and fits; one byte more is refused.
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

// Where a new data block of this tag goes: after the last of the tags it
// usually follows, else first.
std::size_t InsertPosition(const CeaLayout& layout, std::initializer_list<int> after) {
  // Blocks video, audio, vendor with audio asked for give 2, just behind the audio block. The last
  // match wins.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < layout.dataBlocks.size(); ++i)
    if (std::find(after.begin(), after.end(), Tag(layout.dataBlocks[i])) != after.end()) pos = i + 1;
  return pos;
}

// ---- VIC lists: the video data blocks of one CEA block as one list ----

// An entry and where it was in the list before the edit (-1 for a new one).
struct VicSlot {
  VicEntry entry;
  int from = -1;
};

// Places in this list count across all video data blocks of the CEA block: with blocks of 31 and 5
// codes, the first code of the second has place 31. Byte 0 of each block is its tag byte and is
// skipped.
std::vector<VicEntry> ReadVics(const CeaLayout& layout) {
  std::vector<VicEntry> vics;
  for (const auto& db : layout.dataBlocks)
    if (Tag(db) == kDbVideo)
      for (std::size_t i = 1; i < db.size(); ++i) vics.push_back(VicFromCode(db[i]));
  return vics;
}

// Writes a new VIC list into one CEA block: its video data blocks become
// one (or several of 31 when longer), and the blocks that name VICs by
// their place in the list follow them there: the YCbCr 4:2:0 capability
// map and the HDMI 3D fields.
bool WriteVics(CeaEdit& b, const std::vector<VicSlot>& vics, const char* what, std::string& error) {
  // Edits b in place and may leave it half done when it returns false, so the caller must then
  // throw the edit away.
  CeaLayout& l = b.layout;
  const std::vector<VicEntry> old = ReadVics(l);
  // newPlace maps an old place to its new one, with -1 for a VIC taken out. Removing the second of
  // three gives 0, -1, 1.
  std::vector<int> newPlace(old.size(), -1);
  for (std::size_t i = 0; i < vics.size(); ++i)
    if (vics[i].from >= 0) newPlace[static_cast<std::size_t>(vics[i].from)] = static_cast<int>(i);
  // The list has moved when its length, its order or the VIC at some place differs. A changed
  // native mark alone is no move, and then only the video blocks are written again.
  bool moved = vics.size() != old.size();
  for (std::size_t i = 0; i < newPlace.size(); ++i) moved = moved || newPlace[i] != static_cast<int>(i);
  for (std::size_t i = 0; i < vics.size() && !moved; ++i) moved = vics[i].entry.vic != old[i].vic;
  std::vector<VicEntry> entries;
  for (const VicSlot& s : vics) entries.push_back(s.entry);
  std::vector<VicEntry> oldEntries = old;
  if (!moved && entries == oldEntries) return true;
  b.changed = true;

  if (moved) {
    for (auto& db : l.dataBlocks) {
      // A map block of two bytes has no bits and covers every VIC whatever its place, so it needs
      // no renumbering.
      if (ExtTag(db) == kExtY420Map && db.size() > 2) {
        std::vector<std::uint8_t> map;
        // VIC i has bit i % 8 of byte 2 + i / 8: place 9 is bit 1 of byte 3. If that VIC moves to
        // place 7, it sets bit 7 of the new map's first byte. VICs past the end of the old map had
        // no bit, so the loop stops there.
        for (std::size_t i = 0; i < old.size() && (i / 8 + 2) < db.size(); ++i) {
          if (!(db[2 + i / 8] >> (i % 8) & 1) || newPlace[i] < 0) continue;
          const std::size_t to = static_cast<std::size_t>(newPlace[i]);
          if (map.size() <= to / 8) map.resize(to / 8 + 1, 0);
          map[to / 8] = static_cast<std::uint8_t>(map[to / 8] | 1 << (to % 8));
        }
        // A map without bytes would claim every VIC, so with no bit left
        // the block goes.
        db.resize(2);
        db.insert(db.end(), map.begin(), map.end());
        db[0] = TagByte(kDbExtended, db.size() - 1);
        // The emptied vector only marks the block; it is erased after the loop, since erasing it
        // here would break the iteration.
        if (map.empty()) db.clear();
      }
      HdmiVideo v;
      if (db.empty()) continue;
      if (IsHdmiVsdb(db) && ReadHdmiVideo(db, v) && (v.multi != 0 || !v.orders.empty())) {
        // The 3D fields name the first 16 VICs by place; a list of all 16
        // becomes a mask so that VICs moving up do not gain 3D.
        std::uint16_t covered = 0;
        // A VIC keeps its 3D support only if its old and new places are both among the first 16.
        // With multi 2, mask 0b101 and place 0 removed, the VIC at place 2 moves to 1 and covered
        // becomes 0b010.
        for (std::size_t i = 0; i < 16 && i < old.size(); ++i) {
          const bool had = v.multi == 1 || (v.multi == 2 && (v.mask >> i & 1));
          if (had && newPlace[i] >= 0 && newPlace[i] < 16)
            covered = static_cast<std::uint16_t>(covered | 1 << newPlace[i]);
        }
        if (v.multi != 0) {
          v.multi = 2;
          v.mask = covered;
        }
        // The high four bits of the first byte hold the place and the low four are kept: 0x38 for
        // a VIC moving from place 3 to 2 becomes 0x28. An order goes when its VIC is gone or now
        // sits past place 15, which four bits cannot name.
        std::erase_if(v.orders, [&](std::vector<std::uint8_t>& o) {
          const std::size_t i = o[0] >> 4;
          if (i >= old.size() || newPlace[i] < 0 || newPlace[i] >= 16) return true;
          o[0] = static_cast<std::uint8_t>(newPlace[i] << 4 | (o[0] & 0x0F));
          return false;
        });
        WriteHdmiVideo(db, v);
      } else if (IsHdmiVsdb(db) && !ReadHdmiVideo(db, v) && db.size() > 8 && (db[8] & 0x20)) {
        // Places in fields that cannot be decoded cannot be renumbered, and leaving them would
        // point 3D support at other VICs, so the edit is refused.
        error = std::string(what) + ": the HDMI block of " + BlockName(b.at) +
                " names VICs by place in fields that do not add up";
        return false;
      }
    }
    std::erase_if(l.dataBlocks, [](const auto& db) { return db.empty(); });
  }

  // The new blocks go where the first video block was. No video block lies before it, so erasing
  // the old ones leaves the index valid; with none at all it is the end of the list.
  const std::size_t at = std::find_if(l.dataBlocks.begin(), l.dataBlocks.end(),
                                      [](const auto& db) { return Tag(db) == kDbVideo; }) -
                         l.dataBlocks.begin();
  std::vector<std::vector<std::uint8_t>> video;
  // A list of 70 VICs becomes blocks of 31, 31 and 8, because the length field has five bits. An
  // empty list gives no block at all.
  for (std::size_t i = 0; i < entries.size(); i += kMaxPayload) {
    const std::size_t n = std::min(kMaxPayload, entries.size() - i);
    std::vector<std::uint8_t> db{TagByte(kDbVideo, n)};
    for (std::size_t k = i; k < i + n; ++k) db.push_back(CodeFromVic(entries[k]));
    video.push_back(std::move(db));
  }
  std::erase_if(l.dataBlocks, [](const auto& db) { return Tag(db) == kDbVideo; });
  const std::size_t pos = std::min(at, l.dataBlocks.size());
  l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(pos), video.begin(), video.end());
  return true;
}

// ---- Timings as the image lists them ----

struct ShownMode {
  // The height is that of the whole frame, for an interlaced mode too, so one predicate works for
  // detailed timings and table modes alike.
  int width = 0, height = 0;
  bool interlaced = false;
  double refreshHz = 0;
};

ShownMode Mode(const Timing& t) { return {t.hActive, t.FrameHeight(), t.interlaced, t.RefreshHz()}; }
ShownMode ModeOfVideo(const VideoMode& m) { return {m.hActive, m.vActive, m.interlaced, m.RefreshHz()}; }

using ModePredicate = std::function<bool(const ShownMode&)>;

// Pixels per field, so a progressive mode outranks the interlaced one of its
// size.
int TimingArea(const Timing& t) { return t.hActive * t.vActive; }

// Whether `a` is the larger detailed timing: more pixels, then a higher
// rate, then a higher clock.
bool Larger(const Timing& a, const Timing& b) {
  // 1920x1080 interlaced counts 1920 * 540 = 1036800, less than its progressive form but more than
  // 1280x720 with 921600. Equal timings give false both ways, so a search that replaces its best
  // only on true keeps the earlier one.
  if (TimingArea(a) != TimingArea(b)) return TimingArea(a) > TimingArea(b);
  if (a.RefreshHz() != b.RefreshHz()) return a.RefreshHz() > b.RefreshHz();
  return a.pixelClockKHz > b.pixelClockKHz;
}

// Counts of what a removal took out and left.
struct Tally {
  int removed = 0, left = 0;
  // Set when the predicate names the timing in slot 0. RemoveTimings then refills the slot,
  // refuses, or leaves it for the preferred timing that follows.
  bool removedFirstDtd = false;
};

// A CVT 3-byte code without the rates dropped, the removals counted.
std::optional<CvtCode> TrimCvtCodeCounted(const CvtCode& code, const ModePredicate& drop, Tally& tally) {
  return TrimCvtCode(code, [&](const StandardTiming& st) {
    const bool dropped = drop(ModeOfVideo(st.mode));
    if (dropped) ++tally.removed;
    return dropped;
  });
}

// Established timings I and II, and the established timings III
// descriptors.
void FilterEstablished(Bytes& image, const ModePredicate& drop, Tally& tally) {
  // Here e.byte counts from the start of the image; in the table of established timings III below
  // it counts from the start of the descriptor.
  for (const EstablishedMode& e : EstablishedTimings()) {
    std::uint8_t& byte = image[static_cast<std::size_t>(e.byte)];
    if (!(byte >> e.bit & 1)) continue;
    if (drop(ModeOfVideo(e.mode))) {
      byte = static_cast<std::uint8_t>(byte & ~(1 << e.bit));
      ++tally.removed;
    } else {
      ++tally.left;
    }
  }
  for (int slot = 0; slot < kDescriptors; ++slot) {
    std::uint8_t* d = DescriptorAt(image, slot);
    // The tag means something only in a display descriptor; byte 3 of a detailed timing is part of
    // its horizontal blanking.
    if (!IsDisplayDescriptor(d) || d[3] != kTagEstablished3) continue;
    for (const EstablishedMode& e : EstablishedTimingsIII()) {
      std::uint8_t& byte = d[e.byte];
      if (!(byte >> e.bit & 1)) continue;
      if (drop(ModeOfVideo(e.mode))) {
        byte = static_cast<std::uint8_t>(byte & ~(1 << e.bit));
        ++tally.removed;
      } else {
        ++tally.left;
      }
    }
  }
}

// The eight standard timings and the standard timing identifier
// descriptors; a removed one becomes the unused code 01 01.
void FilterStandard(Bytes& image, const ModePredicate& drop, Tally& tally) {
  const auto filter = [&](std::uint8_t* code) {
    // Bytes 18 and 19 are the EDID version and revision, which matter because the aspect ratio
    // bits changed meaning with 1.3. A code that decodes to nothing is passed over.
    const std::optional<StandardTiming> st = DecodeStandardTiming(code, image[18], image[19]);
    if (!st) return;
    if (drop(ModeOfVideo(st->mode))) {
      code[0] = code[1] = 0x01;
      ++tally.removed;
    } else {
      ++tally.left;
    }
  };
  for (std::size_t at = 38; at < 54; at += 2) filter(&image[at]);
  for (int slot = 0; slot < kDescriptors; ++slot) {
    std::uint8_t* d = DescriptorAt(image, slot);
    if (!IsDisplayDescriptor(d) || d[3] != kTagStandardIds) continue;
    for (int at = 5; at < 17; at += 2) filter(d + at);
  }
}

// The CVT 3-byte codes of the 0xF8 descriptors: a code loses the rates
// dropped, a code with none left goes and the later ones move up, and a
// descriptor with no code left becomes a dummy.
void FilterCvtCodes(Bytes& image, const ModePredicate& drop, Tally& tally) {
  for (int slot = 0; slot < kDescriptors; ++slot) {
    std::uint8_t* d = DescriptorAt(image, slot);
    if (!IsDisplayDescriptor(d) || d[3] != kTagCvtCodes) continue;
    std::vector<CvtCode> kept;
    for (int k = 0; k < 4; ++k) {
      // Four codes of three bytes start at byte 6, so code k = 2 is bytes 12, 13 and 14.
      const CvtCode code = {d[6 + 3 * k], d[7 + 3 * k], d[8 + 3 * k]};
      if (const std::optional<CvtCode> trimmed = TrimCvtCodeCounted(code, drop, tally))
        kept.push_back(*trimmed);
    }
    if (kept.empty()) {
      WriteDummyDescriptor(d);
      continue;
    }
    // The area is cleared first so that old codes do not remain behind the ones moved up. Bytes 0
    // to 5, the tag among them, stay.
    std::fill(d + 6, d + kDescriptorSize, 0);
    for (std::size_t k = 0; k < kept.size(); ++k) std::copy(kept[k].begin(), kept[k].end(), d + 6 + 3 * k);
  }
}

// The video timing blocks' detailed timings, CVT codes and standard timings.
void FilterVtb(Bytes& image, const ModePredicate& drop, Tally& tally) {
  for (std::size_t n = 1; n < BlockCount(image); ++n) {
    std::uint8_t* b = image.data() + n * kBlockSize;
    if (b[0] != kVtbTag) continue;
    VtbBlock vtb = DecodeVtb(b);
    const VtbBlock before = vtb;
    std::erase_if(vtb.dtds, [&](const Descriptor& d) {
      // A descriptor that does not decode as a timing is kept, since the predicate has nothing to
      // judge.
      const std::optional<Timing> t = DecodeDescriptor(d.data());
      if (!t || !drop(Mode(*t))) return false;
      ++tally.removed;
      return true;
    });
    std::vector<CvtCode> codes;
    for (const CvtCode& code : vtb.cvtCodes)
      if (const std::optional<CvtCode> trimmed = TrimCvtCodeCounted(code, drop, tally))
        codes.push_back(*trimmed);
    vtb.cvtCodes = codes;
    std::erase_if(vtb.standards, [&](const StandardCode& c) {
      const std::optional<StandardTiming> st = DecodeStandardTiming(c.data(), image[18], image[19]);
      if (!st || !drop(ModeOfVideo(st->mode))) return false;
      ++tally.removed;
      return true;
    });
    if (vtb.dtds != before.dtds || vtb.cvtCodes != before.cvtCodes || vtb.standards != before.standards)
      EncodeVtb(vtb, b);
  }
}

// Detailed timings of the base block (slots 2 to 4 become dummies; slot 1
// is reported, its fate decided by the caller) and of the CEA blocks.
void FilterDetailed(Bytes& image, std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally) {
  for (int slot = 0; slot < kDescriptors; ++slot) {
    std::uint8_t* d = DescriptorAt(image, slot);
    const std::optional<Timing> t = DecodeDescriptor(d);
    if (!t) continue;
    if (!drop(Mode(*t))) {
      ++tally.left;
      continue;
    }
    ++tally.removed;
    // Slot 0 keeps its bytes for now, because PromoteLargest still reads the image size from them.
    if (slot == 0)
      tally.removedFirstDtd = true;
    else
      WriteDummyDescriptor(d);
  }
  for (CeaEdit& b : blocks) {
    const std::size_t before = b.layout.timings.size();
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

// A VIC missing from the table has no known size or rate, so it is never dropped.
bool VicDropped(int vic, const ModePredicate& drop) {
  const VideoMode* m = FindVic(vic);
  return m && drop(ModeOfVideo(*m));
}

// VICs of the video data blocks, the YCbCr 4:2:0 video blocks and the HDMI
// block's HDMI VICs.
bool FilterVics(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally, const char* what,
                std::string& error) {
  for (CeaEdit& b : blocks) {
    std::vector<VicSlot> kept;
    const std::vector<VicEntry> old = ReadVics(b.layout);
    for (std::size_t i = 0; i < old.size(); ++i) {
      // The old place goes along with each kept VIC so that WriteVics can renumber the 4:2:0 map
      // and the 3D fields.
      if (VicDropped(old[i].vic, drop))
        ++tally.removed;
      else
        kept.push_back({old[i], static_cast<int>(i)});
    }
    tally.left += static_cast<int>(kept.size());
    // This has to come before the loop below, since it may erase and insert data blocks and
    // rewrite the HDMI block read there.
    if (!WriteVics(b, kept, what, error)) return false;
    for (auto& db : b.layout.dataBlocks) {
      // The 4:2:0 video block lists VICs of its own from byte 2, after the tag and the extended
      // tag, so removing one shifts no place in the list above.
      if (ExtTag(db) == kExtY420Video) {
        const std::size_t before = db.size();
        db.erase(std::remove_if(db.begin() + 2, db.end(),
                                [&](std::uint8_t code) { return VicDropped(VicFromCode(code).vic, drop); }),
                 db.end());
        tally.removed += static_cast<int>(before - db.size());
        tally.left += static_cast<int>(db.size() - 2);
        if (db.size() != before) {
          db[0] = TagByte(kDbExtended, db.size() - 1);
          b.changed = true;
        }
      }
      HdmiVideo v;
      if (IsHdmiVsdb(db) && ReadHdmiVideo(db, v)) {
        const std::size_t before = v.hdmiVics.size();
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
    const std::size_t before = b.layout.dataBlocks.size();
    std::erase_if(b.layout.dataBlocks, [](const auto& db) {
      return (ExtTag(db) == kExtY420Video && db.size() == 2) || (Tag(db) == kDbVideo && db.size() == 1);
    });
    if (b.layout.dataBlocks.size() != before) b.changed = true;
  }
  return true;
}

// Moves the largest detailed timing left into the empty first slot.
bool PromoteLargest(Bytes& image, std::vector<CeaEdit>& blocks) {
  // best is the largest timing so far and take the move that would bring it in. The move runs
  // once, after the search, so nothing is erased while timings are still being compared.
  std::optional<Timing> best;
  std::function<void()> take;
  for (int slot = 1; slot < kDescriptors; ++slot) {
    std::uint8_t* d = DescriptorAt(image, slot);
    const std::optional<Timing> t = DecodeDescriptor(d);
    // Of equal timings the earlier one wins, so a base block slot goes before a CEA block.
    if (t && (!best || Larger(*t, *best))) {
      best = t;
      take = [&image, d] {
        std::copy(d, d + kDescriptorSize, DescriptorAt(image, 0));
        WriteDummyDescriptor(d);
      };
    }
  }
  for (CeaEdit& b : blocks) {
    for (std::size_t i = 0; i < b.layout.timings.size(); ++i) {
      const std::optional<Timing> t = DecodeDescriptor(b.layout.timings[i].data());
      if (t && (!best || Larger(*t, *best))) {
        best = t;
        // This holds a reference into blocks and an index into its timings, so neither list may
        // change before take runs.
        take = [&image, &b, i] {
          std::copy(b.layout.timings[i].begin(), b.layout.timings[i].end(), DescriptorAt(image, 0));
          b.layout.timings.erase(b.layout.timings.begin() + static_cast<long>(i));
          b.changed = true;
        };
      }
    }
  }
  if (!best) return false;
  // The image size is the screen's, not the mode's: the timing taking the
  // place keeps the one DTD 1 had.
  std::uint8_t* first = DescriptorAt(image, 0);
  // Bytes 12 to 14 hold the image width and height in millimetres, two low bytes and one with the
  // high bits of both. They are saved here because take overwrites them.
  const std::array<std::uint8_t, 3> size = {first[12], first[13], first[14]};
  // If slot 0 holds no timing, or one with a size of all zeros, the moved timing keeps its own
  // size.
  const bool sized = DecodeDescriptor(first) && (size[0] || size[1] || size[2]);
  take();
  if (sized) std::copy(size.begin(), size.end(), first + 12);
  return true;
}

// The detailed timings the mode list numbers ("DTD 1" first): the base
// block's, then each CEA block's.
std::vector<ListedMode> NumberedDtds(const Bytes& image) {
  std::vector<ListedMode> dtds;
  for (ListedMode& m : ListModes(image))
    if (m.source == ModeSource::Dtd && m.number > 0) dtds.push_back(std::move(m));
  return dtds;
}

// Their descriptors' bytes.
std::vector<Descriptor> DtdBytes(const Bytes& image) {
  std::vector<Descriptor> dtds;
  for (const ListedMode& m : NumberedDtds(image)) {
    const std::uint8_t* d = Block(image, static_cast<std::size_t>(m.block)) + m.offset;
    Descriptor bytes;
    std::copy(d, d + kDescriptorSize, bytes.begin());
    dtds.push_back(bytes);
  }
  return dtds;
}

// A CEA block's native count names the first N detailed timings native. After
// timings were removed or moved it counts only the leading ones that were
// among the native ones before, so a timing moved up into DTD 1 is not made
// native.
void RecountNative(const Bytes& before, Bytes& after) {
  // Both images must have their blocks at the same offsets, since the old count is read from
  // before at the place found in after. With a count of 2 over A, B, C, moving C into the place of
  // a removed A gives C, B: C was not native, so the count becomes 0.
  const std::vector<Descriptor> old = DtdBytes(before), now = DtdBytes(after);
  for (std::size_t at = kBlockSize; at + kBlockSize <= after.size(); at += kBlockSize) {
    if (!IsCeaBlock(after.data() + at) || after[at + 1] < 2) continue;
    const std::size_t n = std::min<std::size_t>(before[at + 3] & 0x0F, old.size());
    std::size_t lead = 0;
    // The count can name only a leading run, so it ends at the first timing that was not native.
    while (lead < now.size() && lead < n &&
           std::find(old.begin(), old.begin() + static_cast<long>(n), now[lead]) !=
               old.begin() + static_cast<long>(n))
      ++lead;
    after[at + 3] = static_cast<std::uint8_t>((after[at + 3] & 0xF0) | lead);
  }
}

// The DisplayID blocks' detailed timings.
void FilterDisplayId(Bytes& image, const ModePredicate& drop, Tally& tally,
                     const std::optional<Timing>& fallback) {
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize) {
    if (image[at] != kDisplayIdTag) continue;
    const int removed = RemoveDisplayIdTimings(
        image.data() + at, [&](const Timing& t) { return drop(Mode(t)); }, fallback);
    if (removed > 0) tally.removed += removed;
  }
}

// Removes every listed timing the predicate names. DTD 1 is refilled from
// the largest detailed timing left unless `firstMayEmpty` (a new preferred
// timing follows) or `fallback` (the caller's timing takes the place when
// nothing else can); without any the removal is refused.
bool RemoveTimings(Bytes& image, const ModePredicate& drop, bool firstMayEmpty, const char* what,
                   Tally& tally, std::string& error, const std::optional<Timing>& fallback = std::nullopt) {
  // The filters of the base, VTB and DisplayID blocks write to work, those of the CEA blocks to
  // blocks. Both are dropped on a refusal, so image stays as it was until the move at the end.
  Bytes work = image;
  std::vector<CeaEdit> blocks;
  // Revision 1 is asked for because the older CEA blocks hold detailed timings as well.
  if (!ReadCeaBlocks(work, blocks, what, error, 1)) return false;
  FilterEstablished(work, drop, tally);
  FilterStandard(work, drop, tally);
  FilterCvtCodes(work, drop, tally);
  FilterVtb(work, drop, tally);
  FilterDetailed(work, blocks, drop, tally);
  FilterDisplayId(work, drop, tally, fallback);
  if (!FilterVics(blocks, drop, tally, what, error)) return false;
  // What is left is counted on the one mode list, so every kind of mode the
  // image names counts.
  tally.left = 0;
  // The list comes from image, still unedited, so the modes the predicate does not name are the
  // ones that remain.
  for (const ListedMode& m : ListModes(image))
    if (!drop(m.timing ? Mode(*m.timing) : ModeOfVideo(m.mode))) ++tally.left;
  bool filled = false;
  // Promotion runs after the filters, so that no dropped timing is a candidate, and before
  // WriteCeaBlocks, because it may take a timing out of a CEA layout.
  if (tally.removedFirstDtd && !firstMayEmpty && PromoteLargest(work, blocks)) filled = true;
  if (tally.removedFirstDtd && !firstMayEmpty && !filled && fallback) {
    Timing t = *fallback;
    // The fallback takes over the image size of the old DTD 1, just as a promoted timing does.
    if (const std::optional<Timing> old = DecodeDescriptor(DescriptorAt(image, 0))) {
      t.hImageMm = old->hImageMm;
      t.vImageMm = old->vImageMm;
    }
    std::string why;
    const std::optional<Descriptor> dtd = EncodeDescriptor(t, why);
    if (!dtd) {
      error = std::string(what) + ": no timing would be left, and " + Describe(t) + " cannot take DTD 1 (" +
              why + ")";
      return false;
    }
    std::copy(dtd->begin(), dtd->end(), DescriptorAt(work, 0));
    filled = true;
    ++tally.left;
  }
  if (tally.left == 0 && !filled) {
    error = std::string(what) + ": no timing would be left";
    return false;
  }
  if (tally.removedFirstDtd && !firstMayEmpty && !filled) {
    error = std::string(what) +
            ": DTD 1 (the preferred timing) would go and no other detailed timing is left to take its "
            "place; give a new preferred timing with it";
    return false;
  }
  if (!WriteCeaBlocks(work, blocks, what, error)) return false;
  // work must already hold its CEA blocks here, since the recount lists the timings from the
  // bytes.
  RecountNative(image, work);
  image = std::move(work);
  return true;
}

// ---- Every timing with its rates, for the range limits ----

// What range limits bound: the vertical and horizontal rates and the clock.
struct Rates {
  double vHz = 0, hKHz = 0;
  std::uint32_t clockKHz = 0;
};

double HRateKHz(const Timing& t) {
  // A total of 0 gives a rate of 0 instead of a division by zero. The clock in kHz over the pixels
  // per line is the line rate in kHz: 148500 / 2200 = 67.5.
  return t.HTotal() > 0 ? t.pixelClockKHz / static_cast<double>(t.HTotal()) : 0;
}
Rates RatesOf(const Timing& t) { return {t.RefreshHz(), HRateKHz(t), t.pixelClockKHz}; }
Rates RatesOf(const VideoMode& m) { return {m.RefreshHz(), m.HorizontalKHz(), m.pixelClockKHz}; }

// Every mode of the image's one list, with its rates.
void ForEachTiming(const Bytes& image, const std::function<void(const Rates&)>& fn) {
  // Modes without a clock are left out, since rates of 0 would pull the minimums down to 0.
  for (const ListedMode& m : ListModes(image))
    if (m.mode.pixelClockKHz) fn(m.timing ? RatesOf(*m.timing) : RatesOf(m.mode));
}

// The descriptor stores the clock in steps of 10 MHz, so it is rounded up: 148500 kHz gives 158499
// / 10000 = 15, times 10 is 150. 150000 kHz stays at 150.
int ClockCeil10(std::uint32_t kHz) { return static_cast<int>((kHz + 9999) / 10000 * 10); }

// Rates a hair past a whole number (59.9999996 from rounding) stay on it.
int Floor(double v) { return static_cast<int>(std::floor(v + 1e-6)); }
// Minimums go down and maximums up so that the rate lies inside: 59.94 gives 59 and 60, while
// 60.0000004 gives 60 for both.
int Ceil(double v) { return static_cast<int>(std::ceil(v - 1e-6)); }

RangeLimits Widened(const RangeLimits& limits, const Rates& t) {
  // Limits only ever get wider: 56-75 Hz stays as it is for a 60 Hz timing and becomes 56-85 for
  // one of 85 Hz.
  RangeLimits r = limits;
  r.minVHz = std::min(r.minVHz, Floor(t.vHz));
  r.maxVHz = std::max(r.maxVHz, Ceil(t.vHz));
  r.minHKHz = std::min(r.minHKHz, Floor(t.hKHz));
  r.maxHKHz = std::max(r.maxHKHz, Ceil(t.hKHz));
  r.maxPixelClockMHz = std::max(r.maxPixelClockMHz, static_cast<double>(ClockCeil10(t.clockKHz)));
  return r;
}

int RangeLimitsSlot(const Bytes& image) {
  for (int slot = 0; slot < kDescriptors; ++slot) {
    const std::uint8_t* d = DescriptorAt(image, slot);
    if (IsDisplayDescriptor(d) && d[3] == kTagRangeLimits) return slot;
  }
  return -1;
}

// ---- Audio ----

// Case does not matter: "flc/frc" is FLc/FRc.
int FindSpeaker(const std::string& name) {
  for (int bit = 0; bit < 24; ++bit) {
    const char* known = SpeakerName(bit);
    // The lengths are compared first because std::equal reads as many characters of known as name
    // has.
    if (known && std::strlen(known) == name.size() &&
        std::equal(name.begin(), name.end(), known,
                   [](char a, char b) { return std::tolower(a & 0xFF) == std::tolower(b & 0xFF); }))
      return bit;
  }
  return -1;
}

constexpr SpeakerMask kFlFr = 1 << 0, kLfe1 = 1 << 1, kFc = 1 << 2, kBlBr = 1 << 3, kBlcBrc = 1 << 6;

std::vector<std::uint8_t> SpeakerBlock(SpeakerMask speakers) {
  return {TagByte(kDbSpeakers, 3), static_cast<std::uint8_t>(speakers),
          static_cast<std::uint8_t>(speakers >> 8), static_cast<std::uint8_t>(speakers >> 16)};
}

}  // namespace

// ---- Values ----

bool IsMode(const ModeName& mode, int width, int height, bool interlaced, double refreshHz) {
  // The half hertz lets a mode named with 60 Hz match 59.94; 60.5 still matches and 60.6 does not.
  return width == mode.width && height == mode.height && interlaced == mode.interlaced &&
         std::fabs(refreshHz - mode.refreshHz) <= 0.5;
}

std::optional<VicEntry> ParseVic(const std::string& text, std::string& error) {
  std::string digits = text;
  VicEntry e;
  // 16* gives VIC 16 with the native mark; a * alone leaves no digits and is refused below.
  if (!digits.empty() && digits.back() == '*') {
    e.native = true;
    digits.pop_back();
  }
  // The limit of three digits keeps std::stoi from overflowing; whether the number is a known VIC
  // is left to CheckVic.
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
  if (text.empty()) return vics;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const std::optional<VicEntry> e = ParseVic(item, error);
    if (!e) return std::nullopt;
    // The mark does not make a VIC a different one, so 16,16* is refused.
    if (std::any_of(vics.begin(), vics.end(), [&](const VicEntry& v) { return v.vic == e->vic; })) {
      error = "VIC " + std::to_string(e->vic) + " is listed twice";
      return std::nullopt;
    }
    vics.push_back(*e);
  }
  // std::getline gives no last empty item for a text ending in a comma, so this needs a test of
  // its own. An empty item in the middle already fails in ParseVic.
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

std::optional<RangeLimits> ParseRangeLimits(const std::string& text, std::string& error) {
  RangeLimits r;
  int clock = 0;
  // Digits only, read to the end: a number too long for any limit is out of
  // range, never wrapped into one.
  std::size_t at = 0;
  // Reads one number and the separator after it, or the end of the text when after is 0. In
  // 48-75,30-83,170 the first call takes 48 and the hyphen and leaves at on the 7. Each call goes
  // on from there, so the calls must follow the order of the text.
  auto number = [&](int& value, char after) {
    const std::size_t first = at;
    long long v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // The cap lies above every limit checked below and keeps a long run of digits from
      // overflowing.
      v = std::min(v * 10 + (text[at] - '0'), 1000000LL);
      ++at;
    }
    if (at == first || (after ? at >= text.size() || text[at] != after : at != text.size())) return false;
    ++at;
    value = static_cast<int>(v);
    return true;
  };
  if (!number(r.minVHz, '-') || !number(r.maxVHz, ',') || !number(r.minHKHz, '-') ||
      !number(r.maxHKHz, ',') || !number(clock, 0)) {
    error = "'" + text + "': range limits are VMIN-VMAX,HMIN-HMAX,CLOCK (Hz, kHz, MHz) or auto";
    return std::nullopt;
  }
  // 510 is 255 plus the offset of 255 the descriptor can add. Whether the EDID version of the
  // image allows more than 255 is checked in SetRangeLimits.
  if (r.minVHz < 1 || r.minVHz > r.maxVHz || r.maxVHz > 510 || r.minHKHz < 1 || r.minHKHz > r.maxHKHz ||
      r.maxHKHz > 510) {
    error = "'" + text + "': each rate range runs from 1 up to at most 510, the smaller first";
    return std::nullopt;
  }
  // The descriptor holds the clock as one byte in steps of 10 MHz, so 255 * 10 = 2550 is the top.
  if (clock < 10 || clock > 2550 || clock % 10) {
    error = "'" + text + "': the maximum clock is a multiple of 10 MHz from 10 to 2550";
    return std::nullopt;
  }
  r.maxPixelClockMHz = clock;
  return r;
}

std::string FormatRangeLimits(const RangeLimits& r) {
  char clock[32];
  std::snprintf(clock, sizeof clock, "%g", r.maxPixelClockMHz);
  return std::to_string(r.minVHz) + "-" + std::to_string(r.maxVHz) + "," + std::to_string(r.minHKHz) + "-" +
         std::to_string(r.maxHKHz) + "," + clock;
}

std::optional<AudioPreset> ParseAudioPreset(const std::string& text) {
  // The names come from AudioPresetName so that the two cannot disagree. A new preset has to be
  // added to this list as well.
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
  // An empty text is a mask of 0, which SetSpeakers takes as a request to remove the speaker
  // block.
  if (text.empty()) return mask;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const int bit = FindSpeaker(item);
    if (bit < 0) {
      // With all 24 bits set FormatSpeakers lists each name it knows, which shows the user the
      // choices.
      error = "'" + item + "': not a speaker (" + FormatSpeakers(0xFFFFFF) + ")";
      return std::nullopt;
    }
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
  // The form is fixed at seven characters, four digits with three dots, so digits sit at even
  // places and dots at odd ones.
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

// ---- Reading ----

std::optional<RangeLimits> ReadRangeLimits(const Bytes& image) {
  if (image.size() < kBlockSize) return std::nullopt;
  const int slot = RangeLimitsSlot(image);
  if (slot < 0) return std::nullopt;
  return DecodeRangeLimits(DescriptorAt(image, slot), image[19]);
}

std::optional<RangeLimits> ComputeRangeLimits(const Bytes& image, std::string& error) {
  std::optional<RangeLimits> r;
  // The first timing sets all limits and later ones widen them; starting from zeros would fail, as
  // a minimum of 0 never rises. A single timing of 59.94 Hz, 67.5 kHz and 148500 kHz gives 59-60
  // Hz, 67-68 kHz and 150 MHz.
  ForEachTiming(image, [&](const Rates& t) {
    r = r ? Widened(*r, t)
          : RangeLimits{.minVHz = Floor(t.vHz),
                        .maxVHz = Ceil(t.vHz),
                        .minHKHz = Floor(t.hKHz),
                        .maxHKHz = Ceil(t.hKHz),
                        .maxPixelClockMHz = static_cast<double>(ClockCeil10(t.clockKHz)),
                        .kind = {}};
  });
  if (!r) error = "range limits: the image lists no timing to compute them from";
  return r;
}

RangeLimits WidenedFor(const RangeLimits& limits, const Timing& t) { return Widened(limits, RatesOf(t)); }
RangeLimits WidenedFor(const RangeLimits& limits, const VideoMode& m) { return Widened(limits, RatesOf(m)); }

std::vector<Timing> DetailedTimings(const Bytes& image) {
  std::vector<Timing> timings;
  for (const ListedMode& m : NumberedDtds(image)) timings.push_back(*m.timing);
  return timings;
}

// ---- Setters ----

bool SetMaxMode(Bytes& image, const ModeName& max, bool preferredGiven, std::string& error) {
  const ModePredicate above = [&](const ShownMode& m) {
    // One value above the maximum is enough. With 1920x1080 at 60 Hz, 1920x1200 goes for its
    // height and 1024x768 at 75 Hz for its rate, while 60.5 Hz still passes. Interlacing plays no
    // part.
    return m.width > max.width || m.height > max.height || m.refreshHz > max.refreshHz + 0.5;
  };
  // When no detailed timing is left for DTD 1, the asked mode is the one the
  // monitor surely takes: its DMT (or CVT) timing becomes the preferred one.
  ModeRequest request = max;
  request.standard.reset();
  std::string why;
  // If no timing can be calculated, fallback stays empty and a removal that needs it is refused.
  const std::optional<Timing> fallback = CalculateTiming(request, why);
  Tally tally;
  return RemoveTimings(image, above, preferredGiven, "max mode", tally, error, fallback);
}

bool SetVics(Bytes& image, const std::vector<VicEntry>& vics, std::string& error) {
  // Only the list of the first CEA block is replaced; the others are read with it but never marked
  // changed. An empty list takes the video blocks out.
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
    // The old place is found by the VIC number alone, so a VIC whose native mark changes still
    // keeps its 4:2:0 and 3D support.
    const auto found =
        std::find_if(old.begin(), old.end(), [&](const VicEntry& o) { return o.vic == e.vic; });
    slots.push_back({e, found == old.end() ? -1 : static_cast<int>(found - old.begin())});
  }
  if (old.empty() && !vics.empty()) {
    // A video block with only a header marks the start of the data blocks as the place for the
    // list, and WriteVics replaces it. With no video block at all the list would go to the end.
    b.layout.dataBlocks.insert(b.layout.dataBlocks.begin(), {TagByte(kDbVideo, 0)});
    b.changed = true;
  }
  if (!WriteVics(b, slots, "VICs", error)) return false;
  std::erase_if(b.layout.dataBlocks, [](const auto& db) { return Tag(db) == kDbVideo && db.size() == 1; });
  return WriteCeaBlocks(image, blocks, "VICs", error);
}

bool AddVic(Bytes& image, VicEntry vic, std::string& error) {
  if (!CheckVic(vic, error)) return false;
  const std::vector<std::size_t> ceas = CeaBlocks(image);
  CeaLayout l;
  if (!ceas.empty() && !ReadCeaLayout(image.data() + ceas.front(), l)) {
    error = "VICs: the data blocks of " + BlockName(ceas.front()) + " run past its descriptor offset";
    return false;
  }
  std::vector<VicEntry> vics = ReadVics(l);
  const auto found =
      std::find_if(vics.begin(), vics.end(), [&](const VicEntry& e) { return e.vic == vic.vic; });
  // A VIC already listed keeps its place and only takes over the native mark. A new one goes to
  // the end, so the places of the others do not change.
  if (found != vics.end())
    found->native = vic.native;
  else
    vics.push_back(vic);
  return SetVics(image, vics, error);
}

bool RemoveVic(Bytes& image, int vic, std::string& error) {
  Tally tally;
  Bytes work = image;
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(work, blocks, "VICs", error)) return false;
  // Unlike SetVics this goes through each CEA block of revision 3 or later, and through its 4:2:0
  // video blocks. HDMI VICs and detailed timings of the same mode stay.
  for (CeaEdit& b : blocks) {
    std::vector<VicSlot> kept;
    const std::vector<VicEntry> old = ReadVics(b.layout);
    for (std::size_t i = 0; i < old.size(); ++i)
      if (old[i].vic != vic) kept.push_back({old[i], static_cast<int>(i)});
    tally.removed += static_cast<int>(old.size() - kept.size());
    if (!WriteVics(b, kept, "VICs", error)) return false;
    for (auto& db : b.layout.dataBlocks) {
      if (ExtTag(db) != kExtY420Video) continue;
      const std::size_t before = db.size();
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
      return (ExtTag(db) == kExtY420Video && db.size() == 2) || (Tag(db) == kDbVideo && db.size() == 1);
    });
  }
  // Checked before anything is written, so the image stays as it was when the VIC is not found.
  if (tally.removed == 0) {
    error = "VIC " + std::to_string(vic) + " is not in the image";
    return false;
  }
  if (!WriteCeaBlocks(work, blocks, "VICs", error)) return false;
  image = std::move(work);
  return true;
}

bool AddDetailedTiming(Bytes& image, const Timing& timing, std::string& error) {
  Timing t = timing;
  // Bytes 21 and 22 are the screen size in centimetres: 60 and 34 become 600 and 340 mm. If either
  // is 0 they give no size, and the timing is left as given.
  if (!t.hImageMm && image[21] && image[22]) {
    t.hImageMm = image[21] * 10;
    t.vImageMm = image[22] * 10;
  }
  const std::optional<Descriptor> dtd = EncodeDescriptor(t, error);
  if (!dtd) return false;
  // Detailed timings come before display descriptors: the slots after DTD 1
  // are laid out again as timings, the new one, the display descriptors,
  // then what is free.
  std::vector<Descriptor> timings, displays, free;
  // DTD 1 in slot 0 is not touched. The test for a free slot comes first because a dummy is a
  // display descriptor too and would otherwise be kept as one.
  for (int slot = 1; slot < kDescriptors; ++slot) {
    const std::uint8_t* d = DescriptorAt(image, slot);
    Descriptor bytes;
    std::copy(d, d + kDescriptorSize, bytes.begin());
    (IsFreeDescriptor(d) ? free : DecodeDescriptor(d) ? timings : displays).push_back(bytes);
  }
  if (!free.empty()) {
    // One free slot is traded for the new timing, so the three groups still fill slots 1 to 3
    // exactly. With a name, a dummy and a timing there, the result is the old timing, the new one,
    // the name.
    free.erase(free.begin());
    timings.push_back(*dtd);
    int slot = 1;
    for (const auto* group : {&timings, &displays, &free})
      for (const Descriptor& d : *group) std::copy(d.begin(), d.end(), DescriptorAt(image, slot++));
    return true;
  }
  // Revisions 1 and 2 carry detailed timings too.
  const std::vector<std::size_t> ceas = CeaBlocks(image, 1);
  CeaLayout l;
  // Only the first CEA block is tried. The edit is made on l, so image does not change until the
  // size has been checked.
  if (ceas.empty() || !ReadCeaLayout(image.data() + ceas.front(), l)) {
    error =
        "add timing: no descriptor slot of the base block is free and there is no CEA-861 block to take it";
    return false;
  }
  // After the leading timings: never behind a display descriptor or an
  // all-zero slot, where decoders stop listing timings.
  std::size_t at = 0;
  while (at < l.timings.size() && DecodeDescriptor(l.timings[at].data())) ++at;
  l.timings.insert(l.timings.begin() + static_cast<long>(at), *dtd);
  // All-zero slots behind it were only padding.
  while (!l.timings.empty() &&
         std::all_of(l.timings.back().begin(), l.timings.back().end(), [](auto v) { return v == 0; }))
    l.timings.pop_back();
  // The size already includes the new timing, so at 130 bytes the message gives 127 + 18 - 130 =
  // 15 bytes free.
  if (CeaLayoutSize(l) > 127) {
    error = "add timing: no descriptor slot of the base block is free and " + BlockName(ceas.front()) +
            " has no room for another 18 bytes (" + std::to_string(127 + kDescriptorSize - CeaLayoutSize(l)) +
            " free)";
    return false;
  }
  WriteCeaLayout(image.data() + ceas.front(), l);
  return true;
}

bool RemoveMode(Bytes& image, const ModeName& mode, std::string& error, bool preferredGiven) {
  const ModePredicate same = [&](const ShownMode& m) {
    // A mode listed in several ways, say as a VIC and as a detailed timing, is removed from all of
    // them.
    return IsMode(mode, m.width, m.height, m.interlaced, m.refreshHz);
  };
  Tally tally;
  char name[64];
  std::snprintf(name, sizeof name, "remove timing %dx%d%s@%g", mode.width, mode.height,
                mode.interlaced ? "i" : "", mode.refreshHz);
  // No fallback is passed, so when the mode is in DTD 1 and no other detailed timing is left, the
  // removal is refused unless a new preferred timing follows.
  if (!RemoveTimings(image, same, preferredGiven, name, tally, error)) return false;
  if (tally.removed == 0) {
    error = std::string(name) + ": the image lists no timing of that mode";
    return false;
  }
  return true;
}

namespace {

// Where DTD `dtd` (from 1) sits: in the base block's slots, or a CEA
// block's timings.
struct DtdPlace {
  // 0 to 3 for the base block; -1 for a CEA block, and then ceaAt and index name the place.
  int slot = -1;
  std::size_t ceaAt = 0;
  std::size_t index = 0;
};

std::optional<DtdPlace> FindDtd(const Bytes& image, int dtd) {
  for (const ListedMode& m : NumberedDtds(image)) {
    if (m.number != dtd) continue;
    // An offset of 72 gives (72 - 54) / 18 = slot 1.
    if (m.block == 0) return DtdPlace{(m.offset - kFirstDescriptor) / kDescriptorSize, 0, 0};
    const std::size_t at = static_cast<std::size_t>(m.block) * kBlockSize;
    // Byte 2 of the CEA block is the offset of its first timing, so index counts from there.
    return DtdPlace{-1, at, static_cast<std::size_t>((m.offset - image[at + 2]) / kDescriptorSize)};
  }
  return std::nullopt;
}

}  // namespace

namespace {

bool RemoveDtd(Bytes& image, int dtd, std::string& error) {
  const std::optional<DtdPlace> place = FindDtd(image, dtd);
  if (!place) {
    error = "DTD " + std::to_string(dtd) + " is not in the image";
    return false;
  }
  // The first slot has to hold a timing, so it is not emptied but takes the largest one left.
  if (place->slot == 0) {
    Bytes work = image;
    std::vector<CeaEdit> blocks;
    if (!ReadCeaBlocks(work, blocks, "remove DTD 1", error)) return false;
    if (!PromoteLargest(work, blocks)) {
      error = "DTD 1 (the preferred timing) cannot go: no other detailed timing is left to take its place";
      return false;
    }
    if (!WriteCeaBlocks(work, blocks, "remove DTD 1", error)) return false;
    image = std::move(work);
    return true;
  }
  if (place->slot > 0) {
    WriteDummyDescriptor(DescriptorAt(image, place->slot));
    return true;
  }
  CeaLayout l;
  if (!ReadCeaLayout(image.data() + place->ceaAt, l)) {
    error = "the data blocks of " + BlockName(place->ceaAt) + " run past its descriptor offset";
    return false;
  }
  l.timings.erase(l.timings.begin() + static_cast<long>(place->index));
  // The layout only got shorter, so it needs no size check.
  WriteCeaLayout(image.data() + place->ceaAt, l);
  return true;
}

bool SwapWithFirst(Bytes& image, int dtd, std::string& error) {
  const std::optional<DtdPlace> place = FindDtd(image, dtd);
  if (!place) {
    error = "DTD " + std::to_string(dtd) + " is not in the image";
    return false;
  }
  std::uint8_t* first = DescriptorAt(image, 0);
  if (!DecodeDescriptor(first)) {
    error = "descriptor 1 holds no timing to trade places with DTD " + std::to_string(dtd);
    return false;
  }
  if (place->slot == 0) return true;
  std::uint8_t* other = place->slot > 0 ? DescriptorAt(image, place->slot)
                                        : image.data() + place->ceaAt + image[place->ceaAt + 2] +
                                              place->index * kDescriptorSize;
  // Trading bytes in place changes no block's size, so nothing has to be laid out again.
  std::swap_ranges(first, first + kDescriptorSize, other);
  // The image sizes stay where they were: DTD 1's is the screen's.
  std::swap_ranges(first + 12, first + 15, other + 12);
  return true;
}

}  // namespace

void FollowPreferred(const Bytes& before, Bytes& image) {
  if (image.size() < kBlockSize || before.size() < kBlockSize) return;
  const std::uint8_t* was = DescriptorAt(before, 0);
  const std::uint8_t* now = DescriptorAt(image, 0);
  const std::optional<Timing> preferred = DecodeDescriptor(now);
  if (!preferred || std::equal(was, was + kDescriptorSize, now)) return;
  const auto sameSize = [&](int width, int height, bool interlaced) {
    return width == preferred->hActive && height == preferred->FrameHeight() &&
           interlaced == preferred->interlaced;
  };
  // The native timing is the preferred one: a count that named any names DTD
  // 1 alone (more than one native timing is a warning of its own), and VICs
  // of another resolution lose their native mark.
  for (std::size_t at : CeaBlocks(image)) {
    std::uint8_t* b = image.data() + at;
    // A count of 0 stays 0: 0xF3 becomes 0xF1, while 0xF0 is left alone.
    if (b[3] & 0x0F) b[3] = static_cast<std::uint8_t>((b[3] & 0xF0) | 1);
    // Writing the plain VIC over the code clears the native bit: 144, VIC 16 with bit 7 set,
    // becomes 16. The rate is not compared, and a VIC without a known mode keeps its mark.
    for (const CeaVic& v : DecodeCea(b).vics)
      if (v.native && v.mode && !sameSize(v.mode->hActive, v.mode->vActive, v.mode->interlaced))
        b[v.offset] = static_cast<std::uint8_t>(v.vic);
  }
}

bool RemoveDetailedTiming(Bytes& image, int dtd, std::string& error) {
  const Bytes before = image;
  if (!RemoveDtd(image, dtd, error)) return false;
  RecountNative(before, image);
  return true;
}

bool MakePreferred(Bytes& image, int dtd, std::string& error) {
  const Bytes before = image;
  // With a native count of 1, trading DTD 3 into the first place leaves a count of 0 after the
  // recount, as that timing was not native.
  if (!SwapWithFirst(image, dtd, error)) return false;
  RecountNative(before, image);
  return true;
}

bool SetRangeLimits(Bytes& image, const RangeLimits& r, std::string& error) {
  // From EDID 1.4 on, flags in byte 4 can add 255 to a rate, which raises the top from 255 to 510.
  // Earlier versions have no such offsets.
  const bool offsets = image[18] == 1 && image[19] >= 4;
  const int top = offsets ? 510 : 255;
  if (r.minVHz < 1 || r.minVHz > r.maxVHz || r.maxVHz > top || r.minHKHz < 1 || r.minHKHz > r.maxHKHz ||
      r.maxHKHz > top || r.maxPixelClockMHz < 1 || r.maxPixelClockMHz > 2550) {
    error = "range limits " + FormatRangeLimits(r) + " do not fit the descriptor (rates 1 to " +
            std::to_string(top) + (offsets ? "" : " before EDID 1.4") + ", clock 10 to 2550 MHz)";
    return false;
  }
  int slot = RangeLimitsSlot(image);
  std::uint8_t* d = nullptr;
  // An existing descriptor is edited in place, so its kind in byte 10 stays.
  if (slot >= 0) {
    d = DescriptorAt(image, slot);
  } else {
    slot = FindFreeSlot(image);
    if (slot < 0) {
      error = "range limits: no descriptor slot is free (descriptors 2 to 4 are in use)";
      return false;
    }
    d = DescriptorAt(image, slot);
    std::fill(d, d + kDescriptorSize, 0);
    d[3] = kTagRangeLimits;
    // Bare limits in EDID 1.4; default GTF before it, where no other kind
    // exists.
    d[10] = offsets ? 0x01 : 0x00;
    d[11] = 0x0A;
    std::fill(d + 12, d + kDescriptorSize, 0x20);
  }
  // Stores a rate as one byte plus a flag in byte 4: 300 sets the flag and stores 45, 144 clears
  // it and stores 144. Clearing matters in an existing descriptor whose old rate was above 255.
  const auto put = [&](int at, int flag, int value) {
    const bool over = value > 255;
    d[at] = static_cast<std::uint8_t>(over ? value - 255 : value);
    d[4] = static_cast<std::uint8_t>(over ? d[4] | 1 << flag : d[4] & ~(1 << flag));
  };
  // A minimum above 255 has a maximum above it too, as the offsets require.
  put(5, 0, r.minVHz);
  put(6, 1, r.maxVHz);
  put(7, 2, r.minHKHz);
  put(8, 3, r.maxHKHz);
  // Rounded up so that the limit does not fall below the asked clock: 148.5 MHz gives 15, which is
  // 150 MHz. The tiny amount taken off keeps a quotient just above a whole number from going up a
  // step.
  d[9] = static_cast<std::uint8_t>(std::ceil(r.maxPixelClockMHz / 10 - 1e-9));
  // CVT data trims the clock in quarter megahertz; the new clock is whole.
  if (d[10] == 0x04) d[12] = static_cast<std::uint8_t>(d[12] & 0x03);
  return true;
}

bool SetAutoRangeLimits(Bytes& image, std::string& error) {
  const std::optional<RangeLimits> r = ComputeRangeLimits(image, error);
  // The result follows the listed timings alone, so the limits can also get narrower than those
  // already there.
  return r && SetRangeLimits(image, *r, error);
}

bool SetSpeakers(Bytes& image, SpeakerMask speakers, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "speakers", error)) return false;
  if (blocks.empty()) {
    error = "speakers: the image has no CEA-861 block of revision 3 or later to carry them";
    return false;
  }
  CeaLayout& l = blocks.front().layout;
  // Speakers need an audio block in the same CEA block, but taking them out is allowed without
  // one.
  const bool audio = std::any_of(l.dataBlocks.begin(), l.dataBlocks.end(),
                                 [](const auto& db) { return Tag(db) == kDbAudio; });
  if (speakers && !audio) {
    error = "speakers: " + BlockName(blocks.front().at) + " offers no audio (see --audio)";
    return false;
  }
  const auto old = std::find_if(l.dataBlocks.begin(), l.dataBlocks.end(),
                                [](const auto& db) { return Tag(db) == kDbSpeakers; });
  if (!speakers) {
    if (old == l.dataBlocks.end()) return true;
    l.dataBlocks.erase(old);
  } else if (old != l.dataBlocks.end()) {
    *old = SpeakerBlock(speakers);
  } else {
    l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(InsertPosition(l, {kDbAudio})),
                        SpeakerBlock(speakers));
  }
  blocks.front().changed = true;
  return WriteCeaBlocks(image, blocks, "speakers", error);
}

bool SetAudioPreset(Bytes& image, AudioPreset preset, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "audio", error)) return false;
  if (blocks.empty()) {
    error = "audio: the image has no CEA-861 block of revision 3 or later to carry it";
    return false;
  }
  // The format byte below holds the channel count minus one in its low three bits, so 5.1 gives 8
  // | 5 = 0x0D.
  const int channels = preset == AudioPreset::Stereo ? 2 : preset == AudioPreset::Surround51 ? 6 : 8;
  // LPCM, 32, 44.1 and 48 kHz, 16, 20 and 24 bits.
  const std::vector<std::uint8_t> audioBlock = {
      TagByte(kDbAudio, 3), static_cast<std::uint8_t>(1 << 3 | (channels - 1)), 0x07, 0x07};
  // Audio is replaced across the blocks read: each loses its audio and speaker blocks, and only
  // the first gets new ones.
  for (CeaEdit& b : blocks) {
    CeaLayout& l = b.layout;
    const bool first = &b == &blocks.front();
    std::size_t at = l.dataBlocks.size();
    for (std::size_t i = 0; i < l.dataBlocks.size(); ++i)
      if (Tag(l.dataBlocks[i]) == kDbAudio || Tag(l.dataBlocks[i]) == kDbSpeakers) at = std::min(at, i);
    const std::size_t before = l.dataBlocks.size();
    std::erase_if(l.dataBlocks, [](const auto& db) { return Tag(db) == kDbAudio || Tag(db) == kDbSpeakers; });
    if (first) {
      if (at > l.dataBlocks.size()) at = InsertPosition(l, {kDbVideo});
      l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(at),
                          {audioBlock, SpeakerBlock(PresetSpeakers(preset))});
      b.changed = true;
    } else {
      b.changed = l.dataBlocks.size() != before;
    }
  }
  if (!WriteCeaBlocks(image, blocks, "audio", error)) return false;
  // The flag is set only after the write has succeeded, and also in CEA blocks of revision 2,
  // which were not read above.
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize)
    if (IsCeaBlock(image.data() + at) && image[at + 1] >= 2) image[at + 3] |= kCeaBasicAudio;
  return true;
}

bool SetHdmiAddress(Bytes& image, std::uint16_t address, std::string& error) {
  for (std::size_t at : CeaBlocks(image)) {
    CeaLayout l;
    if (!ReadCeaLayout(image.data() + at, l)) continue;
    // offset walks along the data blocks, which start after the 4 header bytes and follow each
    // other without gaps.
    std::size_t offset = 4;
    for (const auto& db : l.dataBlocks) {
      if (IsHdmiVsdb(db)) {
        // Byte 0 is the tag and bytes 1 to 3 the vendor code, so the address is in bytes 4 and 5,
        // high byte first: 0x1200 writes 0x12 and 0x00. No size changes, so the block is not laid
        // out again.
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

// ---- Preview ----

std::string TimingPreview(const Timing& t, const std::optional<RangeLimits>& limits) {
  char line[200];
  std::string text;
  const double h = HRateKHz(t), v = t.RefreshHz();
  std::snprintf(line, sizeof line, "%dx%d%s: pixel clock %.3f MHz, %.3f kHz horizontal, %.3f Hz vertical%s\n",
                t.hActive, t.FrameHeight(), t.interlaced ? "i" : "", t.pixelClockKHz / 1000.0, h, v,
                t.interlaced ? " (per field)" : "");
  text += line;
  std::snprintf(line, sizeof line,
                "  horizontal: %5d active  front %4d  sync %4d  back %4d  total %5d  sync %c\n", t.hActive,
                t.hFront, t.hSync, t.hBack, t.HTotal(), t.hSyncPositive ? '+' : '-');
  text += line;
  // The vertical total is printed with %g because a field can end in a half line: 1125 interlaced
  // lines make 562.5 per field.
  std::snprintf(line, sizeof line,
                "  vertical:   %5d active  front %4d  sync %4d  back %4d  total %5g  sync %c\n", t.vActive,
                t.vFront, t.vSync, t.vBack, t.VTotal(), t.vSyncPositive ? '+' : '-');
  text += line;
  if (!limits) {
    text += "  range limits: the image has none\n";
    return text;
  }
  std::vector<std::string> crossed;
  // A value right on a limit counts as within it. A vertical rate of 59.94 Hz against 60-75 is
  // reported as 59.940 Hz, below the minimum 60 Hz.
  const auto cross = [&](const char* what, double value, const char* unit, double low, double high) {
    char c[120];
    if (value < low)
      std::snprintf(c, sizeof c, "%s %.3f %s is below the minimum %g %s", what, value, unit, low, unit);
    else if (value > high)
      std::snprintf(c, sizeof c, "%s %.3f %s is above the maximum %g %s", what, value, unit, high, unit);
    else
      return;
    crossed.push_back(c);
  };
  cross("vertical rate", v, "Hz", limits->minVHz, limits->maxVHz);
  cross("horizontal rate", h, "kHz", limits->minHKHz, limits->maxHKHz);
  // The descriptor gives no minimum clock, so 0 is passed and only the maximum can be crossed.
  cross("pixel clock", t.pixelClockKHz / 1000.0, "MHz", 0, limits->maxPixelClockMHz);
  text +=
      "  range limits " + FormatRangeLimits(*limits) + (crossed.empty() ? ": within them\n" : ": crossed\n");
  for (const std::string& c : crossed) text += "    " + c + "\n";
  return text;
}

}  // namespace edid
