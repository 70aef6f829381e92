// The edits across block kinds that the mode list drives: a mode taken out
// wherever it is listed, the detailed timings by number, and the preferred
// timing with the native marks that follow it. Each kind's own part is in
// edit/EditBase.cpp, edit/EditCea.cpp, displayid/DisplayId.cpp and here for VTB-EXT.
#include "edit/ListEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "cta/Cea.h"
#include "displayid/private/DisplayId.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Layout.h"
#include "edit/private/Shared.h"
#include "model/private/ImageBytes.h"
#include "other/private/Vtb.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace edid {

namespace {

// Pixels per field, so a progressive mode outranks the interlaced one of its
// size.
int TimingArea(const Timing& t) { return t.hActive * t.vActive; }

// Whether `a` is the larger detailed timing: more pixels, then a higher
// rate, then a higher clock.
bool Larger(const Timing& a, const Timing& b) {
  if (TimingArea(a) != TimingArea(b)) return TimingArea(a) > TimingArea(b);
  if (a.RefreshHz() != b.RefreshHz()) return a.RefreshHz() > b.RefreshHz();
  return a.pixelClockKHz > b.pixelClockKHz;
}

// The video timing blocks' detailed timings, CVT codes and standard timings.
void FilterVtb(Bytes& image, const ModePredicate& drop, Tally& tally) {
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  for (std::size_t n = 1; n < BlockCount(image); ++n) {
    std::uint8_t* b = image.data() + n * kBlockSize;
    if (b[0] != kVtbTag) continue;
    VtbBlock vtb = DecodeVtb(b);
    const VtbBlock before = vtb;
    std::erase_if(vtb.dtds, [&](const Descriptor& d) {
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
      const std::optional<StandardTiming> st = DecodeStandardTiming(c.data(), base.version, base.revision);
      if (!st || !drop(ModeOfVideo(st->mode))) return false;
      ++tally.removed;
      return true;
    });
    if (vtb.dtds != before.dtds || vtb.cvtCodes != before.cvtCodes || vtb.standards != before.standards)
      EncodeVtb(vtb, b);
  }
}

// The detailed timings the mode list numbers ("DTD 1" first): the base
// block's, then each CEA block's.
std::vector<ListedMode> NumberedDtds(const Bytes& image) {
  std::vector<ListedMode> dtds;
  for (ListedMode& m : ListModes(Image(image)))
    if (m.source == ModeSource::Dtd && m.number > 0) dtds.push_back(std::move(m));
  return dtds;
}

// Moves the largest detailed timing left, of those the mode list numbers,
// into the empty first slot: one of descriptors 2 to 4, or one of `blocks`'
// timings as they will be written. One of mode `prefer` goes ahead of any
// other. `promoted`, when given, is set to the timing moved.
bool PromoteLargest(Bytes& image, std::vector<CeaEdit>& blocks, const ModeName* prefer = nullptr,
                    std::optional<Timing>* promoted = nullptr) {
  Bytes shown = image;
  for (const CeaEdit& b : blocks)
    if (b.changed && CeaLayoutSize(b.layout) <= 127) WriteCeaLayout(shown.data() + b.at, b.layout);
  // The image size is the screen's, not the mode's: the timing taking the
  // place keeps the one DTD 1 had.
  bool sized = false;
  const std::vector<ListedMode> dtds = NumberedDtds(shown);
  const ListedMode* best = nullptr;
  CeaEdit* from = nullptr;
  for (const ListedMode& m : dtds) {
    if (m.block == 0 && m.offset == kFirstDescriptor) {
      sized = m.timing->hImageMm || m.timing->vImageMm;
      continue;
    }
    const auto in = std::find_if(blocks.begin(), blocks.end(), [&](const CeaEdit& b) {
      return b.at == static_cast<std::size_t>(m.block) * kBlockSize;
    });
    const bool movable = m.block == 0 || (in != blocks.end() && CeaLayoutSize(in->layout) <= 127);
    const auto preferred = [&](const Timing& t) {
      return prefer && IsMode(*prefer, t.hActive, t.FrameHeight(), t.interlaced, t.RefreshHz());
    };
    const bool better =
        !best || (preferred(*m.timing) != preferred(*best->timing) ? preferred(*m.timing)
                                                                   : Larger(*m.timing, *best->timing));
    if (movable && better) {
      best = &m;
      from = m.block == 0 ? nullptr : &*in;
    }
  }
  if (!best) return false;
  if (promoted) *promoted = *best->timing;
  std::uint8_t* first = image.data() + kFirstDescriptor;
  const std::array<std::uint8_t, 3> size = {first[12], first[13], first[14]};
  if (!from) {
    std::copy_n(image.data() + best->offset, kDescriptorSize, first);
    WriteDummyDescriptor(image.data() + best->offset);
  } else {
    const auto i = from->layout.timings.begin() + (best->offset - shown[from->at + 2]) / kDescriptorSize;
    std::copy(i->begin(), i->end(), first);
    from->layout.timings.erase(i);
    from->changed = true;
  }
  if (sized) std::copy(size.begin(), size.end(), first + 12);
  return true;
}

// Their descriptors' bytes.
std::vector<Descriptor> DtdBytes(const Bytes& image) {
  std::vector<Descriptor> dtds;
  for (const ListedMode& m : NumberedDtds(image))
    std::copy_n(Block(image, static_cast<std::size_t>(m.block)) + m.offset, kDescriptorSize,
                dtds.emplace_back().begin());
  return dtds;
}

// A CEA block's native count names the first N detailed timings native. After
// timings were removed or moved it counts only the leading ones that were
// among the native ones before, so a timing moved up into DTD 1 is not made
// native.
void RecountNative(const Bytes& before, Bytes& after) {
  const std::vector<Descriptor> old = DtdBytes(before), now = DtdBytes(after);
  for (std::size_t at : CeaBlocks(after, 2)) {
    const std::size_t n = std::min<std::size_t>(before[at + 3] & 0x0F, old.size());
    std::size_t lead = 0;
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
// `wanted`, when given, is the mode DTD 1 should hold when it goes: a
// detailed timing of that mode moves there, else the mode's VIC timing when
// a VIC of it is left, else the largest timing left (which `note` then
// names), else `fallback`.
bool RemoveTimings(Bytes& image, const ModePredicate& drop, bool firstMayEmpty, const char* what,
                   Tally& tally, std::string& error, const std::optional<Timing>& fallback = std::nullopt,
                   const ModeName* wanted = nullptr, std::string* note = nullptr) {
  Bytes work = image;
  std::vector<CeaEdit> blocks;
  if (!ReadCeaBlocks(work, blocks, what, error, 1)) return false;
  FilterEstablished(work, drop, tally);
  FilterStandard(work, drop, tally);
  FilterCvtCodes(work, drop, tally);
  FilterVtb(work, drop, tally);
  FilterBaseDetailed(work, drop, tally);
  FilterCeaDetailed(blocks, drop, tally);
  FilterDisplayId(work, drop, tally, fallback);
  if (!FilterVics(blocks, drop, tally, what, error)) return false;
  // What is left is counted on the one mode list, so every kind of mode the
  // image names counts.
  tally.left = 0;
  std::optional<Timing> vicTiming;
  bool wantedDtd = false;
  for (const ListedMode& m : ListModes(Image(image))) {
    if (drop(m.timing ? Mode(*m.timing) : ModeOfVideo(m.mode))) continue;
    ++tally.left;
    if (!wanted) continue;
    const ShownMode shown = m.timing ? Mode(*m.timing) : ModeOfVideo(m.mode);
    if (!IsMode(*wanted, shown.width, shown.height, shown.interlaced, shown.refreshHz)) continue;
    if (m.source == ModeSource::Dtd && m.number > 0) wantedDtd = true;
    if (m.source == ModeSource::Vic && !vicTiming) {
      const Vic* vic = FindVicEntry(m.number);
      vicTiming = vic ? std::optional<Timing>(vic->timing) : fallback;
    }
  }
  bool filled = false;
  std::optional<Timing> promoted;
  // A VIC of the wanted mode is a better DTD 1 than a larger mode that is not it.
  if (tally.removedFirstDtd && !firstMayEmpty && (wantedDtd || !vicTiming) &&
      PromoteLargest(work, blocks, wanted, &promoted)) {
    filled = true;
    if (wanted && note && !wantedDtd) {
      char name[64];
      std::snprintf(name, sizeof name, "%dx%d%s@%g", wanted->width, wanted->height,
                    wanted->interlaced ? "i" : "", wanted->refreshHz);
      *note = std::string(what) + ": " + name +
              " has no detailed timing or VIC in the image; DTD 1 (the preferred timing) is now " +
              Describe(*promoted);
    }
  }
  const std::optional<Timing> first = vicTiming ? vicTiming : fallback;
  if (tally.removedFirstDtd && !firstMayEmpty && !filled && first) {
    Timing t = *first;
    const std::vector<TimingSlot> old = DecodeBase(Parse(Image(image))).detailedTimings;
    if (!old.empty() && old.front().slot == 1) {
      t.hImageMm = old.front().timing.hImageMm;
      t.vImageMm = old.front().timing.vImageMm;
    }
    std::string why;
    const std::optional<Descriptor> dtd = EncodeDescriptor(t, why);
    if (!dtd) {
      error = std::string(what) + ": no timing would be left, and " + Describe(t) + " cannot take DTD 1 (" +
              why + ")";
      return false;
    }
    std::copy(dtd->begin(), dtd->end(), work.data() + kFirstDescriptor);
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
  TimingsFirst(work);
  if (!WriteCeaBlocks(work, blocks, what, error)) return false;
  RecountNative(image, work);
  image = std::move(work);
  return true;
}

// After the leading timings of the first CEA block (revisions 1 and 2 carry
// timings too): never behind a display descriptor or an all-zero slot, where
// decoders stop listing timings.
bool PlaceInCea(Bytes& image, const Descriptor& dtd, std::string& error) {
  const std::vector<std::size_t> ceas = CeaBlocks(image, 1);
  CeaLayout l;
  if (ceas.empty() || !ReadCeaLayout(image.data() + ceas.front(), l)) {
    error =
        "add timing: no descriptor slot of the base block is free and there is no CEA-861 block to take it";
    return false;
  }
  const std::vector<TimingSlot> leading =
      DecodeCea(ParseCtaBlock(image.data() + ceas.front())).detailedTimings;
  std::size_t at = 0;
  while (at < leading.size() && leading[at].slot == static_cast<int>(at) + 1) ++at;
  l.timings.insert(l.timings.begin() + static_cast<long>(at), dtd);
  if (CeaLayoutSize(l) > 127) {
    error = "add timing: no descriptor slot of the base block is free and " + BlockName(ceas.front()) +
            " has no room for another 18 bytes (" + std::to_string(127 + kDescriptorSize - CeaLayoutSize(l)) +
            " free)";
    return false;
  }
  WriteCeaLayout(image.data() + ceas.front(), l);
  return true;
}

}  // namespace

bool IsMode(const ModeName& mode, int width, int height, bool interlaced, double refreshHz) {
  return width == mode.width && height == mode.height && interlaced == mode.interlaced &&
         std::fabs(refreshHz - mode.refreshHz) <= 0.5;
}

std::vector<Timing> DetailedTimings(const Bytes& image) {
  std::vector<Timing> timings;
  for (const ListedMode& m : NumberedDtds(image)) timings.push_back(*m.timing);
  return timings;
}

bool SetMaxMode(Bytes& image, const ModeName& max, bool preferredGiven, std::string& error,
                std::string* note) {
  // 640x480 at 60 Hz stays: every CTA-861 sink must list it, and a source
  // that takes the max mode takes its 25 MHz too.
  const ModePredicate above = [&](const ShownMode& m) {
    if (IsMode({640, 480, 60, false, {}}, m.width, m.height, m.interlaced, m.refreshHz)) return false;
    return m.width > max.width || m.height > max.height || m.refreshHz > max.refreshHz + 0.5;
  };
  // When no detailed timing is left for DTD 1, the asked mode is the one the
  // monitor surely takes: its DMT (or CVT) timing becomes the preferred one.
  ModeRequest request = max;
  request.standard.reset();
  std::string why;
  const std::optional<Timing> fallback = CalculateTiming(request, why);
  Tally tally;
  return RemoveTimings(image, above, preferredGiven, "max mode", tally, error, fallback, &max, note);
}

bool AddDetailedTiming(Bytes& image, const Timing& timing, std::string& error) {
  Timing t = timing;
  if (const BaseInfo base = DecodeBase(Parse(Image(image))); !t.hImageMm && base.screenSizeCm) {
    t.hImageMm = base.screenSizeCm->first * 10;
    t.vImageMm = base.screenSizeCm->second * 10;
  }
  const std::optional<Descriptor> dtd = EncodeDescriptor(t, error);
  if (!dtd) return false;
  return PlaceInBase(image, *dtd) || PlaceInCea(image, *dtd, error);
}

bool RemoveMode(Bytes& image, const ModeName& mode, std::string& error, bool preferredGiven) {
  const ModePredicate same = [&](const ShownMode& m) {
    return IsMode(mode, m.width, m.height, m.interlaced, m.refreshHz);
  };
  Tally tally;
  char name[64];
  std::snprintf(name, sizeof name, "remove timing %dx%d%s@%g", mode.width, mode.height,
                mode.interlaced ? "i" : "", mode.refreshHz);
  if (!RemoveTimings(image, same, preferredGiven, name, tally, error)) return false;
  if (tally.removed == 0) {
    error = std::string(name) + ": the image lists no timing of that mode";
    return false;
  }
  return true;
}

namespace {

// Where DTD `dtd` (from 1) sits: its block and offset.
std::optional<ListedMode> FindDtd(const Bytes& image, int dtd, std::string& error) {
  for (ListedMode& m : NumberedDtds(image))
    if (m.number == dtd) return m;
  error = "DTD " + std::to_string(dtd) + " is not in the image";
  return std::nullopt;
}

bool RemoveDtd(Bytes& image, int dtd, std::string& error) {
  const std::optional<ListedMode> place = FindDtd(image, dtd, error);
  if (!place) return false;
  if (place->block == 0 && place->offset == kFirstDescriptor) {
    Bytes work = image;
    std::vector<CeaEdit> blocks;
    if (!ReadCeaBlocks(work, blocks, "remove DTD 1", error, 1)) return false;
    if (!PromoteLargest(work, blocks)) {
      error = "DTD 1 (the preferred timing) cannot go: no other detailed timing is left to take its place";
      return false;
    }
    TimingsFirst(work);
    if (!WriteCeaBlocks(work, blocks, "remove DTD 1", error)) return false;
    image = std::move(work);
    return true;
  }
  if (place->block == 0) {
    WriteDummyDescriptor(image.data() + place->offset);
    TimingsFirst(image);
    return true;
  }
  const std::size_t at = static_cast<std::size_t>(place->block) * kBlockSize;
  CeaLayout l;
  if (!ReadCeaLayout(image.data() + at, l)) {
    error = "the data blocks of " + BlockName(at) + " run past its descriptor offset";
    return false;
  }
  l.timings.erase(l.timings.begin() + (place->offset - image[at + 2]) / kDescriptorSize);
  WriteCeaLayout(image.data() + at, l);
  return true;
}

bool SwapWithFirst(Bytes& image, int dtd, std::string& error) {
  const std::optional<ListedMode> place = FindDtd(image, dtd, error);
  if (!place) return false;
  const std::vector<TimingSlot> base = DecodeBase(Parse(Image(image))).detailedTimings;
  if (base.empty() || base.front().slot != 1) {
    error = "descriptor 1 holds no timing to trade places with DTD " + std::to_string(dtd);
    return false;
  }
  std::uint8_t* first = image.data() + kFirstDescriptor;
  std::uint8_t* other = image.data() + static_cast<std::size_t>(place->block) * kBlockSize + place->offset;
  if (other == first) return true;
  std::swap_ranges(first, first + kDescriptorSize, other);
  // The image sizes stay where they were: DTD 1's is the screen's.
  std::swap_ranges(first + 12, first + 15, other + 12);
  return true;
}

}  // namespace

void FollowPreferred(const Bytes& before, Bytes& image) {
  if (image.size() < kBlockSize || before.size() < kBlockSize) return;
  const std::vector<TimingSlot> base = DecodeBase(Parse(Image(image))).detailedTimings;
  const std::uint8_t* was = before.data() + kFirstDescriptor;
  if (base.empty() || base.front().slot != 1 ||
      std::equal(was, was + kDescriptorSize, image.data() + kFirstDescriptor))
    return;
  const Timing& preferred = base.front().timing;
  const auto sameSize = [&](int width, int height, bool interlaced) {
    return width == preferred.hActive && height == preferred.FrameHeight() &&
           interlaced == preferred.interlaced;
  };
  // The native timing is the preferred one: a count that named any names DTD
  // 1 alone (more than one native timing is a warning of its own), and VICs
  // of another resolution lose their native mark.
  for (std::size_t at : CeaBlocks(image, 2)) {
    std::uint8_t* b = image.data() + at;
    if (b[3] & 0x0F) b[3] = static_cast<std::uint8_t>((b[3] & 0xF0) | 1);
  }
  UnmarkNativeVics(image, [&](const VideoMode& m) { return !sameSize(m.hActive, m.vActive, m.interlaced); });
}

bool RemoveDetailedTiming(Bytes& image, int dtd, std::string& error) {
  const Bytes before = image;
  if (!RemoveDtd(image, dtd, error)) return false;
  RecountNative(before, image);
  return true;
}

bool MakePreferred(Bytes& image, int dtd, std::string& error) {
  const Bytes before = image;
  if (!SwapWithFirst(image, dtd, error)) return false;
  RecountNative(before, image);
  return true;
}

}  // namespace edid
