// What the edit sources share: the mode a listed timing shows, the counts of
// a removal, a CEA block read out to be laid out again, and each block
// kind's part of a removal. Private to the edits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Base.h"
#include "cta/DataBlocks.h"
#include "edit/private/Layout.h"
#include "model/Frame.h"
#include "timings/Timings.h"

namespace edid {

struct ShownMode {
  int width = 0, height = 0;
  bool interlaced = false;
  double refreshHz = 0;
};

inline ShownMode Mode(const Timing& t) { return {t.hActive, t.FrameHeight(), t.interlaced, t.RefreshHz()}; }
inline ShownMode ModeOfVideo(const VideoMode& m) {
  return {m.hActive, m.vActive, m.interlaced, m.RefreshHz()};
}

using ModePredicate = std::function<bool(const ShownMode&)>;

// Counts of what a removal took out and left.
struct Tally {
  int removed = 0, left = 0;
  bool removedFirstDtd = false;
};

struct CeaEdit {
  std::size_t at = 0;
  CeaLayout layout;
  bool changed = false;
};

inline std::string BlockName(std::size_t at) { return "CEA-861 block " + std::to_string(at / kBlockSize); }

// ---- The base block (EditBase.cpp) ----

// A CVT 3-byte code without the rates dropped, the removals counted.
std::optional<CvtCode> TrimCvtCodeCounted(const CvtCode& code, const ModePredicate& drop, Tally& tally);
void FilterEstablished(Bytes& image, const ModePredicate& drop, Tally& tally);
void FilterStandard(Bytes& image, const ModePredicate& drop, Tally& tally);
void FilterCvtCodes(Bytes& image, const ModePredicate& drop, Tally& tally);
void FilterBaseDetailed(Bytes& image, const ModePredicate& drop, Tally& tally);
// A new detailed timing in the base block, never behind a display
// descriptor; false when no descriptor is free.
bool PlaceInBase(Bytes& image, const Descriptor& dtd);
// Descriptors 2 to 4 with their timings first, the rest in their order.
void TimingsFirst(Bytes& image);

// A VIC an edit brings: one of the table, marked native only from 1 to 64
// (ListText.cpp).
bool CheckVic(const VicEntry& e, std::string& error);

// ---- The CEA-861 blocks (EditCea.cpp) ----

// Every CEA block of this revision or later; refused when one cannot be laid
// out.
bool ReadCeaBlocks(const Bytes& image, std::vector<CeaEdit>& blocks, const char* what, std::string& error,
                   int minRevision = 3);
bool WriteCeaBlocks(Bytes& image, const std::vector<CeaEdit>& blocks, const char* what, std::string& error);
void FilterCeaDetailed(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally);
bool FilterVics(std::vector<CeaEdit>& blocks, const ModePredicate& drop, Tally& tally, const char* what,
                std::string& error);
// VICs `unmark` names lose their native mark, each video data block
// keeping its place; a CEA block that cannot be laid out is left as it is.
void UnmarkNativeVics(Bytes& image, const std::function<bool(const VideoMode&)>& unmark);
// LPCM at 32, 44.1 and 48 kHz, 16, 20 and 24 bits: with two channels the
// basic audio every sink with audio must take.
SadFields BasicLpcm(int channels);

}  // namespace edid
