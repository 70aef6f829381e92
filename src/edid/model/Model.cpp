/*
 * Turns an EDID image into model values and back. Parse cuts the bytes into blocks and lets KindOf
 * pick each parser; Encode picks the encoder from the value held, and the base, CTA-861 and raw
 * functions here serve rows of that table. A structure's reader and writer walk the same field
 * list, one with a BitReader and the other with a BitWriter, and handle the rest by hand, so those
 * hand-written halves must change together. No checksum is computed here.
 */
#include "model/Model.h"

#include <algorithm>

#include "cta/DataBlocks.h"
#include "model/Kinds.h"
#include "model/private/ModelFields.h"
#include "model/private/ModelKinds.h"

namespace edid {

namespace {

constexpr int kDescriptorSize = 18;
// Under 10 MHz no display runs: such bytes are not a timing (as the
// decoders read them).
constexpr int kMinTimingClock = 1000;

// The field list takes a mutable value because reading fills it; the writers pass the same list a
// const value and so need a const_cast.
DetailedTimingDescriptor ReadDtd(const std::uint8_t* d) {
  DetailedTimingDescriptor t;
  BitReader r{d};
  DtdFields(r, t);
  return t;
}

DescriptorValue ReadDescriptor(const std::uint8_t* d) {
  // Bytes E8 03 make 1000, which is 10 MHz and a timing; E7 03 make 999 and are kept as a display
  // descriptor.
  if ((d[0] | (d[1] << 8)) >= kMinTimingClock) return {ReadDtd(d)};
  DisplayDescriptor dd;
  // Keeps all three bytes even when they are not zero, so a clock too small for a timing is
  // written back unchanged.
  dd.zero = d[0] | (d[1] << 8) | (d[2] << 16);
  dd.tag = d[3];
  dd.byte4 = d[4];
  dd.payload.assign(d + 5, d + kDescriptorSize);
  return {dd};
}

void WriteDescriptor(const DescriptorValue& desc, std::uint8_t* d) {
  if (const auto* t = std::get_if<DetailedTimingDescriptor>(&desc.value)) {
    BitWriter w{d};
    DtdFields(w, const_cast<DetailedTimingDescriptor&>(*t));
    return;
  }
  const auto& dd = std::get<DisplayDescriptor>(desc.value);
  d[0] = static_cast<std::uint8_t>(dd.zero);
  d[1] = static_cast<std::uint8_t>(dd.zero >> 8);
  d[2] = static_cast<std::uint8_t>(dd.zero >> 16);
  d[3] = static_cast<std::uint8_t>(dd.tag);
  d[4] = static_cast<std::uint8_t>(dd.byte4);
  // A payload shorter than 13 bytes is filled up with zeros, and a longer one is cut.
  for (std::size_t i = 0; i < 13; ++i) d[5 + i] = i < dd.payload.size() ? dd.payload[i] : 0;
}

BaseBlock ReadBase(const std::uint8_t* b) {
  BaseBlock base;
  std::copy(b, b + 8, base.header.begin());
  // Big-endian, with three five-bit letters below bit 15: bytes 04 43 give 1, 2, 3 and so "ABC".
  // Values over 26 give characters past 'Z', up to '_', which still convert back.
  const unsigned id = (b[8] << 8) | b[9];
  // The default is "@@@", and the letters are appended.
  base.manufacturer.clear();
  for (int shift : {10, 5, 0}) base.manufacturer += static_cast<char>('@' + ((id >> shift) & 0x1F));
  base.manufacturerBit15 = (id & 0x8000) != 0;
  BitReader r{b};
  BaseFields(r, base);
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t* pair = b + 38 + 2 * k;
    BaseBlock::StandardCode& s = base.standardTimings[k];
    // Only the exact pair 01 01 is unused; its fields then keep their defaults, and the flag alone
    // brings the bytes back.
    s.unused = pair[0] == 0x01 && pair[1] == 0x01;
    if (!s.unused) {
      BitReader p{pair};
      StandardFields(p, s);
    }
  }
  for (int k = 0; k < 4; ++k) base.descriptors[k] = ReadDescriptor(b + 54 + kDescriptorSize * k);
  return base;
}

void WriteBase(const BaseBlock& base, std::uint8_t* b) {
  std::copy(base.header.begin(), base.header.end(), b);
  unsigned id = base.manufacturerBit15 ? 0x8000 : 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // A missing letter counts as '@', which is five zero bits. The mask makes 'a' the same as 'A',
    // and letters after the third are ignored.
    const int c = i < base.manufacturer.size() ? static_cast<unsigned char>(base.manufacturer[i]) : '@';
    id |= static_cast<unsigned>((c - '@') & 0x1F) << (10 - 5 * i);
  }
  b[8] = static_cast<std::uint8_t>(id >> 8);
  b[9] = static_cast<std::uint8_t>(id);
  BitWriter w{b};
  BaseFields(w, const_cast<BaseBlock&>(base));
  for (int k = 0; k < 8; ++k) {
    std::uint8_t* pair = b + 38 + 2 * k;
    const BaseBlock::StandardCode& s = base.standardTimings[k];
    if (s.unused) {
      pair[0] = pair[1] = 0x01;
    } else {
      BitWriter p{pair};
      StandardFields(p, const_cast<BaseBlock::StandardCode&>(s));
    }
  }
  for (int k = 0; k < 4; ++k) WriteDescriptor(base.descriptors[k], b + 54 + kDescriptorSize * k);
}

bool AllZero(const std::uint8_t* from, const std::uint8_t* to) {
  return std::all_of(from, to, [](std::uint8_t c) { return c == 0; });
}

CtaBlock ReadCta(const std::uint8_t* b) {
  CtaBlock cta;
  BitReader r{b};
  CtaHeaderFields(r, cta);
  // The collection runs from byte 4 to the descriptor offset; an offset
  // under 4 leaves nothing there the block's layout names.
  const int end = cta.dtdOffset >= 4 ? std::min(cta.dtdOffset, 127) : 4;
  int pos = 4;
  while (pos < end) {
    const int length = b[pos] & 0x1F;
    // Stops with `pos` still on the header that overruns, so the tail below begins with that
    // header.
    if (pos + 1 + length > end) break;
    CtaDataBlock db;
    db.tag = b[pos] >> 5;
    int first = pos + 1;
    // The extended tag is one of the counted bytes: E3 means tag 7 and length 3, so an extended
    // tag and two payload bytes. With length 0 there is none, and -1 tells the writer to add none.
    if (db.tag == 7 && length > 0) db.extendedTag = b[first++];
    db.value = ParseDataBlock(db.tag, db.extendedTag, Bytes(b + first, b + pos + 1 + length));
    cta.dataBlocks.push_back(std::move(db));
    pos += 1 + length;
  }
  int at = pos;
  if (cta.dtdOffset >= 4) {
    cta.dataBlockTail.assign(b + pos, b + end);
    at = end;
    // A display or dummy descriptor among the timings does not end them;
    // 18 zero bytes do.
    for (; at + kDescriptorSize <= 127 && !AllZero(b + at, b + at + kDescriptorSize); at += kDescriptorSize)
      cta.descriptors.push_back(ReadDescriptor(b + at));
  } else {
    // With an offset under 4, everything from byte 4 to 126 becomes padding.
    at = 4;
  }
  // At offset 4 six descriptors fit, up to byte 111, which leaves 15 bytes here.
  cta.padding.assign(b + at, b + 127);
  return cta;
}

void WriteCta(const CtaBlock& cta, std::uint8_t* b) {
  // The value has no tag member, so the tag is supplied here.
  b[0] = 0x02;
  BitWriter w{b};
  CtaHeaderFields(w, const_cast<CtaBlock&>(cta));
  std::size_t at = 4;
  // Counts on past the end without writing, so contents too long for the block are cut after byte
  // 126 and never touch the checksum.
  auto put = [&](std::uint8_t c) {
    if (at < 127) b[at] = c;
    ++at;
  };
  for (const CtaDataBlock& db : cta.dataBlocks) {
    const Bytes payload = DataBlockPayload(db);
    // Counts the extended tag back in, the reverse of the read: two payload bytes and an extended
    // tag make 3.
    const std::size_t length = payload.size() + (db.extendedTag >= 0 ? 1 : 0);
    put(static_cast<std::uint8_t>((db.tag << 5) | (length & 0x1F)));
    if (db.extendedTag >= 0) put(static_cast<std::uint8_t>(db.extendedTag));
    for (std::uint8_t c : payload) put(c);
  }
  for (std::uint8_t c : cta.dataBlockTail) put(c);
  for (const DescriptorValue& d : cta.descriptors) {
    // Built aside and copied through `put`, so a descriptor that would cross the end is cut there
    // too.
    std::uint8_t slot[kDescriptorSize] = {};
    WriteDescriptor(d, slot);
    for (std::uint8_t c : slot) put(c);
  }
  for (std::uint8_t c : cta.padding) put(c);
  // Contents that were shortened leave a gap, which is cleared up to the checksum.
  for (; at < 127; ++at) b[at] = 0;
}

}  // namespace

ModelBlock ParseBaseBlock(const std::uint8_t* b) { return {ReadBase(b)}; }
void EncodeBaseBlock(const ModelBlock& v, std::uint8_t* b) { WriteBase(std::get<BaseBlock>(v.value), b); }
ModelBlock ParseCtaValue(const std::uint8_t* b) { return {ReadCta(b)}; }
void EncodeCtaValue(const ModelBlock& v, std::uint8_t* b) { WriteCta(std::get<CtaBlock>(v.value), b); }

ModelBlock ParseRawBlock(const std::uint8_t* b) {
  OtherBlock other;
  other.tag = b[0];
  other.payload.assign(b + 1, b + 127);
  other.checksum = b[127];
  return {other};
}

void EncodeRawBlock(const ModelBlock& v, std::uint8_t* b) {
  const auto& other = std::get<OtherBlock>(v.value);
  b[0] = static_cast<std::uint8_t>(other.tag);
  // Always fills bytes 1 to 126, whatever the payload's length.
  for (std::size_t i = 0; i < 126; ++i) b[1 + i] = i < other.payload.size() ? other.payload[i] : 0;
  b[127] = static_cast<std::uint8_t>(other.checksum);
}

DescriptorValue ParseDescriptor(const std::uint8_t* d) { return ReadDescriptor(d); }
void EncodeDescriptor(const DescriptorValue& desc, std::uint8_t* d) { WriteDescriptor(desc, d); }

// Does not ask for the kind; the caller must know that the block is a CTA-861 one.
CtaBlock ParseCtaBlock(const std::uint8_t* block) { return ReadCta(block); }

EdidModel Parse(const Image& image) {
  const Bytes& bytes = image.bytes();
  EdidModel model;
  // Rounds down: 300 bytes make two blocks and 44 trailing bytes, and an image under 128 bytes has
  // no blocks at all.
  const std::size_t whole = bytes.size() / kBlockSize;
  for (std::size_t n = 0; n < whole; ++n) {
    const std::uint8_t* b = bytes.data() + n * kBlockSize;
    model.blocks.push_back(KindOf(b, n).parse(b));
  }
  model.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole * kBlockSize), bytes.end());
  return model;
}

Image Encode(const EdidModel& model) {
  // Sized for the whole blocks first, so each encoder writes at its own offset; the trailing bytes
  // can only be appended afterwards.
  Bytes out(model.blocks.size() * kBlockSize, 0);
  for (std::size_t n = 0; n < model.blocks.size(); ++n)
    KindOf(model.blocks[n], n).encode(model.blocks[n], out.data() + n * kBlockSize);
  out.insert(out.end(), model.trailing.begin(), model.trailing.end());
  return Image(std::move(out));
}

}  // namespace edid
