// The edits of the CEA-861 blocks: the VIC lists and what names VICs by
// place, detailed timings, audio, speakers and the HDMI address. Each reads
// a data block's typed value, changes it and writes it back through the
// kind's encoder (cta/DataBlocks.h).
#include <algorithm>
#include <functional>
#include <iterator>

#include "cta/Cea.h"
#include "edit/ListEdit.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Layout.h"
#include "edit/private/Shared.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace edid {

namespace {

using IsKind = bool (*)(const DataBlockBytes&);

// Where a new data block goes: after the last of the kind it usually
// follows, else first.
std::size_t InsertPosition(const CeaLayout& layout, IsKind after) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < layout.dataBlocks.size(); ++i)
    if (after(layout.dataBlocks[i])) pos = i + 1;
  return pos;
}

// The blocks of a kind give way to `blocks`, where the first of them was,
// else at `fallback`. True when a byte changed.
bool ReplaceBlocks(CeaLayout& l, IsKind kind, const std::vector<DataBlockBytes>& blocks,
                   std::size_t fallback) {
  const std::vector<DataBlockBytes> before = l.dataBlocks;
  const auto first = std::find_if(l.dataBlocks.begin(), l.dataBlocks.end(), kind);
  const std::size_t at = first == l.dataBlocks.end() ? fallback : first - l.dataBlocks.begin();
  std::erase_if(l.dataBlocks, kind);
  l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(std::min(at, l.dataBlocks.size())),
                      blocks.begin(), blocks.end());
  return l.dataBlocks != before;
}

// Each block of a kind becomes what `change` makes of it (nothing: it goes).
// True when a byte changed.
template <typename Change>
bool RewriteBlocks(CeaLayout& l, IsKind kind, Change change) {
  std::vector<DataBlockBytes> out;
  for (const DataBlockBytes& db : l.dataBlocks) {
    if (!kind(db)) {
      out.push_back(db);
      continue;
    }
    const std::vector<DataBlockBytes> next = change(db);
    out.insert(out.end(), next.begin(), next.end());
  }
  if (out == l.dataBlocks) return false;
  l.dataBlocks = std::move(out);
  return true;
}

// An entry and where it was in the list before the edit (-1 for a new one).
struct VicSlot {
  VicEntry entry;
  int from = -1;
};

std::vector<VicEntry> ReadVics(const CeaLayout& layout) {
  std::vector<VicEntry> vics;
  for (const auto& db : layout.dataBlocks)
    if (IsVideoBlock(db)) std::ranges::copy(ReadVideoBlock(db), std::back_inserter(vics));
  return vics;
}

// The 3D fields name the first 16 VICs by place; a list of all 16 becomes a
// mask so that VICs moving up do not gain 3D.
void MoveHdmi3d(HdmiVsdb::Video& v, HdmiVsdb::ThreeD& d, const std::vector<int>& newPlace) {
  int covered = 0;
  for (std::size_t i = 0; i < 16 && i < newPlace.size(); ++i) {
    const bool had = v.multi3d == 1 || (v.multi3d == 2 && (d.mask >> i & 1));
    if (had && newPlace[i] >= 0 && newPlace[i] < 16) covered |= 1 << newPlace[i];
  }
  if (v.multi3d != 0) {
    v.multi3d = 2;
    d.mask = covered;
  }
  std::erase_if(d.orders, [&](HdmiVsdb::VicOrder& o) {
    const std::size_t i = static_cast<std::size_t>(o.place);
    if (i >= newPlace.size() || newPlace[i] < 0 || newPlace[i] >= 16) return true;
    o.place = newPlace[i];
    return false;
  });
}

// The 4:2:0 capability map follows its VICs to their new places. A VIC that
// joins from a 4:2:0-only list leaves that list (a VIC in both is a fault)
// and keeps its 4:2:0 in the map. A map of every VIC stays one unless VICs
// join, which it would claim too.
void MoveY420(CeaLayout& l, std::size_t oldSize, const std::vector<VicSlot>& vics,
              const std::vector<int>& newPlace) {
  std::vector<VicEntry> only;
  for (const auto& db : l.dataBlocks)
    if (IsY420VideoBlock(db)) std::ranges::copy(ReadY420VideoBlock(db), std::back_inserter(only));
  const auto isOnly = [&](int vic) {
    return std::ranges::any_of(only, [&](auto& e) { return e.vic == vic; });
  };
  std::vector<std::size_t> fromOnly;
  for (std::size_t i = 0; i < vics.size(); ++i)
    if (vics[i].from < 0 && isOnly(vics[i].entry.vic)) fromOnly.push_back(i);
  const bool joined = std::ranges::any_of(vics, [](const VicSlot& s) { return s.from < 0; });
  bool hadMap = false;
  RewriteBlocks(l, IsY420MapBlock, [&](const DataBlockBytes& db) -> std::vector<DataBlockBytes> {
    hadMap = true;
    const Y420Map map = ReadY420Map(db);
    if (map.all && !joined) return {db};
    Y420Map next{false, fromOnly};
    for (std::size_t i = 0; i < oldSize; ++i)
      if ((map.all || std::ranges::binary_search(map.places, i)) && newPlace[i] >= 0)
        next.places.push_back(static_cast<std::size_t>(newPlace[i]));
    std::ranges::sort(next.places);
    const std::optional<DataBlockBytes> out = EncodeY420Map(next);
    return out ? std::vector<DataBlockBytes>{*out} : std::vector<DataBlockBytes>{};
  });
  if (fromOnly.empty()) return;
  if (!hadMap)
    l.dataBlocks.insert(l.dataBlocks.begin() + static_cast<long>(InsertPosition(l, IsY420VideoBlock)),
                        *EncodeY420Map({false, fromOnly}));
  RewriteBlocks(l, IsY420VideoBlock, [&](const DataBlockBytes& db) {
    std::vector<VicEntry> left = ReadY420VideoBlock(db);
    std::erase_if(left, [&](const VicEntry& e) {
      return std::ranges::any_of(fromOnly, [&](std::size_t i) { return vics[i].entry.vic == e.vic; });
    });
    return EncodeY420VideoBlocks(left);
  });
}

// A video format preference block may not prefer a VIC the image no longer
// lists: such references go, and the block with them when none is left.
bool DropPreferredVics(CeaLayout& l, const std::function<bool(int)>& gone) {
  return RewriteBlocks(l, IsPreferenceBlock, [&](const DataBlockBytes& db) {
    std::vector<std::uint8_t> codes = ReadPreferenceBlock(db);
    if (!std::erase_if(codes, [&](std::uint8_t c) { return PreferredVic(c) && gone(PreferredVic(c)); }))
      return std::vector<DataBlockBytes>{db};
    std::vector<DataBlockBytes> kept;
    if (std::optional<DataBlockBytes> block = EncodePreferenceBlock(codes)) kept.push_back(std::move(*block));
    return kept;
  });
}

// Writes a new VIC list into one CEA block: its video data blocks become
// one (or several of 31 when longer), and the blocks that name VICs by
// their place in the list follow them there: the YCbCr 4:2:0 capability
// map and the HDMI 3D fields.
bool WriteVics(CeaEdit& b, const std::vector<VicSlot>& vics, const char* what, std::string& error) {
  CeaLayout& l = b.layout;
  const std::vector<VicEntry> old = ReadVics(l);
  std::vector<int> newPlace(old.size(), -1);
  for (std::size_t i = 0; i < vics.size(); ++i)
    if (vics[i].from >= 0) newPlace[static_cast<std::size_t>(vics[i].from)] = static_cast<int>(i);
  bool moved = vics.size() != old.size();
  for (std::size_t i = 0; i < newPlace.size(); ++i) moved = moved || newPlace[i] != static_cast<int>(i);
  for (std::size_t i = 0; i < vics.size() && !moved; ++i) moved = vics[i].entry.vic != old[i].vic;
  std::vector<VicEntry> entries;
  for (const VicSlot& s : vics) entries.push_back(s.entry);
  if (!moved && entries == old) return true;
  b.changed = true;

  if (moved) {
    bool fault = false;
    MoveY420(l, old.size(), vics, newPlace);
    // An HDMI VIC must have its VIC in the list: a VIC that leaves takes
    // its HDMI VIC along.
    const auto left = [&](int vic) {
      return std::ranges::any_of(old, [&](const VicEntry& e) { return e.vic == vic; }) &&
             std::ranges::none_of(entries, [&](const VicEntry& e) { return e.vic == vic; });
    };
    RewriteBlocks(l, IsHdmiVsdb, [&](const DataBlockBytes& db) -> std::vector<DataBlockBytes> {
      std::optional<HdmiVsdb> hdmi = ReadHdmiBlock(db);
      fault = fault || HdmiVideoFault(*hdmi);
      if (!hdmi->video || !hdmi->threeD) return {db};
      HdmiVsdb::Video& v = *hdmi->video;
      const bool twins =
          std::erase_if(v.hdmiVics, [&](int hdmiVic) { return left(VicOfHdmiVic(hdmiVic)); }) > 0;
      if (!twins && v.multi3d == 0 && hdmi->threeD->orders.empty()) return {db};
      MoveHdmi3d(v, *hdmi->threeD, newPlace);
      return {EncodeHdmiBlock(*hdmi)};
    });
    DropPreferredVics(l, left);
    if (fault) {
      error = std::string(what) + ": the HDMI block of " + BlockName(b.at) +
              " names VICs by place in fields that do not add up";
      return false;
    }
  }
  ReplaceBlocks(l, IsVideoBlock, EncodeVideoBlocks(entries), 0);
  return true;
}

// Takes the VICs `drop` names out of one CEA block's lists: the video data
// blocks (with what names their VICs by place), the YCbCr 4:2:0 video
// blocks, and with `dropHdmi` the HDMI block's HDMI VICs.
bool DropVics(CeaEdit& b, const std::function<bool(int)>& drop, const std::function<bool(int)>& dropHdmi,
              Tally& tally, const char* what, std::string& error) {
  std::vector<VicSlot> kept;
  const std::vector<VicEntry> old = ReadVics(b.layout);
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!drop(old[i].vic)) kept.push_back({old[i], static_cast<int>(i)});
  tally.removed += static_cast<int>(old.size() - kept.size());
  tally.left += static_cast<int>(kept.size());
  if (!WriteVics(b, kept, what, error)) return false;
  const auto trim = [&](auto& list, const auto& gone) {
    const std::size_t before = list.size();
    std::erase_if(list, gone);
    tally.removed += static_cast<int>(before - list.size());
    tally.left += static_cast<int>(list.size());
    return list.size() != before;
  };
  b.changed |= RewriteBlocks(b.layout, IsY420VideoBlock, [&](const DataBlockBytes& db) {
    std::vector<VicEntry> vics = ReadY420VideoBlock(db);
    return trim(vics, [&](const VicEntry& e) { return drop(e.vic); }) ? EncodeY420VideoBlocks(vics)
                                                                      : std::vector<DataBlockBytes>{db};
  });
  b.changed |= DropPreferredVics(b.layout, drop);
  if (!dropHdmi) return true;
  // HDMI VICs before 3D fields that run past the block are listed, but no
  // encoder can lay that block out again.
  bool stuck = false;
  b.changed |= RewriteBlocks(b.layout, IsHdmiVsdb, [&](const DataBlockBytes& db) {
    std::optional<HdmiVsdb> hdmi = ReadHdmiBlock(db);
    if (HdmiVideoFault(*hdmi)) {
      stuck = stuck || (hdmi->video && std::ranges::any_of(hdmi->video->hdmiVics, dropHdmi));
      return std::vector<DataBlockBytes>{db};
    }
    return hdmi->video && trim(hdmi->video->hdmiVics, [&](int v) { return dropHdmi(v); })
               ? std::vector<DataBlockBytes>{EncodeHdmiBlock(*hdmi)}
               : std::vector<DataBlockBytes>{db};
  });
  if (stuck) {
    error = std::string(what) + ": the HDMI block of " + BlockName(b.at) +
            " names VICs by place in fields that do not add up";
    return false;
  }
  return true;
}

bool VicDropped(int vic, const ModePredicate& drop) {
  const VideoMode* m = FindVic(vic);
  return m && drop(ModeOfVideo(*m));
}

}  // namespace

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

namespace {

// Every CEA block, as ReadCeaBlocks reads them, the first to carry what the
// edit sets (`them` names it); refused when there is none.
bool ReadCarrier(const Bytes& image, std::vector<CeaEdit>& blocks, const char* what, const char* them,
                 std::string& error) {
  if (!ReadCeaBlocks(image, blocks, what, error)) return false;
  if (!blocks.empty()) return true;
  error = std::string(what) + ": the image has no CEA-861 block of revision 3 or later to carry " + them;
  return false;
}

}  // namespace

bool WriteCeaBlocks(Bytes& image, const std::vector<CeaEdit>& blocks, const char* what, std::string& error) {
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
  const auto dropVic = [&](int vic) { return VicDropped(vic, drop); };
  const auto dropHdmiVic = [&](int hdmiVic) {
    const VideoMode* m = FindHdmiVic(hdmiVic);
    return m && drop(ModeOfVideo(*m));
  };
  for (CeaEdit& b : blocks)
    if (!DropVics(b, dropVic, dropHdmiVic, tally, what, error)) return false;
  return true;
}

void UnmarkNativeVics(Bytes& image, const std::function<bool(const VideoMode&)>& unmark) {
  for (std::size_t at : CeaBlocks(image)) {
    CeaLayout l;
    if (!ReadCeaLayout(image.data() + at, l)) continue;
    const bool changed = RewriteBlocks(l, IsVideoBlock, [&](const DataBlockBytes& db) {
      std::vector<VicEntry> vics = ReadVideoBlock(db);
      bool any = false;
      for (VicEntry& e : vics) {
        const VideoMode* m = FindVic(e.vic);
        if (e.native && m && unmark(*m)) e.native = false, any = true;
      }
      return any ? EncodeVideoBlocks(vics) : std::vector<DataBlockBytes>{db};
    });
    if (changed) WriteCeaLayout(image.data() + at, l);
  }
}

// Detailed timings of the CEA blocks.
void FilterCeaDetailed(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally) {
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

bool SetVics(Bytes& image, const std::vector<VicEntry>& vics, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCarrier(image, blocks, "VICs", "them", error)) return false;
  CeaEdit& b = blocks.front();
  const std::vector<VicEntry> old = ReadVics(b.layout);
  // Codes the list already holds (a reserved SVD 0 among them) stay as they
  // are; only what the edit brings must be a known VIC.
  for (const VicEntry& e : vics)
    if (std::find(old.begin(), old.end(), e) == old.end() && !CheckVic(e, error)) return false;
  std::vector<VicSlot> slots;
  for (const VicEntry& e : vics) {
    const auto found =
        std::find_if(old.begin(), old.end(), [&](const VicEntry& o) { return o.vic == e.vic; });
    slots.push_back({e, found == old.end() ? -1 : static_cast<int>(found - old.begin())});
  }
  return WriteVics(b, slots, "VICs", error) && WriteCeaBlocks(image, blocks, "VICs", error);
}

bool AddVic(Bytes& image, VicEntry vic, std::string& error) {
  if (!CheckVic(vic, error)) return false;
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "VICs", error)) return false;
  std::vector<VicEntry> vics = blocks.empty() ? std::vector<VicEntry>{} : ReadVics(blocks.front().layout);
  const auto found =
      std::find_if(vics.begin(), vics.end(), [&](const VicEntry& e) { return e.vic == vic.vic; });
  if (found != vics.end())
    found->native = vic.native;
  else
    vics.push_back(vic);
  return SetVics(image, vics, error);
}

bool RemoveVic(Bytes& image, int vic, std::string& error) {
  Tally tally;
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(image, blocks, "VICs", error)) return false;
  for (CeaEdit& b : blocks)
    if (!DropVics(
            b, [&](int v) { return v == vic; }, {}, tally, "VICs", error))
      return false;
  if (tally.removed == 0) {
    error = "VIC " + std::to_string(vic) + " is not in the image";
    return false;
  }
  return WriteCeaBlocks(image, blocks, "VICs", error);
}

bool SetSpeakers(Bytes& image, SpeakerMask speakers, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCarrier(image, blocks, "speakers", "them", error)) return false;
  CeaLayout& l = blocks.front().layout;
  if (speakers && std::ranges::none_of(l.dataBlocks, IsAudioBlock)) {
    error = "speakers: " + BlockName(blocks.front().at) + " offers no audio (see --audio)";
    return false;
  }
  std::vector<DataBlockBytes> next;
  if (speakers) next.push_back(EncodeSpeakerBlock(speakers));
  blocks.front().changed = ReplaceBlocks(l, IsSpeakerBlock, next, InsertPosition(l, IsAudioBlock));
  return WriteCeaBlocks(image, blocks, "speakers", error);
}

// LPCM at 32, 44.1 and 48 kHz, 16, 20 and 24 bits.
SadFields BasicLpcm(int channels) { return {0, 1, channels - 1, 0, 0x07, 0x07}; }

bool SetAudioPreset(Bytes& image, AudioPreset preset, std::string& error) {
  std::vector<CeaEdit> blocks;
  if (!ReadCarrier(image, blocks, "audio", "it", error)) return false;
  const int channels = preset == AudioPreset::Stereo ? 2 : preset == AudioPreset::Surround51 ? 6 : 8;
  std::vector<DataBlockBytes> audio = EncodeAudioBlocks({BasicLpcm(channels)});
  audio.push_back(EncodeSpeakerBlock(PresetSpeakers(preset)));
  const IsKind isAudio = [](const DataBlockBytes& db) { return IsAudioBlock(db) || IsSpeakerBlock(db); };
  for (CeaEdit& b : blocks) {
    const bool first = &b == &blocks.front();
    b.changed = ReplaceBlocks(b.layout, isAudio, first ? audio : std::vector<DataBlockBytes>{},
                              InsertPosition(b.layout, IsVideoBlock));
  }
  if (!WriteCeaBlocks(image, blocks, "audio", error)) return false;
  for (std::size_t at : CeaBlocks(image, 2)) image[at + 3] |= kCeaBasicAudio;
  return true;
}

bool SetHdmiAddress(Bytes& image, std::uint16_t address, std::string& error) {
  for (std::size_t at : CeaBlocks(image)) {
    CeaLayout l;
    if (!ReadCeaLayout(image.data() + at, l)) continue;
    for (DataBlockBytes& db : l.dataBlocks) {
      std::optional<HdmiVsdb> hdmi = ReadHdmiBlock(db);
      if (!hdmi) continue;
      SetHdmiAddress(*hdmi, address);
      db = EncodeHdmiBlock(*hdmi);
      WriteCeaLayout(image.data() + at, l);
      return true;
    }
  }
  error = "HDMI address: the image has no HDMI vendor-specific data block";
  return false;
}

}  // namespace edid
