/*
 * Turns one 128-byte DisplayID extension block into timings and report fields, and can strip
 * timings from the raw bytes in place. DecodeDisplayId walks the parsed data blocks from byte 5
 * and works out offsets as it goes. The resulting DisplayIdInfo, with its blocks and timings in
 * block order, is what the removal, the field report and the byte naming all work from. Removal
 * decodes first, refuses a section that does not fit, then rebuilds the data blocks, the section
 * length and the section checksum. The report tries the specific readers on a block, then its
 * timings, and falls back to a hex dump.
 */
#include "displayid/private/DisplayId.h"

#include <algorithm>
#include <type_traits>

#include "cta/DataBlocks.h"
#include "displayid/private/Fields.h"
#include "displayid/private/Kind.h"
#include "model/private/Text.h"

namespace edid {

namespace {

// Also where the section checksum starts summing, so the tag in byte 0 stays out of it. The
// section length sits one byte further on, in byte 2.
constexpr int kSectionStart = 1;  // the DisplayID section follows the extension tag
constexpr int kFirstDataBlock = 5;
// The tags do not follow the type numbers: type V is 0x11, below type VII at 0x22. Go through
// TimingType rather than compare tags.
constexpr int kTypeITag = 0x03, kTypeIITag = 0x04, kTypeIIITag = 0x05, kTypeIVTag = 0x06, kTypeVIITag = 0x22,
              kTypeVIIITag = 0x23, kTypeIXTag = 0x24, kTypeXTag = 0x2A, kTypeVTag = 0x11;

// A type I or VII timing: the clock in 10 kHz units for type I, 1 kHz for
// VII, and each count stored less one.
Timing DecodeTimingDescriptor(const DisplayIdTimingCode& e, int type) {
  Timing t;
  const std::uint32_t clock = static_cast<std::uint32_t>(e.clock) + 1u;
  t.pixelClockKHz = type == 7 ? clock : clock * 10;
  t.interlaced = e.interlaced;
  t.hActive = e.hActive + 1;
  t.hFront = e.hFront + 1;
  t.hSyncPositive = e.hSyncPositive;
  t.hSync = e.hSync + 1;
  // The descriptor holds the whole blanking, not the back porch, so the porch is what remains and
  // hFront and hSync must be set first. A stored blanking of 279 with front 88 and sync 44 gives
  // 280 - 88 - 44 = 148. Nothing stops the result going negative when the blanking is too small.
  t.hBack = e.hBlank + 1 - t.hFront - t.hSync;
  t.vActive = e.vActive + 1;
  t.vFront = e.vFront + 1;
  t.vSyncPositive = e.vSyncPositive;
  t.vSync = e.vSync + 1;
  t.vBack = e.vBlank + 1 - t.vFront - t.vSync;
  return t;
}

// Writes the low byte first and drops what lies above 16 bits, so callers pass values from 0 to
// 65535.
void Put16(std::uint8_t* p, int value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// The inverse of DecodeTimingDescriptor, marked preferred, aspect undefined
// (code 0 is 1:1; 8 is "not defined" in both versions).
std::vector<std::uint8_t> EncodeTimingDescriptor(const Timing& t, int type) {
  std::vector<std::uint8_t> d(kDisplayIdTimingSize, 0);
  const std::uint32_t clock = (type == 7 ? t.pixelClockKHz : (t.pixelClockKHz + 5) / 10) - 1;
  d[0] = static_cast<std::uint8_t>(clock);
  d[1] = static_cast<std::uint8_t>(clock >> 8);
  d[2] = static_cast<std::uint8_t>(clock >> 16);
  // Bit 7 is the preferred mark, the same bit RemoveDisplayIdTimings sets in byte 3 when it
  // promotes a kept entry. Bit 4 is interlace.
  d[3] = static_cast<std::uint8_t>(0x80 | (t.interlaced ? 0x10 : 0) | 0x08);
  Put16(&d[4], t.hActive - 1);
  Put16(&d[6], t.HBlank() - 1);
  // The sync polarity takes the top bit of the front porch word, which leaves 15 bits for the
  // porch. The vertical front porch below is packed the same way.
  Put16(&d[8], (t.hFront - 1) | (t.hSyncPositive ? 0x8000 : 0));
  Put16(&d[10], t.hSync - 1);
  Put16(&d[12], t.vActive - 1);
  Put16(&d[14], t.VBlank() - 1);
  Put16(&d[16], (t.vFront - 1) | (t.vSyncPositive ? 0x8000 : 0));
  Put16(&d[18], t.vSync - 1);
  return d;
}

// Gives 0 for a tag that is not a timing block. RemoveDisplayIdTimings relies on that to copy such
// blocks whole.
int TimingType(int tag) {
  switch (tag) {
    case kTypeITag:
      return 1;
    case kTypeIITag:
      return 2;
    case kTypeIIITag:
      return 3;
    case kTypeIVTag:
      return 4;
    case kTypeVTag:
      return 5;
    case kTypeVIITag:
      return 7;
    case kTypeVIIITag:
      return 8;
    case kTypeIXTag:
      return 9;
    case kTypeXTag:
      return 10;
    default:
      return 0;
  }
}

// Type II: the clock in 10 kHz units and the horizontal counts in units
// of 8 pixels, each stored less one.
Timing DecodeTypeII(const DisplayIdTimingCode& e) {
  Timing t;
  t.pixelClockKHz = (static_cast<std::uint32_t>(e.clock) + 1u) * 10;
  t.interlaced = e.interlaced;
  t.hSyncPositive = e.hSyncPositive;
  t.vSyncPositive = e.vSyncPositive;
  t.hActive = 8 * (e.hActive + 1);
  t.hFront = 8 * (e.hFront + 1);
  t.hSync = 8 * (e.hSync + 1);
  // Blanking is in units of 8 pixels like the other horizontal counts, while hFront and hSync are
  // already in pixels. A stored blanking of 34, front of 5 and sync of 3 give 280 - 48 - 32 = 200.
  // The vertical counts below are plain lines.
  t.hBack = 8 * (e.hBlank + 1) - t.hFront - t.hSync;
  t.vActive = e.vActive + 1;
  t.vFront = e.vFront + 1;
  t.vSync = e.vSync + 1;
  t.vBack = e.vBlank + 1 - t.vFront - t.vSync;
  return t;
}

struct Aspect {
  int h, v;
};
// Indexed by the aspect code of a type III entry, so the order is part of the format. AspectNote
// searches the same table by ratio.
constexpr Aspect kAspects[] = {{1, 1}, {5, 4}, {4, 3}, {15, 9}, {16, 9}, {16, 10}, {64, 27}, {256, 135}};

// Indexed by a two-bit field; the callers mask with 3 to stay inside the four strings.
const char* const kStereo[] = {"no 3D stereo", "3D stereo", "3D stereo depends on user action",
                               "reserved 3D stereo"};

// A formula timing: CVT with standard blanking or reduced blanking v1 or v2.
// Reduced blanking v3 is not computed: such an entry stays unknown.
void ByFormula(DisplayIdTiming& e, int formula, int width, int height, int refresh) {
  // Indexed by formula 0 to 2. Formula 3 has a name in kNames but no calculation, so the test
  // below keeps it away from this table.
  static const TimingStandard kFormulas[] = {TimingStandard::Cvt, TimingStandard::CvtRb,
                                             TimingStandard::CvtRb2};
  static const char* const kNames[] = {"", "RB", "RBv2", "RBv3"};
  e.code = "CVT";
  if (formula > 0 && formula < 4) e.notes.push_back(kNames[formula]);
  // The interlaced flag is read from e.timing here, so a caller that has one sets it before the
  // call. The assignment further down replaces the whole timing.
  const std::optional<Timing> t =
      formula < 3 ? CalculateCvt(width, height, refresh, e.timing.interlaced, kFormulas[formula])
                  : std::nullopt;
  // An entry without a computed timing is marked unknown, which keeps RemoveDisplayIdTimings from
  // ever dropping it.
  e.known = t.has_value();
  e.timing = t.value_or(Timing{});
  if (!e.known) {
    // What the entry names, for the text decode.
    e.timing.hActive = width;
    e.timing.vActive = height;
  }
}

std::string AspectNote(int width, int height) {
  // Cross-multiplying keeps the match exact in integers. 1920x1080 gives 1920 * 9 = 1080 * 16 and
  // reads as 16:9, while 1366x768 gives 12294 against 12288, matches no entry and is written as
  // 1366x768.
  for (const Aspect& a : kAspects)
    if (width * a.v == height * a.h) return Format("aspect %d:%d", a.h, a.v);
  return Format("aspect %dx%d", width, height);
}

std::optional<Timing> VicTiming(int vic) {
  // A code the table does not list comes back as an empty optional, which DecodeEntry turns into
  // an unknown entry.
  const Vic* v = FindVicEntry(vic);
  return v ? std::optional<Timing>(v->timing) : std::nullopt;
}

// One entry of a timing data block of the given type.
DisplayIdTiming DecodeEntry(const DisplayIdTimingCode& d, int type, int revision) {
  // Offset and length are left for DecodeDisplayId to fill, since an entry does not know where it
  // lies. The code map report also calls this with entries it makes up itself.
  DisplayIdTiming e;
  e.type = type;
  // Types I, II and VII carry full timings. The others name a mode by formula or by code and may
  // end up unknown.
  switch (type) {
    case 1:
    case 7:
      e.timing = DecodeTimingDescriptor(d, type);
      e.preferred = d.preferred;
      break;
    case 2:
      e.timing = DecodeTypeII(d);
      e.preferred = d.preferred;
      e.notes.push_back(kStereo[d.stereo & 3]);
      break;
    case 3: {
      // Aspect and rate name a CVT timing; the width is in units of 8.
      e.preferred = d.preferred;
      const int width = 8 * (d.hActive + 1), code = d.aspect;
      // A stored width of 239 is 8 * 240 = 1920, and code 4 (16:9) gives 1920 * 9 / 16 = 1080. The
      // division rounds down, so 1368 gives 769. Codes from 8 up have no ratio and give height 0.
      const int height = code < 8 ? width * kAspects[code].v / kAspects[code].h : 0;
      e.timing.interlaced = d.interlaced;
      // Only reduced blanking has a code of its own; the reserved codes read
      // as standard blanking.
      ByFormula(e, d.formula == 1 ? 1 : 0, width, height, d.refresh + 1);
      if (code < 8) e.notes.push_back(Format("aspect %d:%d", kAspects[code].h, kAspects[code].v));
      if (e.preferred) e.notes.push_back("preferred");
      break;
    }
    case 4:
    case 8: {
      // Type IV names DMT IDs; type VIII names DMT IDs, VICs or HDMI VICs as
      // its revision byte says, one or two bytes each.
      const int kind = type == 4 ? 0 : (revision >> 6) & 3;
      const int code = d.code;
      // Stays empty for a reserved kind or a code not found, so the entry keeps its code text but
      // is marked unknown.
      std::optional<Timing> t;
      if (kind == 0) {
        e.code = Format("DMT 0x%02x", code);
        if (const DmtMode* m = FindDmt(code)) t = m->ToTiming();
      } else if (kind < 3) {
        e.code = Format(kind == 1 ? "VIC %d" : "HDMI VIC %d", code);
        if (kind == 1) {
          t = VicTiming(code);
        } else if (const Vic* v = FindHdmiVicEntry(code)) {
          t = v->timing;
        }
      } else {
        e.code = Format("reserved code %d", code);
      }
      e.known = t.has_value();
      e.timing = t.value_or(Timing{});
      break;
    }
    case 5: {
      // Every formula code reads as reduced blanking v2, the one defined.
      const int width = d.hActive + 1, height = d.vActive + 1;
      e.preferred = d.preferred;
      ByFormula(e, 2, width, height, d.refresh + 1);
      e.notes.push_back(AspectNote(width, height));
      e.notes.push_back(kStereo[d.stereo & 3]);
      if (d.rate1001) e.notes.push_back("refresh rate * (1000/1001) supported");
      if (e.preferred) e.notes.push_back("preferred");
      break;
    }
    case 9:
    case 10: {
      const int width = d.hActive + 1, height = d.vActive + 1;
      // Type X's longer entries carry the rate's two high bits.
      const int refresh = d.refresh + 1;
      // Reduced blanking v3 came with type X; reserved codes read as
      // standard blanking.
      const int formula = d.formula, last = type == 10 ? 3 : 2;
      ByFormula(e, formula <= last ? formula : 0, width, height, refresh);
      e.notes.push_back(AspectNote(width, height));
      e.notes.push_back(kStereo[d.stereo & 3]);
      if (d.rate1001) e.notes.push_back("refresh rate * (1000/1001) supported");
      break;
    }
    default:
      break;
  }
  return e;
}

}  // namespace

int DisplayIdTimingType(int tag) { return TimingType(tag); }

// The revision matters for two types. Bit 3 makes type VIII codes two bytes long, and bits 4 to 6
// add 0 to 7 bytes to a type X entry, so 0x10 means 7 bytes each. Other tags give 0, which must
// not be used as a loop step.
int DisplayIdTimingEntrySize(int tag, int revision) {
  switch (TimingType(tag)) {
    case 1:
    case 7:
      return kDisplayIdTimingSize;
    case 2:
      return 11;
    case 3:
      return 3;
    case 4:
      return 1;
    case 5:
      return 7;
    case 8:
      return revision & 0x08 ? 2 : 1;
    case 9:
      return 6;
    case 10:
      return 6 + ((revision >> 4) & 7);
    default:
      return 0;
  }
}

DisplayIdInfo DecodeDisplayId(const DisplayIdBlock& d) {
  DisplayIdInfo info;
  info.model = d;
  info.version = d.version;
  info.sectionLength = d.sectionLength;
  info.productType = d.productType;
  // The data blocks and the section checksum after them lie before the
  // block's checksum.
  info.readable = kFirstDataBlock + d.sectionLength < 127;
  int at = kFirstDataBlock;
  for (const DisplayIdDataBlockValue& v : d.dataBlocks) {
    // Positions are summed from the payload sizes, with 3 header bytes for tag, revision and
    // length. A first block with a 20-byte payload lies at 5, and the next one at 28.
    const int length = static_cast<int>(DisplayIdPayload(v).size());
    info.dataBlocks.push_back({at, v.tag, v.revision, length});
    if (const auto* t = std::get_if<DisplayIdTimingData>(&v.value)) {
      const int size = DisplayIdTimingEntrySize(v.tag, v.revision);
      int p = at + 3;
      for (const DisplayIdTimingCode& code : t->entries) {
        DisplayIdTiming e = DecodeEntry(code, TimingType(v.tag), v.revision);
        // Offsets count from the start of the extension block. The report later uses them to find
        // which data block a timing belongs to.
        e.offset = p;
        e.length = size;
        info.timings.push_back(std::move(e));
        p += size;
      }
    }
    at += 3 + length;
  }
  // What the data blocks leave of the section is zeros, or a block whose
  // length runs past its end.
  const Bytes& tail = d.sectionTail;
  // Fewer than three bytes cannot hold a block header, so they are ignored. Otherwise the tag and
  // length bytes must both be 0 for the tail to count as padding; the revision byte between them
  // is not looked at.
  if (tail.size() >= 3 && !(tail[0] == 0 && tail[2] == 0)) info.readable = false;
  return info;
}

DisplayIdInfo DecodeDisplayId(const std::uint8_t* b) {
  // Parses the bytes into the model and takes the same path as above, so the offsets found here
  // can index b directly.
  return DecodeDisplayId(std::get<DisplayIdBlock>(ParseDisplayIdBlock(b).value));
}

// Returns the number of timings removed, 0 when none matched, or -1 when the section is not
// readable; b is unchanged in the last two cases. The drop callback may be asked up to three times
// about a preferred timing, so it has to give the same answer each time.
int RemoveDisplayIdTimings(std::uint8_t* b, const std::function<bool(const Timing&)>& drop,
                           const std::optional<Timing>& fallback) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  if (!info.readable) return -1;
  // The new data blocks are gathered here because the loop still reads the old ones from b.
  // Nothing is written back until they are complete.
  std::vector<std::uint8_t> blocks;
  int removed = 0;
  bool preferredLeft = false, preferredGone = false;
  // Codes no table lists are never dropped: nothing is known of them.
  const auto goes = [&](const DisplayIdTiming& t) { return t.known && drop(t.timing); };
  // Whether a preferred entry survives has to be known before copying starts, or an early entry
  // could be marked while the real preferred one comes later.
  for (const DisplayIdTiming& t : info.timings) {
    preferredLeft = preferredLeft || (t.preferred && !goes(t));
    preferredGone = preferredGone || (t.preferred && goes(t));
  }
  // Must advance once for each whole entry, kept or dropped. If it slipped, the decisions would
  // fall on the wrong entries.
  std::size_t next = 0;  // into info.timings, which runs in the blocks' order
  for (const DisplayIdDataBlock& db : info.dataBlocks) {
    const std::uint8_t* p = b + db.offset;
    const int type = TimingType(db.tag), size = DisplayIdTimingEntrySize(db.tag, db.revision);
    // Blocks without timings are copied whole, header included. This test also guards the loop
    // below, where a size of 0 would never end.
    if (!type) {
      blocks.insert(blocks.end(), p, p + 3 + db.length);
      continue;
    }
    // The byte that carries an entry's preferred mark, where it has one.
    const int markAt = type == 1 || type == 2 || type == 7 ? 3 : type == 3 || type == 5 ? 0 : -1;
    std::vector<std::uint8_t> kept;
    int q = 3;
    // q counts from the block's tag, so the payload starts at 3. With 3-byte entries and a length
    // of 7, the entries lie at 3 and 6 and the loop stops at 9, leaving one byte over.
    for (; q + size <= 3 + db.length; q += size) {
      if (goes(info.timings[next++])) {
        ++removed;
        continue;
      }
      const std::size_t at = kept.size();
      kept.insert(kept.end(), p + q, p + q + size);
      // The first kept entry that has room for the mark takes it over, and only when a preferred
      // entry was dropped and none is left. Setting preferredLeft stops a second one from being
      // marked.
      if (preferredGone && !preferredLeft && markAt >= 0) {
        kept[at + static_cast<std::size_t>(markAt)] |= 0x80;
        preferredLeft = true;
      }
    }
    kept.insert(kept.end(), p + q, p + 3 + db.length);  // a partial entry stays as it was
    // A leftover partial entry makes kept non-empty, so such a block survives without whole
    // entries. A block that was empty from the start is kept too.
    if (kept.empty() && db.length > 0) {
      if (!fallback || size != kDisplayIdTimingSize) continue;
      kept = EncodeTimingDescriptor(*fallback, type);
      // The encoded fallback already carries the preferred mark, so later entries are not
      // promoted.
      preferredLeft = true;
    }
    // Tag and revision are carried over and the length is the new one. A block never grows: the
    // fallback takes the place of at least one entry of the same size.
    blocks.insert(blocks.end(), {p[0], p[1], static_cast<std::uint8_t>(kept.size())});
    blocks.insert(blocks.end(), kept.begin(), kept.end());
  }
  if (!removed) return 0;
  // The section shrinks to its data blocks; its checksum follows them and
  // zeros pad the block.
  const int length = static_cast<int>(blocks.size());
  // Clears bytes 5 to 126, which also wipes the old section checksum. The pointers taken into b
  // are no longer used by now.
  std::fill(b + kFirstDataBlock, b + 127, 0);
  std::copy(blocks.begin(), blocks.end(), b + kFirstDataBlock);
  // Byte 2 counts the data blocks alone, without the header bytes or the section checksum. It is
  // written before the sum below, which includes it.
  b[kSectionStart + 1] = static_cast<std::uint8_t>(length);
  const int end = kFirstDataBlock + length;
  std::uint8_t sum = 0;
  for (int i = kSectionStart; i < end; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  // Makes the section and its checksum add up to 0 modulo 256: a sum of 0x5A is stored as 0xA6.
  // The section thus adds nothing to the sum of the whole block, whose checksum in byte 127 is not
  // written here.
  b[end] = static_cast<std::uint8_t>(-sum);
  return removed;
}

}  // namespace edid

#include "cta/Cea.h"
#include "displayid/private/Blocks.h"
#include "model/private/Text.h"
#include "report/Fields.h"

namespace edid {

namespace {

// Offsets are bytes from the start of the extension block, not of the section. Fields may overlap
// or share a byte.
void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

// Gives pairs such as "0a ff". Empty input gives an empty string, which callers test for or word
// as "none".
std::string HexBytes(const Bytes& bytes) {
  std::string hex;
  for (std::uint8_t c : bytes) hex += Format("%s%02x", hex.empty() ? "" : " ", c);
  return hex;
}

// A detailed timing with its porches; a code or formula as the code, the
// mode and what the entry notes of it.
std::string DisplayIdTimingText(const DisplayIdTiming& d) {
  const Timing& t = d.timing;
  if (d.Detailed())
    return Format("%dx%d%s @ %.3f Hz, %.3f MHz, H %d %d %d %s, V %d %d %d %s%s", t.hActive, t.FrameHeight(),
                  t.interlaced ? "i" : "", t.RefreshHz(), t.pixelClockKHz / 1000.0, t.hFront, t.hSync,
                  t.hBack, t.hSyncPositive ? "+" : "-", t.vFront, t.vSync, t.vBack,
                  t.vSyncPositive ? "+" : "-", d.preferred ? ", preferred" : "");
  std::string text = d.code + ": ";
  // ByFormula fills in the size even when it computes nothing, so a named size reads "not
  // computed". A code found in no table has no size and reads "unknown".
  if (d.known)
    text += Format("%dx%d%s @ %.3f Hz, %.3f MHz", t.hActive, t.FrameHeight(), t.interlaced ? "i" : "",
                   t.RefreshHz(), t.pixelClockKHz / 1000.0);
  else if (t.hActive)
    text += Format("%dx%d%s, not computed", t.hActive, t.vActive, t.interlaced ? "i" : "");
  else
    text += "unknown";
  std::string notes;
  for (const std::string& n : d.notes) notes += (notes.empty() ? "" : ", ") + n;
  return notes.empty() ? text : text + " (" + notes + ")";
}

// Display device data, worded as edid-decode words it.
void AddDeviceFields(const DisplayIdDeviceData& d, int at, DecodedSection& section) {
  // The high four bits pick the group and, in the first three groups, the low bits pick the kind.
  const int t = d.technology;
  static const char* const kLc[] = {"Passive matrix TN",
                                    "Passive matrix cholesteric LC",
                                    "Passive matrix ferroelectric LC",
                                    "Other passive matrix LC type",
                                    "Active-matrix TN",
                                    "Active-matrix IPS (all types)",
                                    "Active-matrix VA (all types)",
                                    "Active-matrix OCB",
                                    "Active-matrix ferroelectric"};
  // Indexed by the high four bits of the technology code, so 0x40 gives "Inorganic LED". The first
  // three are null because the single codes of those groups are matched earlier; an unmatched one
  // such as 0x19 stays "Reserved".
  static const char* const kGroups[] = {nullptr,
                                        nullptr,
                                        nullptr,
                                        "Electroluminescent, except OEL/OLED",
                                        "Inorganic LED",
                                        "Organic LED/OEL",
                                        "FED or sim. \"cold-cathode,\" phosphor-based types",
                                        "Electrophoretic",
                                        "Electrochromic",
                                        "Electromechanical",
                                        "Electrowetting"};
  std::string technology = "Reserved";
  if (t <= 2)
    technology = t == 0 ? "Monochrome CRT" : t == 1 ? "Standard tricolor CRT" : "Other/undefined CRT";
  else if (t >= 0x10 && t <= 0x18)
    technology = kLc[t - 0x10];
  else if (t == 0x1F)
    technology = "Other LC type";
  else if (t == 0x20 || t == 0x21)
    technology = t == 0x20 ? "DC plasma" : "AC plasma";
  else if ((t >> 4) < 11 && kGroups[t >> 4])
    technology = kGroups[t >> 4];
  else if ((t >> 4) == 15)
    technology = "Other type not defined here";
  static const char* const kModes[] = {"Direct-view reflective, ambient light",
                                       "Direct-view reflective, ambient light, also has light source",
                                       "Direct-view reflective, uses light source",
                                       "Direct-view transmissive, ambient light",
                                       "Direct-view transmissive, ambient light, also has light source",
                                       "Direct-view transmissive, uses light source",
                                       "Direct-view emissive",
                                       "Direct-view transflective, backlight off by default",
                                       "Direct-view transflective, backlight on by default",
                                       "Transparent display, ambient light",
                                       "Transparent emissive display",
                                       "Projection device using reflective light modulator",
                                       "Projection device using transmissive light modulator",
                                       "Projection device using emissive image transducer"};
  static const char* const kOrientations[] = {"Landscape", "Portrait", "Not Fixed", "Undefined"};
  // The last as edid-decode spells it, so the two reports compare.
  static const char* const kRotations[] = {"None", "Can rotate 90 degrees clockwise",
                                           "Can rotate 90 degrees counterclockwise",
                                           "Can rotate 90 degrees in either direction)"};
  static const char* const kZeroPixels[] = {"Upper Left", "Upper Right", "Lower Left", "Lower Right"};
  static const char* const kScans[] = {
      "Not defined", "Fast Scan is on the Major (Long) Axis and Slow Scan is on the Minor Axis",
      "Fast Scan is on the Minor (Short) Axis and Slow Scan is on the Major Axis", "Reserved"};
  static const char* const kSubpixels[] = {"Not defined",
                                           "RGB vertical stripes",
                                           "RGB horizontal stripes",
                                           "Vertical stripes using primary order",
                                           "Horizontal stripes using primary order",
                                           "Quad sub-pixels, red at top left",
                                           "Quad sub-pixels, red at bottom left",
                                           "Delta (triad) RGB sub-pixels",
                                           "Mosaic",
                                           "Quad sub-pixels, RGB + 1 additional color",
                                           "Five sub-pixels, RGB + 2 additional colors",
                                           "Six sub-pixels, RGB + 3 additional colors",
                                           "Clairvoyante, Inc. PenTile Matrix (tm) layout"};
  // Here and below, at is the first payload byte, after the three header bytes.
  Add(section, "Display Device Technology", technology, at, 1);
  Add(section, "Display operating mode", d.operatingMode < 14 ? kModes[d.operatingMode] : "Reserved", at + 1,
      1);
  // A count of 0 stands for one not given.
  Add(section, "Display native pixel format",
      Format("%dx%d", d.hPixels ? d.hPixels + 1 : 0, d.vPixels ? d.vPixels + 1 : 0), at + 2, 4);
  // Stored as hundredths above 1.00, so 78 reads as 1.78. The ratio cannot go below 1.
  Add(section, "Aspect Ratio", Format("%.2f", (d.aspect + 100) / 100.0), at + 6, 1);
  // This and the next three fields each take a two-bit value from the same byte. The masks keep
  // the index inside the four-entry tables.
  Add(section, "Default Orientation", kOrientations[d.orientation & 3], at + 7, 1);
  Add(section, "Rotation Capability", kRotations[d.rotation & 3], at + 7, 1);
  Add(section, "Zero Pixel Location", kZeroPixels[d.zeroPixel & 3], at + 7, 1);
  Add(section, "Scan Direction", kScans[d.scanDirection & 3], at + 7, 1);
  Add(section, "Sub-pixel layout/configuration/shape", d.subpixel < 13 ? kSubpixels[d.subpixel] : "Reserved",
      at + 8, 1);
  // Pitches are stored in hundredths of a millimetre, so 27 reads as 0.27 mm.
  Add(section, "Horizontal and vertical dot/pixel pitch",
      Format("%.2fx%.2f mm", d.hPitch / 100.0, d.vPitch / 100.0), at + 9, 2);
  Add(section, "Color bit depth", std::to_string(d.colorDepth), at + 11, 1);
  Add(section,
      d.whiteToBlack ? "Response time for white-to-black transition"
                     : "Response time for black-to-white transition",
      Format("%d ms", d.responseMs), at + 12, 1);
  if (!d.rest.empty())
    Add(section, "Bytes past the fields", HexBytes(d.rest), at + 13, static_cast<int>(d.rest.size()));
}

// The tiled display, display parameters (1.x) and product identification
// blocks as fields; false
// for any other block, which then shows as its bytes.
bool AddDisplayIdPartFields(const DisplayIdInfo& info, std::size_t k, DecodedSection& section) {
  const DisplayIdDataBlock& db = info.dataBlocks[k];
  const DisplayIdDataBlockValue& value = info.model.dataBlocks[k];
  const int at = db.offset + 3;
  if (const std::optional<TiledDisplay> t = DecodeTiledDisplay(info); t && t->offset == db.offset) {
    Add(section, "Tiled display",
        t->singleEnclosure ? "a single physical display enclosure" : "separate physical display enclosures",
        at, 1);
    // The byte range overlaps that of the tile location on the next line, so the two fields cannot
    // be read as separate pieces of the payload.
    Add(section, "Tiles", Format("%d horizontal, %d vertical", t->hTiles, t->vTiles), at + 1, 3);
    Add(section, "Tile location", Format("%d, %d", t->hLocation, t->vLocation), at + 2, 2);
    Add(section, "Tile resolution", Format("%dx%d", t->tileWidth, t->tileHeight), at + 4, 4);
    Add(section, "Tiled Display Manufacturer/Vendor ID", t->vendor, at + 13, 3);
    Add(section, "Tiled Display Product ID Code", std::to_string(t->productCode), at + 16, 2);
    Add(section, "Tiled Display Serial Number", std::to_string(t->serialNumber), at + 18, 4);
    return true;
  }
  // The held type alone does not decide; the tag must also be 0x01. Blocks with other tags go on
  // to the tests below.
  if (const auto* p = std::get_if<DisplayIdParametersData>(&value.value); p && db.tag == 0x01) {
    // DisplayID 1.x display parameters: sizes in 0.1 mm, gamma and aspect
    // as (value + 100) / 100, bit depths stored less one.
    Add(section, "Image size", Format("%.1f mm x %.1f mm", p->hSize / 10.0, p->vSize / 10.0), at, 4);
    Add(section, "Display native pixel format", Format("%dx%d", p->hPixels, p->vPixels), at + 4, 4);
    static const char* const kFeatures[] = {"De-interlacing",
                                            "Support ACP, ISRC1 or ISRC2packets",
                                            "Fixed pixel format",
                                            "Fixed timing",
                                            "Power management (DPM)",
                                            "Audio input override",
                                            "Separate audio inputs provided",
                                            "Audio support on video interface"};
    for (int bit = 0; bit < 8; ++bit)
      if (p->features & (1 << bit)) Add(section, "Feature support flag", kFeatures[bit], at + 8, 1);
    // 0xFF means no gamma is given and the field is left out. Otherwise 120 reads as 2.20.
    if (p->gamma != 0xFF) Add(section, "Gamma", Format("%.2f", (p->gamma + 100) / 100.0), at + 9, 1);
    Add(section, "Aspect ratio", Format("%.2f", (p->aspect + 100) / 100.0), at + 10, 1);
    // Both depths come from the one byte at offset 11, each stored less one, so 7 reads as 8 bits.
    Add(section, "Dynamic bpc native", std::to_string(p->bpcNative + 1), at + 11, 1);
    Add(section, "Dynamic bpc overall", std::to_string(p->bpcOverall + 1), at + 11, 1);
    return true;
  }
  if (const std::optional<DisplayIdRangeLimits> r = DecodeDisplayIdRangeLimits(info);
      r && r->offset == db.offset) {
    if (r->dynamic) {
      Add(section, "Minimum Pixel Clock", Format("%u kHz", r->minPixelClockKHz), at, 3);
      Add(section, "Maximum Pixel Clock", Format("%u kHz", r->maxPixelClockKHz), at + 3, 3);
      Add(section, "Minimum Vertical Refresh Rate", Format("%d Hz", r->minVHz), at + 6, 1);
      // The range takes in the byte at offset 8, which the seamless flag on the next line also
      // points to.
      Add(section, "Maximum Vertical Refresh Rate", Format("%d Hz", r->maxVHz), at + 7, 2);
      Add(section, "Seamless Dynamic Video Timing Support", r->seamless ? "Yes" : "No", at + 8, 1);
      return true;
    }
    Add(section, "Pixel Clock",
        Format("%.3f-%.3f MHz", r->minPixelClockKHz / 1000.0, r->maxPixelClockKHz / 1000.0), at, 6);
    Add(section, "Horizontal Frequency", Format("%d-%d kHz", r->minHKHz, r->maxHKHz), at + 6, 2);
    Add(section, "Minimum Horizontal Blanking", Format("%d pixels", r->minHBlank), at + 8, 2);
    Add(section, "Vertical Refresh", Format("%d-%d Hz", r->minVHz, r->maxVHz), at + 10, 2);
    Add(section, "Minimum Vertical Blanking", Format("%d lines", r->minVBlank), at + 12, 2);
    const std::pair<bool, const char*> flags[] = {
        {r->interlaced, "Supports Interlaced"},
        {r->cvt, "Supports CVT"},
        {r->cvtRb, "Supports CVT Reduced Blanking"},
        {r->discreteFrequency, "Discrete frequency display device"}};
    for (const auto& [on, text] : flags)
      if (on) Add(section, "Timing support", text, at + 14, 1);
    return true;
  }
  if (const std::optional<DisplayIdInterfaceFeatures> f = DecodeDisplayIdInterfaceFeatures(info);
      f && f->offset == db.offset) {
    const auto list = [](const auto& items) {
      std::string text;
      for (const auto& item : items) {
        std::string one;
        // Has to be decided at compile time, because the list holds numbers for some fields and
        // text for others, and std::to_string does not accept a string.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, int>)
          one = std::to_string(item);
        else
          one = item;
        text += (text.empty() ? "" : ", ") + one;
      }
      return text.empty() ? std::string("none") : text;
    };
    Add(section, "Supported bpc for RGB encoding", list(f->rgbBpc), at, 1);
    Add(section, "Supported bpc for YCbCr 4:4:4 encoding", list(f->ycbcr444Bpc), at + 1, 1);
    Add(section, "Supported bpc for YCbCr 4:2:2 encoding", list(f->ycbcr422Bpc), at + 2, 1);
    Add(section, "Supported bpc for YCbCr 4:2:0 encoding", list(f->ycbcr420Bpc), at + 3, 1);
    if (f->ycbcr420MinPixelRateMHz > 0)
      Add(section, "Minimum pixel rate at which YCbCr 4:2:0 encoding is supported",
          Format("%.3f MHz", f->ycbcr420MinPixelRateMHz), at + 4, 1);
    Add(section, "Supported audio capability and features (kHz)", list(f->audioKHz), at + 5, 1);
    // The list starts at payload byte 6 and runs to byte 9 plus the additional count, cut off at
    // the payload's end. Two additional entries in an 11-byte payload give 11 - 6 = 5 bytes.
    Add(section, "Supported color space and EOTF combinations", list(f->colorSpaceEotfs), at + 6,
        std::min(db.length, 9 + std::get<DisplayIdFeaturesData>(value.value).additionalCount) - 6);
    return true;
  }
  if (const std::optional<VesaVendorBlock> v = DecodeVesaVendorBlock(info); v && v->offset == db.offset) {
    Add(section, "OUI", "3A-02-92 (VESA)", at, 3);
    Add(section, "Data Structure Type", v->dataStructureType, at + 3, 1);
    Add(section, "Default Colorspace and EOTF Handling", v->colorspaceEotf, at + 3, 1);
    Add(section, "Number of Pixels in Hor Pix Cnt Overlapping an Adjacent Panel",
        std::to_string(v->pixelOverlap), at + 4, 1);
    Add(section, "Multi-SST Operation", v->multiSst, at + 4, 1);
    if (v->dscPassThroughBpp)
      Add(section, "Pass through timing's target DSC bits per pixel", Format("%.4f", *v->dscPassThroughBpp),
          at + 5, 2);
    return true;
  }
  // The decoder returns the ranges of all such blocks, so those outside this payload are skipped
  // and numbering starts again at 1 in each block. With none found the result is false and the
  // block shows as hex.
  if (db.tag == 0x2B) {
    int n = 0;
    for (const AdaptiveSyncRange& r : DecodeAdaptiveSync(info)) {
      if (r.offset < at || r.offset >= at + db.length) continue;
      Add(section, Format("Descriptor #%d", ++n),
          Format("%s, %s%s, max duration increase %.2f ms, max duration decrease %.2f ms, %d-%d Hz",
                 r.nativeRange ? "Native Panel Range" : "Non-Native Panel Range", r.vTotal.c_str(),
                 r.seamlessTransition ? ", Supports Seamless Transition" : "", r.maxDurationIncreaseMs,
                 r.maxDurationDecreaseMs, r.minRefreshHz, r.maxRefreshHz),
          r.offset, 6);
    }
    return n > 0;
  }
  if (const auto* d = std::get_if<DisplayIdDeviceData>(&value.value)) {
    AddDeviceFields(*d, at, section);
    return true;
  }
  if (const auto* m = std::get_if<DisplayIdCodeMapData>(&value.value)) {
    // Each set bit as the type IV (DMT) or VIII (VIC) entry of its code.
    for (int code : m->codes) {
      // DecodeEntry is reused by making up a one-code entry. Tag 0x07 is read as type IV; others
      // are read as type VIII with revision 0x40, which selects VICs.
      DisplayIdTimingCode entry;
      entry.code = code;
      const DisplayIdTiming t = DecodeEntry(entry, db.tag == 0x07 ? 4 : 8, db.tag == 0x07 ? 0 : 0x40);
      // Codes count from 1, eight to a byte, so codes 1 to 8 point to the first byte and code 9 to
      // the second.
      Add(section, "Supported timing", DisplayIdTimingText(t), at + (code - 1) / 8, 1);
    }
    if (m->codes.empty()) Add(section, "Supported timings", "none", at, CodeMapBytes(db.tag));
    if (!m->rest.empty())
      Add(section, "Bytes past the bitmap", HexBytes(m->rest), at + CodeMapBytes(db.tag),
          static_cast<int>(m->rest.size()));
    return true;
  }
  if (const auto* s = std::get_if<DisplayIdStringData>(&value.value)) {
    // The text runs to its first unprintable byte; what follows shows as bytes.
    const auto end = std::find_if(s->text.begin(), s->text.end(), [](char ch) {
      // The cast gives bytes from 0x80 up the values 128 to 255 whether or not char is signed.
      // Control characters end the text too, a line feed included.
      const auto c = static_cast<unsigned char>(ch);
      return c < 0x20 || c >= 0x7F;
    });
    // For "Abc" followed by a line feed and two spaces this is 3: the text field covers three
    // bytes and "0a 20 20" is listed from the fourth.
    const int shown = static_cast<int>(end - s->text.begin());
    Add(section, "Text", "'" + std::string(s->text.begin(), end) + "'", at, shown);
    if (end != s->text.end())
      Add(section, "Bytes past the text", HexBytes(Bytes(end, s->text.end())), at + shown,
          static_cast<int>(s->text.end() - end));
    return true;
  }
  if (const std::optional<DisplayIdProduct> p = DecodeDisplayIdProduct(info); p && p->offset == db.offset) {
    Add(section, db.tag == 0x20 ? "Vendor OUI" : "Vendor ID", p->oui, at, 3);
    Add(section, "Product Code", std::to_string(p->productCode), at + 3, 2);
    // A serial number of 0 is treated as not given and gets no field.
    if (p->serialNumber) Add(section, "Serial Number", std::to_string(p->serialNumber), at + 5, 4);
    Add(section, "Made in", Format("week %d of %d", p->week, p->year), at + 9, 2);
    // The name starts at payload byte 12; the byte before it, after the two date bytes, gets no
    // field of its own.
    if (!p->name.empty()) Add(section, "Product ID", p->name, at + 12, static_cast<int>(p->name.size()));
    return true;
  }
  return false;
}

}  // namespace

namespace {

// The block's own checksum, read from the bytes the model gives.
std::string ChecksumVerdictOf(const DisplayIdBlock& model) {
  std::uint8_t bytes[128] = {};
  // Encoding the model again gives the verdict a full block to sum, so the report needs no raw
  // bytes. The buffer starts zeroed.
  EncodeDisplayIdBlock({model}, bytes);
  return ChecksumVerdict(bytes);
}

}  // namespace

// The caller sets out.index beforehand, since the title uses it. Sections are appended in byte
// order, except that carried CTA-861 sections follow the block that holds them.
void DecodeDisplayIdFields(const DisplayIdBlock& model, DecodedBlock& out) {
  const DisplayIdInfo info = DecodeDisplayId(model);
  out.kind = BlockKind::DisplayId;
  // The version byte holds major and minor in four bits each, so 0x12 reads as 1.2.
  out.title = Format("Block %zu: DisplayID %d.%d", out.index, info.version >> 4, info.version & 15);
  DecodedSection header{"Header", 0, 5, {}};
  Add(header, "Version", Format("%d.%d", info.version >> 4, info.version & 15), 1, 1);
  Add(header, "Section length", std::to_string(info.sectionLength), 2, 1);
  Add(header, info.version >= 0x20 ? "Display Product Primary Use Case" : "Display Product Type",
      DisplayIdProductTypeName(info.version, info.productType), 3, 1);
  out.sections.push_back(std::move(header));
  // Runs on across the data blocks, so timing numbers are unique within the extension block.
  int timing = 0;
  for (std::size_t k = 0; k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlock& db = info.dataBlocks[k];
    const Bytes payload = DisplayIdPayload(model.dataBlocks[k]);
    DecodedSection section{
        Format("%s (0x%02x)", DisplayIdBlockName(db.tag).c_str(), db.tag), db.offset, 3 + db.length, {}};
    // Tells whether the block has been worded in some way. The CTA-861 and timing steps below can
    // still set it, and the hex dump is added when none of them did.
    bool listed = AddDisplayIdPartFields(info, k, section);
    // CTA-861 data blocks follow as sections of their own, read as a CEA-861
    // block's are.
    std::vector<DecodedSection> carried;
    if (db.tag == 0x81) {
      // The payload's position in the block goes along as well, since the payload pointer alone
      // does not tell where its bytes lie.
      AddCarriedCeaSections(payload.data(), db.length, db.offset + 3, carried);
      for (DecodedSection& c : carried) c.title = "CTA-861: " + c.title;
      Add(section, "Data blocks", std::to_string(carried.size()), db.offset + 3, db.length);
      listed = true;
    }
    for (const DisplayIdTiming& t : info.timings) {
      // Picks out the timings whose first byte lies in this data block.
      if (t.offset < db.offset || t.offset >= db.offset + 3 + db.length) continue;
      listed = true;
      Add(section, Format("DisplayID timing %d", ++timing), DisplayIdTimingText(t), t.offset, t.length);
    }
    if (!listed) {
      const std::string hex = HexBytes(payload);
      Add(section, "Data", hex.empty() ? "none" : hex, db.offset + 3, db.length);
    }
    // The block's own section goes in ahead of the ones it carries, which is why those are held
    // back until now.
    out.sections.push_back(std::move(section));
    for (DecodedSection& c : carried) out.sections.push_back(std::move(c));
  }
  // Comes in addition to the data blocks that could be read. It covers bytes 5 to 126, between the
  // header and the block's checksum.
  if (!info.readable) {
    DecodedSection rest{"Not laid out", 5, 122, {}};
    Add(rest, "Data", "the section or a data block runs past the block", 5, 122);
    out.sections.push_back(std::move(rest));
  }
  DecodedSection tail{"Checksum", 127, 1, {}};
  // A negative position means there is no section checksum to show, and the field is left out.
  if (const int at = DisplayIdSectionChecksumAt(info); at >= 0)
    Add(tail, "Section checksum",
        Hex2(model.sectionChecksum) + (DisplayIdSectionChecksumOk(info) ? " ok" : " wrong"), at, 1);
  Add(tail, "Checksum", ChecksumVerdictOf(model), 127, 1);
  out.sections.push_back(std::move(tail));
}

// The fixed bytes are answered first, so the model is decoded only for bytes 5 to 126. Each such
// call decodes it again.
std::string DisplayIdFieldName(const DisplayIdBlock& model, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  if (i < 5) return "DisplayID header";
  const DisplayIdInfo info = DecodeDisplayId(model);
  for (std::size_t k = 0; k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlock& db = info.dataBlocks[k];
    // The range covers the block's three header bytes as well as its payload, and the number given
    // counts from 1.
    if (i >= db.offset && i < db.offset + 3 + db.length)
      return "DisplayID data block " + std::to_string(k + 1);
  }
  // With one data block of 20 payload bytes and a section length of 23, bytes 5 to 27 are block 1,
  // byte 28 is the section checksum and the rest up to 126 is padding. Section bytes that belong
  // to no data block are called padding too.
  return i == 5 + info.sectionLength ? "DisplayID section checksum" : "padding";
}

}  // namespace edid
