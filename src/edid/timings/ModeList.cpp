/*
 * Walks a parsed image from the base block through its extensions and gathers the modes it can
 * decode into one flat list, each entry keeping the block, byte offset and length it came from.
 * Entry fills the members common to all sources, while AddVics and a local lambda add numbers.
 * Detailed timings of the base and CEA blocks share one running count, so the order of the walk
 * fixes their numbers. Their native flags wait for a last pass, since the count that decides them
 * comes from a CEA block, met after the base block's timings are already listed.
 */
#include "timings/ModeList.h"

#include "base/Base.h"
#include "cta/Cea.h"
#include "displayid/private/DisplayId.h"
#include "model/Blocks.h"
#include "model/Kinds.h"
#include "model/private/Text.h"
#include "other/private/Vtb.h"

namespace edid {

namespace {

ListedMode Entry(ModeSource source, int block, int offset, int length, std::string where,
                 const VideoMode& mode) {
  ListedMode m;
  m.source = source;
  m.block = block;
  m.offset = offset;
  m.length = length;
  m.where = std::move(where);
  m.mode = mode;
  return m;
}

void AddVics(std::vector<ListedMode>& modes, const std::vector<CeaVic>& vics, ModeSource source, int block,
             const char* label) {
  for (const CeaVic& v : vics) {
    // A code without a mode is dropped, so the list can be shorter than the block's own run of
    // codes.
    if (!v.mode) continue;
    ListedMode m =
        Entry(source, block, v.offset, 1, Format("%s %d ", label, v.vic) + ModeText(*v.mode), *v.mode);
    m.number = v.vic;
    m.native = v.native;
    modes.push_back(std::move(m));
  }
}

}  // namespace

std::vector<ListedMode> ListModes(const Image& image) { return ListModes(Parse(image)); }

std::vector<ListedMode> ListModes(const EdidModel& model) {
  std::vector<ListedMode> modes;
  if (model.blocks.empty()) return modes;
  const BaseInfo base = DecodeBase(model);
  for (const EstablishedMode& e : base.established)
    modes.push_back(
        Entry(ModeSource::Established, 0, e.byte, 1, "established timing " + ModeText(e.mode), e.mode));
  for (const StandardTiming& st : base.standardTimings)
    modes.push_back(
        Entry(ModeSource::Standard, 0, st.offset, 2, "standard timing " + ModeText(st.mode), st.mode));
  for (const StandardTiming& st : base.standardTimingIds)
    modes.push_back(Entry(ModeSource::StandardId, 0, st.offset, 2,
                          "standard timing identifier " + ModeText(st.mode), st.mode));
  for (const EstablishedMode& e : base.establishedIII)
    modes.push_back(Entry(ModeSource::EstablishedIII, 0, e.byte, 1,
                          "established timing III " + ModeText(e.mode), e.mode));
  for (const StandardTiming& st : base.cvtCodes)
    modes.push_back(Entry(ModeSource::CvtCode, 0, st.offset, 3, "CVT code " + ModeText(st.mode), st.mode));

  // Counts detailed timings over the whole image, not per block: with two in the base block, the
  // first in a CEA block gets number 3.
  int dtd = 0;
  // Stays unset when no CEA block gives a count, and the native pass is then skipped. With a count
  // of 2 and one timing in the base block, that one and the first CEA one become native.
  std::optional<int> nativeDtds;
  const auto addDtd = [&](const TimingSlot& s, int block, const std::string& where) {
    ListedMode m = Entry(ModeSource::Dtd, block, s.offset, 18, "", ModeOf(s.timing));
    m.number = ++dtd;
    m.where = where + " " + ModeText(m.mode);
    m.timing = s.timing;
    modes.push_back(std::move(m));
  };
  // The label shows the slot and the number shows the running count, and the two can differ:
  // timings in slots 1 and 3 are labelled DTD 1 and DTD 3 but numbered 1 and 2.
  for (const TimingSlot& s : base.detailedTimings) addDtd(s, 0, "DTD " + std::to_string(s.slot));
  for (std::size_t n = 1; n < model.blocks.size(); ++n) {
    const Bytes bytes = BlockBytes(model, n);
    const std::uint8_t* b = bytes.data();
    const int block = static_cast<int>(n);
    const BlockKind kind = KindOf(b, n).kind;
    if (kind == BlockKind::Cea861) {
      // If the model holds something other than a CtaBlock here, the raw bytes are parsed instead.
      const auto* cta = std::get_if<CtaBlock>(&model.blocks[n].value);
      const CeaInfo cea = DecodeCea(cta ? *cta : ParseCtaBlock(b));
      // Taken once and kept, so a later CEA block can't replace the count an earlier one gave.
      if (!nativeDtds) nativeDtds = cea.nativeDtds;
      AddVics(modes, cea.vics, ModeSource::Vic, block, "VIC");
      AddVics(modes, cea.hdmiVics, ModeSource::HdmiVic, block, "HDMI VIC");
      AddVics(modes, cea.y420Vics, ModeSource::Y420Vic, block, "4:2:0 VIC");
      for (const TimingSlot& s : cea.detailedTimings) addDtd(s, block, Format("DTD at byte %d", s.offset));
    } else if (const auto* vtbModel = std::get_if<VtbExtBlock>(&model.blocks[n].value)) {
      const VtbBlock vtb = VtbOf(*vtbModel);
      for (std::size_t k = 0; k < vtb.dtds.size(); ++k)
        if (const std::optional<Timing> t = DecodeDescriptor(vtb.dtds[k].data())) {
          // The number stays 0 here, which keeps these timings out of the running count and out of
          // the native pass below.
          ListedMode m = Entry(ModeSource::Dtd, block, vtb.DtdAt(k), 18, "", ModeOf(*t));
          m.where = Format("VTB-EXT DTD %d ", static_cast<int>(k) + 1) + ModeText(m.mode);
          m.timing = *t;
          modes.push_back(std::move(m));
        }
      for (std::size_t k = 0; k < vtb.cvtCodes.size(); ++k)
        for (const StandardTiming& st : DecodeCvtCode(vtb.cvtCodes[k].data(), vtb.CvtAt(k)))
          modes.push_back(Entry(ModeSource::CvtCode, block, st.offset, 3,
                                "VTB-EXT CVT code " + ModeText(st.mode), st.mode));
      for (std::size_t k = 0; k < vtb.standards.size(); ++k)
        if (const std::optional<StandardTiming> st =
                DecodeStandardTiming(vtb.standards[k].data(), base.version, base.revision))
          modes.push_back(Entry(ModeSource::Standard, block, vtb.StandardAt(k), 2,
                                "VTB-EXT standard timing " + ModeText(st->mode), st->mode));
    } else if (const auto* displayId = std::get_if<DisplayIdBlock>(&model.blocks[n].value)) {
      int k = 0;
      for (const DisplayIdTiming& t : DecodeDisplayId(*displayId).timings) {
        // Counted before the known test, so the label gives the timing's place among all decoded
        // ones, gaps included.
        ++k;
        if (!t.known) continue;
        ListedMode m = Entry(ModeSource::DisplayId, block, t.offset, t.length, "", ModeOf(t.timing));
        m.where = Format("DisplayID timing %d ", k) + ModeText(m.mode);
        m.timing = t.timing;
        modes.push_back(std::move(m));
      }
    }
  }
  // A CEA block's native count names the first detailed timings of the image.
  if (nativeDtds)
    for (ListedMode& m : modes)
      if (m.source == ModeSource::Dtd && m.number > 0 && m.number <= *nativeDtds) m.native = true;
  return modes;
}

// A value outside the enum falls through to the empty string.
const char* ModeSourceName(ModeSource source) {
  switch (source) {
    case ModeSource::Established:
      return "established";
    case ModeSource::Standard:
      return "standard";
    case ModeSource::StandardId:
      return "standardId";
    case ModeSource::EstablishedIII:
      return "establishedIII";
    case ModeSource::CvtCode:
      return "cvtCode";
    case ModeSource::Dtd:
      return "dtd";
    case ModeSource::Vic:
      return "vic";
    case ModeSource::HdmiVic:
      return "hdmiVic";
    case ModeSource::Y420Vic:
      return "y420Vic";
    case ModeSource::DisplayId:
      return "displayId";
  }
  return "";
}

}  // namespace edid
