/*
 * Turns a parsed base block into values, display text and findings. DecodeBase gathers a BaseInfo
 * from the block's fields and its four 18-byte descriptors; DecodeBaseFields and CheckBase both
 * start from that BaseInfo and go back to the block for what it leaves out. The overloads taking
 * raw bytes parse them into a BaseBlock first, so both routes share one decoder. Standard timing
 * codes likewise go through one decoder, whether they stand in the block itself or in a
 * descriptor.
 */
#include "base/Base.h"

#include <algorithm>
#include <cmath>

#include "model/Blocks.h"
#include "model/private/Text.h"
#include "timings/Timings.h"

namespace edid {

namespace {

// The 13 bytes after byte 5 of a display descriptor, as the encoder writes
// them: a short payload reads as zeros.
using Payload = std::array<std::uint8_t, 13>;
Payload PayloadOf(const DisplayDescriptor& d) {
  // Longer payloads are cut, so p[0] to p[12] can be read whatever the descriptor holds.
  Payload p{};
  std::copy_n(d.payload.begin(), std::min(d.payload.size(), p.size()), p.begin());
  return p;
}

// Descriptor text: up to 13 characters, ended by a line feed, padded with
// spaces.
std::string DescriptorText(const DisplayDescriptor& d, bool bRaw = false) {
  // With bRaw the bytes are kept as they are; otherwise whatever is outside printable ASCII
  // becomes a dot. Both forms stop at the first line feed and lose trailing spaces.
  std::string text;
  for (std::uint8_t byte : PayloadOf(d)) {
    if (byte == 0x0A) break;
    const char c = static_cast<char>(byte);
    text += (bRaw || (c >= 0x20 && c < 0x7F)) ? c : '.';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// All 18 bytes zero: a slot left empty rather than filled with the dummy
// descriptor.
bool IsEmpty(const DisplayDescriptor& d) {
  const Payload p = PayloadOf(d);
  // The payload is tested in its padded form, so a missing or short one made of zeros counts as
  // empty too.
  return !d.zero && !d.tag && !d.byte4 && std::all_of(p.begin(), p.end(), [](std::uint8_t c) { return !c; });
}

// Bytes 0 and 1 not zero, yet too slow a clock for a timing.
bool IsInvalid(const DisplayDescriptor& d) { return (d.zero & 0xFFFF) != 0; }

// The names DecodeBase stores as a slot's kind, next to its own "detailedTiming", "empty" and
// "invalid".
const char* DisplayDescriptorKind(int tag) {
  switch (tag) {
    case 0xFF:
      return "serialText";
    case 0xFE:
      return "text";
    case 0xFD:
      return "rangeLimits";
    case 0xFC:
      return "productName";
    case 0xFB:
      return "colourPoint";
    case 0xFA:
      return "standardTimings";
    case 0xF9:
      return "colourManagement";
    case 0xF8:
      return "cvtCodes";
    case 0xF7:
      return "establishedTimingsIII";
    case 0x10:
      return "dummy";
    default:
      // Tags 0x00 to 0x0F are the manufacturer's own; what remains, such as 0x11, is reserved.
      return tag < 0x10 ? "manufacturer" : "reserved";
  }
}

const char* DisplayDescriptorTitle(int tag) {
  switch (tag) {
    case 0xFF:
      return "Serial number text";
    case 0xFE:
      return "ASCII text";
    case 0xFD:
      return "Range limits";
    case 0xFC:
      return "Product name";
    case 0xFB:
      return "Colour point";
    case 0xFA:
      return "Standard timing identifiers";
    case 0xF9:
      return "Colour management data";
    case 0xF8:
      return "CVT 3-byte codes";
    case 0xF7:
      return "Established timings III";
    case 0x10:
      return "Dummy";
    default:
      return tag < 0x10 ? "Manufacturer-specific" : "Reserved";
  }
}

}  // namespace

Timing TimingOf(const DetailedTimingDescriptor& d) {
  Timing t;
  // The descriptor counts the clock in steps of 10 kHz: 14850 becomes 148500 kHz.
  t.pixelClockKHz = static_cast<std::uint32_t>(d.clock) * 10u;
  t.hActive = d.hActive;
  t.vActive = d.vActive;
  t.hFront = d.hFront;
  t.hSync = d.hSync;
  t.vFront = d.vFront;
  t.vSync = d.vSync;
  t.hImageMm = d.widthMm;
  t.vImageMm = d.heightMm;
  t.hBorder = d.hBorder;
  t.vBorder = d.vBorder;
  // The back porch is not stored; it is what the blanking leaves after the front porch, the sync
  // and a border on either side. A blanking of 280 with front 88, sync 44 and no border leaves
  // 148.
  t.hBack = d.hBlank - t.hFront - t.hSync - 2 * t.hBorder;
  t.vBack = d.vBlank - t.vFront - t.vSync - 2 * t.vBorder;
  t.interlaced = d.interlaced != 0;
  // Polarities are only defined for digital sync; other kinds read as
  // negative, and composite sync has only its H one.
  t.vSyncPositive = d.sync == 3 && d.bit2;
  t.hSyncPositive = d.sync >= 2 && d.bit1;
  return t;
}

// Packs the fields back into the layout of the descriptor's last byte: interlace in bit 7, stereo
// in bits 6, 5 and 0, the sync kind in bits 4 and 3, then the two polarity bits. Sync 3 with both
// polarity bits set gives 0x1E. DescribeTimingSlot takes the sync kind out of it again.
std::uint8_t FlagsOf(const DetailedTimingDescriptor& d) {
  return static_cast<std::uint8_t>((d.interlaced & 1) << 7 | ((d.stereo >> 1) & 3) << 5 | (d.sync & 3) << 3 |
                                   (d.bit2 & 1) << 2 | (d.bit1 & 1) << 1 | (d.stereo & 1));
}

DetailedTiming DecodeTiming(const DetailedTimingDescriptor& d) {
  const Timing timing = TimingOf(d);
  DetailedTiming t;
  t.hActive = timing.hActive;
  t.vActive = timing.FrameHeight();
  t.interlaced = timing.interlaced;
  t.pixelClockMHz = timing.pixelClockKHz / 1000.0;
  t.refreshHz = timing.RefreshHz();
  return t;
}

BaseInfo DecodeBase(const EdidModel& model) {
  // A model without a base block gives a default BaseInfo, not an error.
  const BaseBlock* base = BaseOf(model);
  return base ? DecodeBase(*base) : BaseInfo{};
}

BaseInfo DecodeBase(const BaseBlock& b) {
  BaseInfo info;
  // Bit 15 of the ID is reserved; the letters are the five-bit codes below it.
  info.manufacturer = b.manufacturer;
  info.productCode = static_cast<unsigned>(b.productCode);
  info.serialNumber = b.serialNumber;
  info.week = b.week;
  info.year = 1990 + b.year;
  info.version = b.version;
  info.revision = b.revision;
  info.digital = b.digital != 0;
  info.srgbDefault = b.features[4] != 0;
  info.continuousFrequency = b.features[6] != 0;
  info.extensionCount = b.extensionCount;
  // With one side zero the bytes give no size in centimetres, so it stays unset; SizeText tells
  // what they mean.
  if (b.screenWidth && b.screenHeight) info.screenSizeCm = std::make_pair(b.screenWidth, b.screenHeight);
  // Stored as gamma times 100, less 100: 120 is 2.20. 0xFF says the value is given elsewhere, so
  // gamma stays unset.
  if (b.gamma != 0xFF) info.gamma = (b.gamma + 100) / 100.0;
  // Each coordinate is a ten-bit fraction: 640 is 0.625.
  const auto chroma = [&b](int i) { return b.chromaticity[i] / 1024.0; };
  info.chromaticity = {chroma(0), chroma(1), chroma(2), chroma(3),
                       chroma(4), chroma(5), chroma(6), chroma(7)};
  // Byte 35 is the mask's highest.
  for (const EstablishedMode& e : EstablishedTimings())
    if ((b.established >> (8 * (37 - e.byte) + e.bit)) & 1) info.established.push_back(e);
  // Byte 37 is the mask's lowest, and its bits 6 to 0 are left to the manufacturer, so they are
  // kept as a number and not looked up as modes.
  info.manufacturerTimings = b.established & 0x7F;
  // Unused codes add nothing, so a timing's place in the list does not tell which code it came
  // from; the offset does.
  for (int k = 0; k < 8; ++k)
    if (auto st = DecodeStandardTiming(b.standardTimings[k], info.version, info.revision)) {
      st->offset = 38 + 2 * k;
      info.standardTimings.push_back(*st);
    }
  for (int k = 0; k < 4; ++k) {
    const int at = 54 + 18 * k;
    // The tag of -1 marks a detailed timing, which DecodeBaseFields tests for; a display
    // descriptor replaces it below.
    DescriptorSlot slot{k + 1, at, -1, "detailedTiming"};
    if (const auto* dtd = std::get_if<DetailedTimingDescriptor>(&b.descriptors[k].value)) {
      // Descriptor 1 gives the preferred timing whether or not the feature flag is set; CheckBase
      // compares the two.
      if (k == 0) info.preferred = DecodeTiming(*dtd);
      info.detailedTimings.push_back({k + 1, at, TimingOf(*dtd), FlagsOf(*dtd), info.digital});
      info.descriptors.push_back(slot);
      continue;
    }
    const auto& d = std::get<DisplayDescriptor>(b.descriptors[k].value);
    slot.tag = d.tag;
    // Emptiness must be tested before the tag is looked up: an all-zero slot has tag 0 and would
    // otherwise be called "manufacturer".
    slot.kind = IsEmpty(d) ? "empty" : IsInvalid(d) ? "invalid" : DisplayDescriptorKind(d.tag);
    info.descriptors.push_back(slot);
    // The slot stays listed, but its bytes are not read as text, limits or codes.
    if (slot.kind == "invalid") continue;
    const Payload p = PayloadOf(d);
    // The first name that is not blank wins, and later ones are ignored. The raw form keeps the
    // bytes that the printable one shows as dots.
    if (d.tag == 0xFC && info.monitorName.empty()) {
      info.monitorName = DescriptorText(d);
      info.monitorNameBytes = DescriptorText(d, true);
    }
    if (d.tag == 0xFF && info.serialText.empty()) {
      info.serialText = DescriptorText(d);
      info.serialTextBytes = DescriptorText(d, true);
    }
    if (d.tag == 0xFD && !info.rangeLimits) {
      info.rangeLimits = DecodeRangeLimits(d, info.revision);
      info.rangeLimits->offset = at;
    }
    // The table's byte numbers count from the start of the descriptor, so the payload index is 5
    // less. Each entry is copied because its byte is then moved to an offset in the block: byte 6
    // of descriptor 2 becomes 78.
    if (d.tag == 0xF7)
      for (EstablishedMode e : EstablishedTimingsIII())
        if (p[e.byte - 5] & (1 << e.bit)) {
          e.byte += at;
          info.establishedIII.push_back(e);
        }
    // Six two-byte codes from descriptor byte 5 on, kept in a list apart from the block's own
    // eight.
    if (d.tag == 0xFA)
      for (int k = 0; k < 6; ++k)
        if (auto st = DecodeStandardTiming(p.data() + 2 * k, info.version, info.revision)) {
          st->offset = at + 5 + 2 * k;
          info.standardTimingIds.push_back(*st);
        }
    // The codes start at payload byte 1, which is descriptor byte 6.
    if (d.tag == 0xF8)
      for (int k = 0; k < 4; ++k)
        for (const StandardTiming& m : DecodeCvtCode(p.data() + 1 + 3 * k, at + 6 + 3 * k))
          info.cvtCodes.push_back(m);
  }
  return info;
}

std::optional<int> BaseInfo::FreeDescriptor() const {
  // Descriptor 1 is passed over even when free, as it is the place of the preferred timing. The
  // result is a byte offset in the block, such as 90 for descriptor 3, not a slot number.
  for (const DescriptorSlot& d : descriptors)
    if (d.slot > 1 && d.Free()) return d.offset;
  return std::nullopt;
}

std::string BaseFieldName(int i) {
  struct Range {
    int first, last;
    const char* name;
  };
  // The ranges cover bytes 0 to 127 without gap or overlap, so "?" is left for offsets outside the
  // block.
  static const Range kRanges[] = {
      {0, 7, "header"},
      {8, 9, "manufacturer ID"},
      {10, 11, "product code"},
      {12, 15, "serial number"},
      {16, 16, "week"},
      {17, 17, "year"},
      {18, 18, "version"},
      {19, 19, "revision"},
      {20, 20, "video input"},
      {21, 21, "horizontal size"},
      {22, 22, "vertical size"},
      {23, 23, "gamma"},
      {24, 24, "features"},
      {25, 34, "colour characteristics"},
      {35, 37, "established timings"},
      {38, 53, "standard timings"},
      {54, 71, "descriptor 1"},
      {72, 89, "descriptor 2"},
      {90, 107, "descriptor 3"},
      {108, 125, "descriptor 4"},
      {126, 126, "extension count"},
      {127, 127, "checksum"},
  };
  for (const Range& r : kRanges)
    if (i >= r.first && i <= r.last) return r.name;
  return "?";
}

}  // namespace edid

namespace edid {

namespace {

// The offset counts from the start of the block, so callers describing a descriptor add its
// position first.
void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

std::string InputText(const BaseBlock& b) {
  // The input array is read in two ways. For analog, entry 0 is the signal level and entries 1 to
  // 5 are single flags; for digital, entry 0 is the colour depth and entry 1 the interface.
  if (!b.digital) {
    static const char* const kLevels[] = {"0.700/0.300 V", "0.714/0.286 V", "1.000/0.400 V", "0.700/0.000 V"};
    std::string text = std::string("analog, ") + kLevels[b.input[0] & 3];
    if (b.input[1]) text += ", blank-to-black setup";
    if (b.input[2]) text += ", separate sync";
    if (b.input[3]) text += ", composite sync";
    if (b.input[4]) text += ", sync on green";
    if (b.input[5]) text += ", serrated vsync";
    return text;
  }
  const int iface = b.input[1] & 0x0F;
  // Depth and interface are read only from EDID 1.4 on; before that, the lowest bit tells DFP
  // compatibility and the rest is not shown.
  if (b.version != 1 || b.revision < 4)
    return std::string("digital") + ((iface & 1) ? ", DFP 1.x compatible" : "");
  static const char* const kDepth[] = {"colour depth undefined", "6 bits per colour",    "8 bits per colour",
                                       "10 bits per colour",     "12 bits per colour",   "14 bits per colour",
                                       "16 bits per colour",     "reserved colour depth"};
  static const char* const kInterface[] = {"interface undefined", "DVI", "HDMI-a", "HDMI-b", "MDDI",
                                           "DisplayPort"};
  // The depth table has all eight entries its mask can reach. The interface table has six, so
  // codes 6 to 15 need the test.
  return std::string("digital, ") + kDepth[b.input[0] & 7] + ", " +
         (iface < 6 ? kInterface[iface] : "reserved interface");
}

std::string SizeText(const BaseBlock& b) {
  const int w = b.screenWidth, h = b.screenHeight;
  if (w && h) return Format("%d x %d cm", w, h);
  // From revision 4 on, one zero side turns the other into an aspect ratio: width 79 gives 178 /
  // 100 = 1.78, and height 79 gives 100 / 178 = 0.56. In older revisions the same bytes are
  // undefined.
  if (b.revision >= 4 && w) return Format("landscape, aspect ratio %.2f", (w + 99) / 100.0);
  if (b.revision >= 4 && h) return Format("portrait, aspect ratio %.2f", 100.0 / (h + 99));
  return "undefined";
}

std::string FeaturesText(const BaseBlock& b) {
  const std::array<int, 7>& f = b.features;
  const int revision = b.revision;
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (f[0]) add("DPMS standby");
  if (f[1]) add("DPMS suspend");
  if (f[2]) add("DPMS active-off");
  const int type = f[3] & 3;
  // The same two bits name the colour encodings of a digital display from revision 4 on, and the
  // colour type otherwise.
  if (b.digital && revision >= 4) {
    static const char* const kEncodings[] = {"RGB 4:4:4", "RGB 4:4:4 + YCbCr 4:4:4",
                                             "RGB 4:4:4 + YCbCr 4:2:2",
                                             "RGB 4:4:4 + YCbCr 4:4:4 + YCbCr 4:2:2"};
    add(kEncodings[type]);
  } else {
    static const char* const kTypes[] = {"monochrome or grayscale", "RGB colour", "non-RGB colour",
                                         "colour type undefined"};
    add(kTypes[type]);
  }
  if (f[4]) add("sRGB default colour space");
  // The flag changes its meaning with revision 4, as does the one for continuous frequency below,
  // so the wording depends on the revision.
  add(f[5] ? (revision >= 4 ? "preferred timing is native" : "first detailed timing is preferred")
           : "no preferred-timing flag");
  if (f[6]) add(revision >= 4 ? "continuous frequency" : "GTF supported");
  return text;
}

void AddTimingDescriptor(const DetailedTimingDescriptor& d, int at, int slot, bool digital,
                         DecodedSection& section) {
  // Built the way DecodeBase builds its slots, so DescribeTimingSlot gives the same text for both.
  Add(section, "Timing", DescribeTimingSlot({slot, at, TimingOf(d), FlagsOf(d), digital}), at, 18);
}

void AddDisplayDescriptor(const DisplayDescriptor& dd, int at, int version, int revision,
                          DecodedSection& section) {
  // Must come before the switch, where tag 0 would fall to the default case.
  if (IsEmpty(dd)) {
    Add(section, "Data", "all zero", at, 18);
    return;
  }
  // Byte i of the descriptor, for i from 5.
  const Payload p = PayloadOf(dd);
  // Valid for i from 5 to 17; a smaller one would wrap to a huge index.
  const auto d = [&p](int i) { return int{p[static_cast<std::size_t>(i - 5)]}; };
  switch (dd.tag) {
    case 0xFF:
      Add(section, "Serial string", DescriptorText(dd), at + 5, 13);
      break;
    case 0xFE:
      Add(section, "Text", DescriptorText(dd), at + 5, 13);
      break;
    case 0xFC:
      Add(section, "Monitor name", DescriptorText(dd), at + 5, 13);
      break;
    case 0xFD: {
      const RangeLimits r = DecodeRangeLimits(dd, revision);
      Add(section, "Vertical rate", Format("%d-%d Hz", r.minVHz, r.maxVHz), at + 5, 2);
      Add(section, "Horizontal rate", Format("%d-%d kHz", r.minHKHz, r.maxHKHz), at + 7, 2);
      Add(section, "Max pixel clock",
          r.maxPixelClockMHz > 0 ? Format("%g MHz", r.maxPixelClockMHz) : "not given", at + 9, 1);
      Add(section, "Kind", r.kind, at + 10, 1);
      // The start frequency, C and J are stored in halves or doubles of their unit, and M has its
      // low byte first: bytes 0x58, 0x02 are 600, a start byte of 20 is 40 kHz and a C byte of 80
      // is 40.0.
      if (d(10) == 0x02)
        Add(section, "Secondary GTF",
            Format("start %d kHz, C %.1f, M %d, K %d, J %.1f", d(12) * 2, d(13) / 2.0, d(14) | (d(15) << 8),
                   d(16), d(17) / 2.0),
            at + 12, 6);
      if (d(10) == 0x04) {
        // The width counts in units of 8 pixels, with two upper bits from byte 12: 240 with those
        // bits clear is 1920.
        const int maxWidth = d(13) ? 8 * (d(13) | ((d(12) & 3) << 8)) : 0;
        std::string ratios;
        // One order serves twice: bits 7 to 3 of byte 14 mark the supported ratios, and the top
        // three bits of byte 15 index the preferred one. The std::min below keeps codes above 4
        // inside the table.
        static const char* const kRatios[] = {"4:3", "16:9", "16:10", "5:4", "15:9"};
        for (int k = 0; k < 5; ++k)
          if (d(14) & (0x80 >> k)) ratios += std::string(ratios.empty() ? "" : " ") + kRatios[k];
        Add(section, "CVT",
            Format("version %d.%d, max width %s, aspect ratios %s, preferred %s", d(11) >> 4, d(11) & 15,
                   maxWidth ? std::to_string(maxWidth).c_str() : "unlimited", ratios.c_str(),
                   kRatios[std::min(d(15) >> 5, 4)]),
            at + 11, 7);
      }
      break;
    }
    case 0xFB:
      // Two entries of five bytes each: number, low bits, x, y and gamma. Number 0 marks an unused
      // entry.
      for (int k = 0; k < 2; ++k) {
        const std::uint8_t* w = p.data() + 5 * k;
        if (!w[0]) continue;
        // w[2] holds the upper eight of ten bits and w[1] the lower two: 80 with low bits 1 is 321
        // / 1024, shown as 0.3135.
        const double x = ((w[2] << 2) | ((w[1] >> 2) & 3)) / 1024.0;
        const double y = ((w[3] << 2) | (w[1] & 3)) / 1024.0;
        Add(section, Format("White point %d", w[0]),
            Format("%.4f, %.4f, gamma %s", x, y,
                   w[4] == 0xFF ? "in extension" : Format("%.2f", (w[4] + 100) / 100.0).c_str()),
            at + 5 + 5 * k, 5);
      }
      break;
    case 0xFA:
      // The number follows the code's place, so unused codes leave gaps in the numbering.
      for (int k = 0; k < 6; ++k)
        if (auto st = DecodeStandardTiming(p.data() + 2 * k, version, revision))
          Add(section, Format("Standard timing %d", k + 1), ModeText(st->mode) + " (" + st->origin + ")",
              at + 5 + 2 * k, 2);
      break;
    case 0xF8:
      for (int k = 0; k < 4; ++k) {
        const std::optional<CvtCodeFields> c = ReadCvtCode(p.data() + 1 + 3 * k);
        if (!c) continue;
        static const int kRates[] = {50, 60, 75, 85};
        std::string rates;
        // Bit 4 is 50 Hz, and the bits below it follow in table order; bit 0, reduced blanking, is
        // added afterwards. Marks of 0x09 read "60, 60 RB".
        for (int r = 0; r < 4; ++r)
          if (c->rates & (0x10 >> r)) rates += Format("%s%d", rates.empty() ? "" : ", ", kRates[r]);
        if (c->rates & 0x01) rates += std::string(rates.empty() ? "" : ", ") + "60 RB";
        Add(section, Format("CVT code %d", k + 1),
            Format("%dx%d, %s Hz, preferred %d Hz", c->width, c->lines, rates.c_str(), c->preferredHz),
            at + 6 + 3 * k, 3);
      }
      break;
    case 0xF7:
      // Here the table entry can stay a reference: its byte is used unchanged to reach the
      // payload, and the descriptor's position is added just for the field.
      for (const EstablishedMode& e : EstablishedTimingsIII())
        if (d(e.byte) & (1 << e.bit)) Add(section, e.origin, ModeText(e.mode), at + e.byte, 1);
      break;
    case 0x10:
      Add(section, "Dummy", "no data", at, 18);
      break;
    default:
      Add(section, "Data", Format("tag 0x%02x", dd.tag), at, 18);
  }
}

}  // namespace

std::string ModeText(const VideoMode& m) {
  return Format("%dx%d%s @ %d Hz", m.hActive, m.vActive, m.interlaced ? "i" : "", m.refreshHz);
}

std::optional<CvtCodeFields> ReadCvtCode(const std::uint8_t* c) {
  // Three zero bytes are an unused code; without this test they would read as a mode of 2 lines.
  if (!c[0] && !c[1] && !c[2]) return std::nullopt;
  CvtCodeFields f;
  // Twelve bits hold half the line count less one: 0x1B with upper bits 2 is 539, hence 1080
  // lines.
  f.lines = ((c[0] | ((c[1] >> 4) << 8)) + 1) * 2;
  static const int kNum[] = {4, 16, 16, 15};
  static const int kDen[] = {3, 9, 10, 9};
  const int ratio = (c[1] >> 2) & 3;
  // The width is rounded down to a multiple of 8: 768 lines at 16:9 come to 1365, then 1360.
  f.width = 8 * ((f.lines * kNum[ratio] / kDen[ratio]) / 8);
  f.rates = static_cast<std::uint8_t>(c[2] & 0x1F);
  static const int kPreferred[] = {50, 60, 75, 85};
  f.preferredHz = kPreferred[(c[2] >> 5) & 3];
  return f;
}

namespace {

// Each rate a CVT 3-byte code marks, with its bit in byte 2: 50, 60, 75 and
// 85 Hz, then 60 Hz reduced blanking.
template <typename Fn>
void ForEachCvtRate(const std::uint8_t* c, int at, Fn fn) {
  // DecodeCvtCode and TrimCvtCode both walk the rates through here, so the modes listed are the
  // ones a drop test sees. An unused code makes no call to fn.
  const std::optional<CvtCodeFields> code = ReadCvtCode(c);
  if (!code) return;
  static const int kRates[] = {50, 60, 75, 85, 60};
  for (int r = 0; r < 5; ++r) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x10 >> r);
    if (!(code->rates & bit)) continue;
    const bool rb = r == 4;
    // A rate whose timing cannot be calculated is skipped without a call to fn, so TrimCvtCode
    // leaves its bit as it was.
    const std::optional<Timing> t = CalculateCvt(code->width, code->lines, kRates[r], false,
                                                 rb ? TimingStandard::CvtRb : TimingStandard::Cvt);
    if (!t) continue;
    StandardTiming st{at, ModeOf(*t), rb ? "CVT RB" : "CVT"};
    // The code's nominal rate replaces the rounded rate of the calculated timing, which may miss
    // it.
    st.mode.refreshHz = kRates[r];
    fn(bit, st);
  }
}

// Whether the preferred rate (bits 6 and 5: 50, 60, 75, 85 Hz) is among the
// marked ones; 60 Hz counts in either blanking.
constexpr std::uint8_t kPreferredBit[] = {0x10, 0x08, 0x04, 0x02};
bool PreferredMarked(std::uint8_t rates) {
  // For example, 0x21 prefers 60 Hz and marks just its reduced-blanking form, which is enough.
  const int p = rates >> 5 & 3;
  return (rates & kPreferredBit[p]) || (p == 1 && (rates & 0x01));
}

}  // namespace

std::vector<StandardTiming> DecodeCvtCode(const std::uint8_t* c, int at) {
  // One code can yield up to five modes, which share the offset passed in; an unused code yields
  // an empty list.
  std::vector<StandardTiming> modes;
  ForEachCvtRate(c, at, [&](std::uint8_t, const StandardTiming& st) { modes.push_back(st); });
  return modes;
}

std::optional<CvtCode> TrimCvtCode(const CvtCode& code,
                                   const std::function<bool(const StandardTiming&)>& drop) {
  CvtCode out = code;
  // The bits are cleared in the copy, so the original byte can still tell below whether the
  // preferred rate was marked before.
  ForEachCvtRate(code.data(), 0, [&](std::uint8_t bit, const StandardTiming& st) {
    if (drop(st)) out[2] = static_cast<std::uint8_t>(out[2] & ~bit);
  });
  // With no rate left the code describes no mode, so the caller gets nullopt instead of an empty
  // code.
  if (!(out[2] & 0x1F)) return std::nullopt;
  // A preferred rate that went names the fastest rate left instead.
  if (PreferredMarked(code[2]) && !PreferredMarked(out[2])) {
    // A preference that was not marked to begin with is left alone. 0x6A prefers 85 Hz and marks
    // 60 and 85; dropping 85 leaves 0x68, the search down from 85 stops at 60, and the result is
    // 0x28.
    int p = 3;
    while (p > 0 && !(out[2] & kPreferredBit[p])) --p;
    if (!(out[2] & kPreferredBit[p])) p = 1;  // only 60 Hz reduced blanking is left
    // 0x9F clears the two preference bits and keeps the rate marks and bit 7.
    out[2] = static_cast<std::uint8_t>((out[2] & 0x9F) | p << 5);
  }
  return out;
}

std::optional<StandardTiming> DecodeStandardTiming(const std::uint8_t* p, int version, int revision) {
  const std::optional<StandardMode> sm = DecodeStandardMode(p[0], p[1], version, revision);
  if (!sm) return std::nullopt;
  StandardTiming st;
  if (sm->timing) st.mode = ModeOf(*sm->timing);
  // A DMT match keeps the size and rate of its own timing and is named by its id.
  if (sm->dmt) {
    st.origin = Format("DMT 0x%02X", sm->dmt->id);
    return st;
  }
  // For a formula timing the coded size and rate replace the calculated ones, while the clock and
  // totals stay as ModeOf gave them.
  st.mode.hActive = sm->width;
  st.mode.vActive = sm->height;
  st.origin = sm->standard == TimingStandard::Cvt ? "CVT" : "GTF";
  st.mode.refreshHz = sm->refreshHz;
  return st;
}

// Puts a parsed code back into its two bytes and goes through the byte decoder. Aspect 3 with
// refresh 0 makes a second byte of 0xC0.
std::optional<StandardTiming> DecodeStandardTiming(const BaseBlock::StandardCode& code, int version,
                                                   int revision) {
  if (code.unused) return std::nullopt;
  // The code's two bytes are what the DMT list and the formulas are keyed by.
  const std::uint8_t pair[2] = {static_cast<std::uint8_t>(code.hActive),
                                static_cast<std::uint8_t>((code.aspect & 3) << 6 | (code.refresh & 0x3F))};
  return DecodeStandardTiming(pair, version, revision);
}

VideoMode ModeOf(const Timing& t) {
  VideoMode m;
  m.hActive = t.hActive;
  m.vActive = t.FrameHeight();
  m.interlaced = t.interlaced;
  // Whole hertz: 59.94 becomes 60, so modes that differ by such a fraction show the same rate.
  m.refreshHz = static_cast<int>(std::lround(t.RefreshHz()));
  m.pixelClockKHz = t.pixelClockKHz;
  m.hTotal = t.HTotal();
  // An interlaced total counts both fields. It is doubled before rounding so that a half line is
  // not lost: 562.5 gives 1125.
  m.vTotal = static_cast<int>(std::lround(t.VTotal() * (t.interlaced ? 2 : 1)));
  return m;
}

std::string DescribeTimingSlot(const TimingSlot& s) {
  const Timing& t = s.timing;
  const int kind = (s.flags >> 3) & 3;
  // Separate sync has both polarities; digital composite its H one (bit 1);
  // a digital input with the analog-composite code 00 means a panel driven
  // by data enable alone, with both syncs negative.
  const bool deOnly = kind == 0 && s.digitalInput;
  // An empty result means there is no polarity to show, as for the vertical sync of digital
  // composite.
  auto pol = [&](bool positive, bool vertical) {
    if (kind == 3 || (kind == 2 && !vertical)) return positive ? " +" : " -";
    return deOnly ? " -" : "";
  };
  std::string sync;
  switch (kind) {
    case 0:
      sync = deOnly ? ", DE timing only" : ", analog composite";
      break;
    case 1:
      sync = ", bipolar analog composite";
      break;
    case 2:
      sync = ", digital composite";
      break;
    default:
      break;
  }
  // The temporary strings behind the c_str() calls live until Format returns, so they have to be
  // made inside the call.
  return Format("%dx%d%s @ %.3f Hz, %.3f MHz, H %d %d %d%s%s, V %d %d %d%s%s, %dx%d mm%s", t.hActive,
                t.FrameHeight(), t.interlaced ? "i" : "", t.RefreshHz(), t.pixelClockKHz / 1000.0, t.hFront,
                t.hSync, t.hBack, pol(t.hSyncPositive, false),
                t.hBorder ? Format(" border %d", t.hBorder).c_str() : "", t.vFront, t.vSync, t.vBack,
                pol(t.vSyncPositive, true), t.vBorder ? Format(" border %d", t.vBorder).c_str() : "",
                t.hImageMm, t.vImageMm, sync.c_str());
}

RangeLimits DecodeRangeLimits(const DisplayDescriptor& dd, int revision) {
  RangeLimits r;
  const Payload p = PayloadOf(dd);
  const auto d = [&p](int i) { return int{p[static_cast<std::size_t>(i - 5)]}; };
  // 1.4 lets the flags add 255 to a rate, for rates past 255.
  const int f = revision >= 4 ? dd.byte4 : 0;
  // Bits 1 and 0 together raise both vertical rates, bit 1 alone just the maximum; bits 3 and 2 do
  // the same for the horizontal ones. With flags of 0x02, a maximum byte of 45 means 300 Hz and
  // the minimum stays as stored.
  r.minVHz = d(5) + ((f & 3) == 3 ? 255 : 0);
  r.maxVHz = d(6) + ((f & 2) ? 255 : 0);
  r.minHKHz = d(7) + ((f & 0x0C) == 0x0C ? 255 : 0);
  r.maxHKHz = d(8) + ((f & 0x08) ? 255 : 0);
  // Steps of 10 MHz: 17 is 170 MHz. For CVT the upper six bits of byte 12 are then taken off in
  // quarters, so 0x10 there brings it down to 169.
  r.maxPixelClockMHz = d(9) * 10;
  switch (d(10)) {
    case 0x00:
      r.kind = "default GTF";
      break;
    case 0x01:
      r.kind = "bare limits";
      break;
    case 0x02:
      r.kind = "secondary GTF";
      break;
    case 0x04:
      r.kind = "CVT";
      // CVT refines the clock in steps of 0.25 MHz below the 10 MHz one.
      if (r.maxPixelClockMHz > 0) r.maxPixelClockMHz -= (d(12) >> 2) * 0.25;
      break;
    default:
      r.kind = Format("reserved 0x%02x", d(10));
  }
  return r;
}

void DecodeBaseFields(const BaseBlock& b, DecodedBlock& out) {
  // Sections are added in the order of their bytes in the block. Most values come from this
  // BaseInfo; the texts for input, size and features need the raw fields of b.
  const BaseInfo base = DecodeBase(b);
  out.kind = BlockKind::Base;
  out.title = Format("Block 0: base EDID %d.%d", base.version, base.revision);

  DecodedSection header{"Header", 0, 8, {}};
  Add(header, "Pattern",
      HasHeaderPattern(b.header.data()) ? "00 ff ff ff ff ff ff 00" : "not the EDID header", 0, 8);
  out.sections.push_back(std::move(header));

  DecodedSection id{"Identity", 8, 12, {}};
  Add(id, "Manufacturer", base.manufacturer, 8, 2);
  Add(id, "Product code", Format("%04X (%u)", base.productCode, base.productCode), 10, 2);
  Add(id, "Serial number", std::to_string(base.serialNumber), 12, 4);
  Add(id, "Made",
      base.week == 0xFF ? Format("model year %d", base.year)
      : base.week == 0  ? std::to_string(base.year)
                        : Format("week %d of %d", base.week, base.year),
      16, 2);
  Add(id, "Version", Format("%d.%d", base.version, base.revision), 18, 2);
  out.sections.push_back(std::move(id));

  DecodedSection basic{"Basic display parameters", 20, 5, {}};
  Add(basic, "Video input", InputText(b), 20, 1);
  Add(basic, "Screen size", SizeText(b), 21, 2);
  Add(basic, "Gamma", base.gamma ? Format("%.2f", *base.gamma) : "given in an extension", 23, 1);
  Add(basic, "Features", FeaturesText(b), 24, 1);
  out.sections.push_back(std::move(basic));

  DecodedSection chroma{"Chromaticity", 25, 10, {}};
  const Chromaticity& c = base.chromaticity;
  // Each pair is placed at the bytes with its upper bits. Bytes 25 and 26 hold the low bits of
  // several coordinates, so they belong to no single field.
  Add(chroma, "Red", Format("%.4f, %.4f", c.redX, c.redY), 27, 2);
  Add(chroma, "Green", Format("%.4f, %.4f", c.greenX, c.greenY), 29, 2);
  Add(chroma, "Blue", Format("%.4f, %.4f", c.blueX, c.blueY), 31, 2);
  Add(chroma, "White", Format("%.4f, %.4f", c.whiteX, c.whiteY), 33, 2);
  out.sections.push_back(std::move(chroma));

  DecodedSection est{"Established timings", 35, 3, {}};
  for (const EstablishedMode& e : base.established) Add(est, e.origin, ModeText(e.mode), e.byte, 1);
  if (base.manufacturerTimings) Add(est, "Manufacturer's", Format("0x%02x", base.manufacturerTimings), 37, 1);
  // A section without modes gets one placeholder field spanning its bytes.
  if (est.fields.empty()) Add(est, "Modes", "none", 35, 3);
  out.sections.push_back(std::move(est));

  // The number shown is worked back from the offset: 44 gives (44 - 38) / 2 + 1 = 4.
  DecodedSection standard{"Standard timings", 38, 16, {}};
  for (const StandardTiming& st : base.standardTimings)
    Add(standard, Format("Standard timing %d", (st.offset - 38) / 2 + 1),
        ModeText(st.mode) + " (" + st.origin + ")", st.offset, 2);
  if (standard.fields.empty()) Add(standard, "Modes", "none", 38, 16);
  out.sections.push_back(std::move(standard));

  for (const DescriptorSlot& slot : base.descriptors) {
    // The tag is looked up last, because a detailed timing has only the -1 marker and an empty or
    // invalid slot would get a misleading title.
    DecodedSection section{Format("Descriptor %d: %s", slot.slot,
                                  slot.tag < 0             ? "Detailed timing"
                                  : slot.kind == "empty"   ? "Empty"
                                  : slot.kind == "invalid" ? "Invalid data"
                                                           : DisplayDescriptorTitle(slot.tag)),
                           slot.offset,
                           18,
                           {}};
    const auto& value = b.descriptors[static_cast<std::size_t>(slot.slot - 1)].value;
    if (const auto* dtd = std::get_if<DetailedTimingDescriptor>(&value)) {
      AddTimingDescriptor(*dtd, slot.offset, slot.slot, base.digital, section);
    } else if (slot.kind == "invalid") {
      // The first two bytes are read as a clock in steps of 10 kHz, so 500 shows as 5.00 MHz.
      Add(section, "Pixel clock",
          Format("%.2f MHz, under 10 MHz: no timing",
                 (std::get<DisplayDescriptor>(value).zero & 0xFFFF) / 100.0),
          slot.offset, 2);
    } else
      AddDisplayDescriptor(std::get<DisplayDescriptor>(value), slot.offset, base.version, base.revision,
                           section);
    out.sections.push_back(std::move(section));
  }

  DecodedSection tail{"Extensions and checksum", 126, 2, {}};
  Add(tail, "Extension count", std::to_string(base.extensionCount), 126, 1);
  Add(tail, "Checksum", ChecksumOf(b).Verdict(), 127, 1);
  out.sections.push_back(std::move(tail));
}

void CheckBase(const BaseBlock& b, int index, std::vector<CheckFinding>& findings) {
  const BaseInfo base = DecodeBase(b);
  const bool flag = b.features[5] != 0;
  // DecodeBase fills detailedTimings in slot order, so the front entry alone tells whether
  // descriptor 1 is a timing.
  const bool firstIsTiming = !base.detailedTimings.empty() && base.detailedTimings.front().slot == 1;
  // The chain adds exactly one finding. A clear flag is a fault for 1.3 alone; in other revisions
  // it passes, whatever descriptor 1 holds.
  if (base.version == 1 && base.revision == 3 && !flag)
    findings.push_back(Fault(index, Severity::NotConformant,
                             "the preferred-timing flag (byte 24 bit 1) is clear; EDID 1.3 requires it",
                             "preferred-flag", 24, 1));
  else if (flag && !firstIsTiming)
    findings.push_back(Fault(index, Severity::NotConformant,
                             "the preferred-timing flag is set, but descriptor 1 is no detailed timing",
                             "preferred-flag", 24, 1));
  else
    findings.push_back(Passed(
        index,
        firstIsTiming ? "descriptor 1 holds the preferred timing" : "no preferred timing, none claimed",
        "preferred-flag", 24, 1));
  for (const DescriptorSlot& slot : base.descriptors) {
    if (slot.tag != 0xFC && slot.tag != 0xFF && slot.tag != 0xFE) continue;
    // A payload under 13 bytes is tested with zeros appended, and zeros after the line feed count
    // as a fault.
    const Payload p =
        PayloadOf(std::get<DisplayDescriptor>(b.descriptors[static_cast<std::size_t>(slot.slot - 1)].value));
    // Text fills the 13 bytes, or ends with 0x0A and is padded with 0x20.
    std::size_t end = 0;
    while (end < p.size() && p[end] != 0x0A) ++end;
    bool sound = true;
    // Checks what follows the line feed: "ABC", 0x0A and nine 0x20 pass. Thirteen characters
    // without a line feed skip this loop and pass too, unless the last one is a space.
    for (std::size_t i = end + 1; i < p.size(); ++i) sound = sound && p[i] == 0x20;
    if (end == p.size() && p.back() == 0x20) sound = false;  // padded, but never ended
    const std::string what = Format("descriptor %d (%s)", slot.slot, DisplayDescriptorTitle(slot.tag));
    findings.push_back(
        sound ? Passed(index, what + ": text ended and padded", "descriptor-text", slot.offset + 5, 13)
              : Fault(index, Severity::NotConformant, what + ": text not ended by 0x0a and padded with 0x20",
                      "descriptor-text", slot.offset + 5, 13));
  }
}

namespace {

BaseBlock BaseOfBytes(const std::uint8_t* block) {
  // Copies kBlockSize bytes, so block must point to at least that many. std::get throws if the
  // parser makes something other than a base block of them.
  return std::get<BaseBlock>(Parse(Image(Bytes(block, block + kBlockSize))).blocks.front().value);
}

}  // namespace

void DecodeBaseFields(const std::uint8_t* block, DecodedBlock& out) {
  DecodeBaseFields(BaseOfBytes(block), out);
}

void CheckBase(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings) {
  CheckBase(BaseOfBytes(block), index, findings);
}

}  // namespace edid
