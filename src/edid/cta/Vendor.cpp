// The vendor-specific data blocks (tag 3), by OUI.
#include <utility>

#include "cta/private/Capabilities.h"
#include "cta/private/Codecs.h"
#include "cta/private/HdmiForum.h"
#include "cta/private/Print.h"

namespace edid {

namespace {

// ---- Any OUI no kind of its own types: the OUI and the bytes after it.

template <class V>
void OuiLayout(V& v, int& oui) {
  // The OUI is stored low byte first, so the bytes 03 0C 00 read as 0x000C03. The parser, the
  // encoder and both JSON directions go through this one list, which keeps them in step.
  v.Num("oui", oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
}

// The OUI read has to succeed first: it asks for three bytes, and the copy that starts at begin()
// + 3 relies on them being there. An OUI with nothing after it gives empty data.
bool ParseVendor(const Bytes& payload, DataBlockValue& value) {
  VendorDataBlock d;
  if (!ReadLayout(payload, 0, 3, d.oui, [](auto& v, int& oui) { OuiLayout(v, oui); })) return false;
  d.data.assign(payload.begin() + 3, payload.end());
  value = std::move(d);
  return true;
}

Bytes EncodeVendor(const DataBlockValue& value) {
  const auto& d = std::get<VendorDataBlock>(value);
  Bytes out;
  WriteLayout(out, 3, d.oui, [](auto& v, int& oui) { OuiLayout(v, oui); });
  out.insert(out.end(), d.data.begin(), d.data.end());
  return out;
}

void WriteVendor(const DataBlockValue& value, JsonValue& entry) {
  const auto& d = std::get<VendorDataBlock>(value);
  JsonWriter w{entry};
  // The layouts take non-const references because the readers fill values through them, so a const
  // value needs the cast to be written out.
  OuiLayout(w, const_cast<int&>(d.oui));
  PutNew(entry, "data", Str(Hex(d.data)));
}

bool ReadVendor(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
                std::vector<std::string>* stored) {
  VendorDataBlock d;
  JsonReader r{entry, at, error, stored};
  OuiLayout(r, d.oui);
  // 28 bytes is what the 31-byte limit on a CTA data block payload leaves after the three OUI
  // bytes.
  if (!error.empty() || !ReadHex(entry, at, "data", 28, d.data, false, error, stored)) return false;
  value = std::move(d);
  return true;
}

// ---- HDMI 1.4 (OUI 00-0C-03): a run of groups, each there when the block
// reaches it and its flag announces it.

using H = HdmiVsdb;

// The fixed five bytes that ParseHdmi requires. The four address parts are nibbles, high one
// first: bytes 3 and 4 holding 0x21 0x00 give the address 2.1.0.0.
template <class V>
void AddressLayout(V& v, H& h) {
  v.Num("oui", h.oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
  v.Num("address.a", h.address[0], {{3, 4, 4}});
  v.Num("address.b", h.address[1], {{3, 0, 4}});
  v.Num("address.c", h.address[2], {{4, 4, 4}});
  v.Num("address.d", h.address[3], {{4, 0, 4}});
}

// Bits of payload byte 5. The two reserved bits have a key of their own, so a block that sets them
// encodes back to the same byte.
template <class V>
void FeaturesLayout(V& v, H::Features& f) {
  v.Num("supportsAi", f.supportsAi, {{0, 7, 1}}, F::Flag);
  v.Num("dc48bit", f.dc48, {{0, 6, 1}}, F::Flag);
  v.Num("dc36bit", f.dc36, {{0, 5, 1}}, F::Flag);
  v.Num("dc30bit", f.dc30, {{0, 4, 1}}, F::Flag);
  v.Num("dcY444", f.dcY444, {{0, 3, 1}}, F::Flag);
  v.Num("reserved", f.reserved, {{0, 1, 2}});
  v.Num("dviDual", f.dviDual, {{0, 0, 1}}, F::Flag);
}

// The byte counts steps of 5 MHz: 0x3C, or 60, stands for 300 MHz.
template <class V>
void TmdsLayout(V& v, int& t) {
  v.Num("maxTmdsMHz", t, {{0, 0, 8}}, F::Times5);
}

// The first three flags decide how ParseHdmi reads what follows: latency and interlacedLatency
// announce a two-byte group each, and hdmiVideo announces the video flags, the VICs and the 3D
// fields.
template <class V>
void PresenceLayout(V& v, H::Presence& p) {
  v.Num("latency", p.latency, {{0, 7, 1}}, F::Flag);
  v.Num("interlacedLatency", p.interlacedLatency, {{0, 6, 1}}, F::Flag);
  v.Num("hdmiVideo", p.video, {{0, 5, 1}}, F::Flag);
  v.Num("reserved", p.reserved, {{0, 4, 1}});
  v.Num("contentTypes", p.contentTypes, {{0, 0, 4}});
}

// Shared by the progressive and the interlaced pair, which have the same two-byte form.
template <class V>
void LatencyLayout(V& v, H::Latency& l) {
  v.Num("video", l.video, {{0, 0, 8}});
  v.Num("audio", l.audio, {{1, 0, 8}});
}

// multi3d governs the 3D fields further on: 1 adds the two-byte structureAll, 2 adds structureAll
// and a two-byte mask, and 0 or 3 adds neither.
template <class V>
void VideoFlagsLayout(V& v, H::Video& d) {
  v.Num("present3d", d.present3d, {{0, 7, 1}}, F::Flag);
  v.Num("multi3d", d.multi3d, {{0, 5, 2}});
  v.Num("imageSize", d.imageSize, {{0, 3, 2}});
  v.Num("reserved", d.reserved, {{0, 0, 3}});
}

// One 3D entry, of one or two bytes. The structure must come before the test, since its value says
// whether a second byte exists: 0x26 is place 2, structure 6 and complete, while 0x28 is structure
// 8 and takes its detail from the next byte.
template <class V>
void OrderLayout(V& v, H::VicOrder& o) {
  v.Num("place", o.place, {{0, 4, 4}});
  v.Num("structure", o.structure, {{0, 0, 4}});
  if (o.structure >= 8) {
    v.Num("detail", o.detail, {{1, 4, 4}});
    v.Num("reserved", o.reserved, {{1, 0, 4}});
  }
}

// The bytes the 3D fields take, from the flags they follow.
std::size_t ThreeDSize(const H::Video& video, const H::ThreeD& d) {
  // Must count the same bytes that EncodeHdmi writes, as the result becomes the length in the
  // block. With multi3d 2, one order of structure 0 and one of structure 8, it is 2 + 2 + 1 + 2 =
  // 7.
  std::size_t n = video.multi3d == 1 || video.multi3d == 2 ? 2 : 0;
  if (video.multi3d == 2) n += 2;
  for (const H::VicOrder& o : d.orders) n += o.structure >= 8 ? 2 : 1;
  return n;
}

// The 3D fields of `length` bytes from `at`, when they fill them exactly.
std::optional<H::ThreeD> ReadThreeD(const Bytes& p, std::size_t at, std::size_t length,
                                    const H::Video& video) {
  // The announced length may run past the payload. The caller then keeps the bytes raw instead of
  // reading a partial set of fields.
  if (at + length > p.size()) return std::nullopt;
  const std::size_t end = at + length;
  H::ThreeD d;
  if (video.multi3d == 1 || video.multi3d == 2) {
    if (at + 2 > end) return std::nullopt;
    // Both 16-bit fields are stored high byte first: 0x01 0x41 gives 0x0141.
    d.structureAll = p[at] << 8 | p[at + 1];
    at += 2;
  }
  if (video.multi3d == 2) {
    if (at + 2 > end) return std::nullopt;
    d.mask = p[at] << 8 | p[at + 1];
    at += 2;
  }
  // The orders have no count of their own and run to the end of the announced length, so a length
  // used up by the fields above leaves the list empty.
  while (at < end) {
    H::VicOrder o;
    // The low nibble is looked at before the layout runs, because it settles the entry's size and
    // so whether the entry still fits.
    o.structure = p[at] & 0x0F;
    const std::size_t size = o.structure >= 8 ? 2 : 1;
    // A two-byte entry whose second byte lies beyond the length makes the whole set unreadable: a
    // length of 1 holding 0x28 gives no 3D fields at all.
    if (at + size > end) return std::nullopt;
    Bytes two(p.begin() + static_cast<std::ptrdiff_t>(at),
              p.begin() + static_cast<std::ptrdiff_t>(at + size));
    // Padding a one-byte entry gives the layout a two-byte buffer in either case. The added zero
    // reaches no field, as OrderLayout leaves byte 1 alone below structure 8.
    two.resize(2, 0);
    BitReader r{two.data()};
    OrderLayout(r, o);
    d.orders.push_back(o);
    at += size;
  }
  return d;
}

// Walks the groups with `at` as the first byte not yet taken. A group moves `at` once it has been
// read whole, so whatever the walk can't place is still ahead of `at` at the end and is kept as
// extra.
bool ParseHdmi(const Bytes& p, DataBlockValue& value) {
  H h;
  if (!ReadLayout(p, 0, 5, h, [](auto& v, H& x) { AddressLayout(v, x); })) return false;
  std::size_t at = 5;
  // Reads one group into a fresh value and stores it in the optional slot on success. A group that
  // does not fit leaves its slot empty and `at` where it was.
  auto group = [&](auto& slot, std::size_t size, auto layout) {
    typename std::remove_reference_t<decltype(slot)>::value_type g{};
    if (!ReadLayout(p, at, size, g, layout)) return false;
    slot = g;
    at += size;
    return true;
  };
  // The walk is a lambda called on the spot, so that a return ends the walk but not the parse: the
  // bytes left over are still collected below. A block that stops early is therefore valid, with
  // its later groups absent.
  [&] {
    if (!group(h.features, 1, [](auto& v, H::Features& f) { FeaturesLayout(v, f); })) return;
    if (!group(h.maxTmds, 1, [](auto& v, int& t) { TmdsLayout(v, t); })) return;
    if (!group(h.presence, 1, [](auto& v, H::Presence& x) { PresenceLayout(v, x); })) return;
    const auto latency = [](auto& v, H::Latency& l) { LatencyLayout(v, l); };
    // The interlaced pair is looked for inside the latency case. An interlaced flag without the
    // latency flag takes no bytes, and the walk goes on to the video fields.
    if (h.presence->latency) {
      if (!group(h.latency, 2, latency)) return;
      if (h.presence->interlacedLatency && !group(h.interlacedLatency, 2, latency)) return;
    }
    // The flags byte and the byte of lengths after it are needed together. If just one byte
    // remains, it goes to extra.
    if (!h.presence->video || at + 2 > p.size()) return;
    H::Video video;
    ReadLayout(p, at, 1, video, [](auto& v, H::Video& x) { VideoFlagsLayout(v, x); });
    // The second byte packs two lengths: 0x45 means 2 HDMI VICs (top three bits) and 5 bytes of 3D
    // fields (low five).
    const std::size_t vics = p[at + 1] >> 5, length3d = p[at + 1] & 0x1F;
    // `at` has not moved yet, so when the VICs overrun the payload the flags and length bytes stay
    // in extra with them, and h.video stays empty.
    if (at + 2 + vics > p.size()) return;
    video.hdmiVics.assign(p.begin() + static_cast<std::ptrdiff_t>(at + 2),
                          p.begin() + static_cast<std::ptrdiff_t>(at + 2 + vics));
    at += 2 + vics;
    h.video = video;
    // Either the 3D fields were read and their length can be worked out again, or the announced
    // length is kept in length3d while the bytes themselves fall into extra. Both ways the encoder
    // can write the same length byte.
    h.threeD = ReadThreeD(p, at, length3d, video);
    if (h.threeD)
      at += length3d;
    else
      h.length3d = static_cast<int>(length3d);
  }();
  h.extra.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  value = std::move(h);
  return true;
}

// Writes the groups in the order ParseHdmi reads them. What is written follows from which
// optionals are set, not from the flags in presence, so code that adds or drops a group has to
// change the matching flag too.
Bytes EncodeHdmi(const DataBlockValue& value) {
  const H& h = std::get<H>(value);
  Bytes out;
  WriteLayout(out, 5, h, [](auto& v, H& x) { AddressLayout(v, x); });
  if (h.features) WriteLayout(out, 1, *h.features, [](auto& v, H::Features& f) { FeaturesLayout(v, f); });
  if (h.maxTmds) WriteLayout(out, 1, *h.maxTmds, [](auto& v, int& t) { TmdsLayout(v, t); });
  if (h.presence) WriteLayout(out, 1, *h.presence, [](auto& v, H::Presence& x) { PresenceLayout(v, x); });
  const auto latency = [](auto& v, H::Latency& l) { LatencyLayout(v, l); };
  if (h.latency) WriteLayout(out, 2, *h.latency, latency);
  if (h.interlacedLatency) WriteLayout(out, 2, *h.interlacedLatency, latency);
  if (h.video) {
    WriteLayout(out, 1, *h.video, [](auto& v, H::Video& x) { VideoFlagsLayout(v, x); });
    // The length is computed from the 3D fields when there are any, so edits to the orders need no
    // separate update. The stored length3d serves for fields that could not be read.
    const std::size_t length3d = h.threeD ? ThreeDSize(*h.video, *h.threeD) : h.length3d.value_or(0);
    // The VIC count has three bits, hence the limit of 7 that ReadHdmi sets on the list.
    out.push_back(static_cast<std::uint8_t>(h.video->hdmiVics.size() << 5 | (length3d & 0x1F)));
    for (int vic : h.video->hdmiVics) out.push_back(static_cast<std::uint8_t>(vic));
    if (h.threeD) {
      const H::ThreeD& d = *h.threeD;
      if (h.video->multi3d == 1 || h.video->multi3d == 2) {
        out.push_back(static_cast<std::uint8_t>(d.structureAll >> 8));
        out.push_back(static_cast<std::uint8_t>(d.structureAll));
      }
      if (h.video->multi3d == 2) {
        out.push_back(static_cast<std::uint8_t>(d.mask >> 8));
        out.push_back(static_cast<std::uint8_t>(d.mask));
      }
      // The size handed to WriteLayout must agree with the test inside OrderLayout, which writes
      // to byte 1 from structure 8 on.
      for (const H::VicOrder& o : d.orders)
        WriteLayout(out, o.structure >= 8 ? 2 : 1, o, [](auto& v, H::VicOrder& x) { OrderLayout(v, x); });
    }
  }
  // Extra comes last because it holds the bytes from where the parser's walk stopped.
  out.insert(out.end(), h.extra.begin(), h.extra.end());
  return out;
}

// Writes an optional group as an object under its key. An empty group gets no key, which ReadGroup
// takes as absent, so absence survives the trip through JSON.
template <class T, class Layout>
void PutGroup(JsonValue& entry, const char* key, const std::optional<T>& g, Layout layout) {
  if (!g) return;
  JsonValue object = Object();
  JsonWriter w{object};
  layout(w, const_cast<T&>(*g));
  PutNew(entry, key, std::move(object));
}

// Groups become nested objects, while the OUI, the address and maxTmdsMHz sit directly in the
// entry. ReadHdmi expects the same shape.
void WriteHdmi(const DataBlockValue& value, JsonValue& entry) {
  const H& h = std::get<H>(value);
  JsonWriter w{entry};
  AddressLayout(w, const_cast<H&>(h));
  PutGroup(entry, "features", h.features, [](auto& v, H::Features& f) { FeaturesLayout(v, f); });
  if (h.maxTmds) TmdsLayout(w, const_cast<int&>(*h.maxTmds));
  PutGroup(entry, "presence", h.presence, [](auto& v, H::Presence& x) { PresenceLayout(v, x); });
  const auto latency = [](auto& v, H::Latency& l) { LatencyLayout(v, l); };
  PutGroup(entry, "latency", h.latency, latency);
  PutGroup(entry, "interlacedLatency", h.interlacedLatency, latency);
  if (h.video) {
    PutGroup(entry, "video", h.video, [](auto& v, H::Video& x) { VideoFlagsLayout(v, x); });
    JsonValue vics;
    vics.kind = JsonValue::Array;
    for (int vic : h.video->hdmiVics) vics.items.push_back(NumberValue(vic));
    // The VICs are added to the object that PutGroup has just made, so this has to come after it.
    // They are a list, which the bit layout can't express.
    At(entry, "video", true)->members.push_back({"hdmiVics", std::move(vics)});
  }
  if (h.threeD) {
    JsonValue d = Object();
    // The keys follow multi3d just as the bytes do, and ReadHdmi asks for structureAll and mask
    // under the same conditions. Reading h.video here relies on 3D fields being set together with
    // video, as both readers do.
    if (h.video->multi3d == 1 || h.video->multi3d == 2)
      d.members.push_back({"structureAll", NumberValue(h.threeD->structureAll)});
    if (h.video->multi3d == 2) d.members.push_back({"mask", NumberValue(h.threeD->mask)});
    JsonValue orders;
    orders.kind = JsonValue::Array;
    for (const H::VicOrder& o : h.threeD->orders) {
      JsonValue object = Object();
      JsonWriter ow{object};
      OrderLayout(ow, const_cast<H::VicOrder&>(o));
      orders.items.push_back(std::move(object));
    }
    d.members.push_back({"orders", std::move(orders)});
    PutNew(entry, "threeD", std::move(d));
  }
  if (h.length3d) PutNew(entry, "length3d", NumberValue(*h.length3d));
  PutBytes(entry, "extra", h.extra);
}

// Reads an optional group: a missing key succeeds and leaves g empty, while a present one must
// pass its layout without an error before g is set. Errors name the full path, such as
// "blocks.1.dataBlocks.4.features." followed by the field.
template <class T, class Layout>
bool ReadGroup(const JsonValue& entry, const std::string& at, const char* key, std::optional<T>& g,
               std::string& error, std::vector<std::string>* stored, Layout layout) {
  const JsonValue* object = entry.Find(key);
  if (!object) return true;
  T t{};
  JsonReader r{*object, at + key + ".", error, stored};
  layout(r, t);
  if (!error.empty()) return false;
  g = t;
  return true;
}

// The result is moved into value at the very end, so a failed read leaves the caller's value as it
// was.
bool ReadHdmi(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
              std::vector<std::string>* stored) {
  H h;
  JsonReader r{entry, at, error, stored};
  AddressLayout(r, h);
  if (!error.empty()) return false;
  if (!ReadGroup(entry, at, "features", h.features, error, stored,
                 [](auto& v, H::Features& f) { FeaturesLayout(v, f); }))
    return false;
  // This field has no object of its own, so its key is tested first; the layout is run only when
  // the block has the byte.
  if (entry.Find("maxTmdsMHz")) {
    int t = 0;
    TmdsLayout(r, t);
    if (!error.empty()) return false;
    h.maxTmds = t;
  }
  const auto latency = [](auto& v, H::Latency& l) { LatencyLayout(v, l); };
  if (!ReadGroup(entry, at, "presence", h.presence, error, stored,
                 [](auto& v, H::Presence& x) { PresenceLayout(v, x); }) ||
      !ReadGroup(entry, at, "latency", h.latency, error, stored, latency) ||
      !ReadGroup(entry, at, "interlacedLatency", h.interlacedLatency, error, stored, latency) ||
      !ReadGroup(entry, at, "video", h.video, error, stored,
                 [](auto& v, H::Video& x) { VideoFlagsLayout(v, x); }))
    return false;
  if (h.video) {
    const std::string here = at + "video.hdmiVics";
    // The path is recorded before the checks, so it is listed even when the list turns out to be
    // missing or wrong.
    if (stored) stored->push_back(here);
    const JsonValue* vics = entry.Find("video")->Find("hdmiVics");
    // The list is required once video is given, though it may be empty.
    if (!vics || vics->kind != JsonValue::Array || vics->items.size() > 7) {
      error = here + ": a list of at most 7 HDMI VICs";
      return false;
    }
    for (const JsonValue& vic : vics->items) {
      const std::optional<std::int64_t> n = vic.AsInteger();
      if (!n || *n < 0 || *n > 0xFF) {
        error = here + ": " + vic.Dump() + " is no byte";
        return false;
      }
      h.video->hdmiVics.push_back(static_cast<int>(*n));
    }
  }
  if (const JsonValue* d = entry.Find("threeD")) {
    // Without the video flags there is no multi3d to tell which 3D fields to expect, and the
    // encoder writes 3D fields only as part of the video group.
    if (!h.video) {
      error = at + "threeD: 3D fields follow the HDMI video fields";
      return false;
    }
    H::ThreeD three;
    const std::string here = at + "threeD.";
    if ((h.video->multi3d == 1 || h.video->multi3d == 2) &&
        !ReadNumber(*d, here, "structureAll", 0xFFFF, three.structureAll, false, error, stored))
      return false;
    if (h.video->multi3d == 2 && !ReadNumber(*d, here, "mask", 0xFFFF, three.mask, false, error, stored))
      return false;
    if (stored) stored->push_back(here + "orders");
    const JsonValue* orders = d->Find("orders");
    if (!orders || orders->kind != JsonValue::Array) {
      error = here + "orders: a list";
      return false;
    }
    for (std::size_t k = 0; k < orders->items.size(); ++k) {
      H::VicOrder o;
      JsonReader orderReader{orders->items[k], here + "orders." + std::to_string(k) + ".", error, stored};
      OrderLayout(orderReader, o);
      if (!error.empty()) return false;
      three.orders.push_back(o);
    }
    // The length has five bits in the block. With multi3d 2 the fixed fields take 4 bytes, which
    // leaves room for 27 one-byte orders.
    if (ThreeDSize(*h.video, three) > 0x1F) {
      error = here + "orders: the 3D fields take at most 31 bytes";
      return false;
    }
    h.threeD = three;
  }
  // The -1 lies outside the accepted range, so it marks an absent key and stays distinct from a
  // given length of 0.
  int length3d = -1;
  if (!ReadNumber(entry, at, "length3d", 0x1F, length3d, true, error, stored)) return false;
  if (length3d >= 0) h.length3d = length3d;
  // 26 bytes is the 31-byte payload limit less the five bytes of OUI and address.
  if (!ReadHex(entry, at, "extra", 26, h.extra, true, error, stored)) return false;
  value = std::move(h);
  return true;
}

// The VICs of the block's video data blocks, in order: the HDMI 3D fields
// name them by place.
std::vector<VicEntry> ListedVics(const CtaBlock& block) {
  // Places run on across blocks: if the first video block lists 10 VICs, place 10 is the first VIC
  // of the second.
  std::vector<VicEntry> vics;
  for (const CtaDataBlock& db : block.dataBlocks)
    if (const auto* v = std::get_if<VideoDataBlock>(&db.value))
      vics.insert(vics.end(), v->svds.begin(), v->svds.end());
  return vics;
}

// The 3D fields: the flags, the structures every listed VIC (or those of the
// mask) supports, and the VICs named by place with a structure of their own.
void PrintHdmi3d(const H& h, const DataBlockPlace& place, DecodedSection& section) {
  if (!h.video || !h.threeD) return;
  const H::Video& v = *h.video;
  const H::ThreeD& d = *h.threeD;
  // The position of the video flags byte, from which the later positions are counted.
  const int at = place.payloadAt + HdmiVideoAt(h);
  if (v.present3d) AddField(section, "3D", "3D present", at, 1);
  if (v.multi3d == 1) AddField(section, "3D", "All advertised VICs are 3D-capable", at, 1);
  if (v.multi3d == 2) AddField(section, "3D", "3D-capable-VIC mask present", at, 1);
  // An imageSize of 0 maps to null and prints no field.
  static const char* const kSize[] = {nullptr, "aspect ratio", "in units of 1 cm", "in units of 5 cm"};
  if (const char* size = kSize[v.imageSize & 3])
    AddField(section, "Image size", std::string("Base EDID image size is ") + size, at, 1);
  // Skips the flags byte, the length byte and the HDMI VICs to reach the first 3D byte. From here
  // p moves with each field, so every printed line points at its own bytes.
  int p = at + 2 + static_cast<int>(v.hdmiVics.size());
  const std::vector<VicEntry> vics = place.block ? ListedVics(*place.block) : std::vector<VicEntry>{};
  // The index counts from 0 but the message counts from 1: with 5 VICs listed, index 5 prints as
  // "SVD Index 6 is out of range". Without a block the list is empty and every index ends up
  // there.
  const auto vicAt = [&](int index) {
    return index < static_cast<int>(vics.size()) ? Format("VIC %d", vics[static_cast<std::size_t>(index)].vic)
                                                 : Format("SVD Index %d is out of range", index + 1);
  };
  if (v.multi3d == 1 || v.multi3d == 2) {
    static const std::pair<int, const char*> kAll[] = {{15, "Side-by-side (half, quincunx)"},
                                                       {8, "Side-by-side (half, horizontal)"},
                                                       {6, "Top-and-bottom"},
                                                       {5, "L + depth + gfx + gfx-depth"},
                                                       {4, "L + depth"},
                                                       {3, "Side-by-side (full)"},
                                                       {2, "Line-alternative"},
                                                       {1, "Field-alternative"},
                                                       {0, "Frame-packing"}};
    // One line for each set bit that has a name, highest first: 0x0141 prints the horizontal
    // side-by-side, top-and-bottom and frame-packing lines.
    for (const auto& [bit, name] : kAll)
      if (d.structureAll & (1 << bit)) AddField(section, "3D structure", name, p, 2);
    p += 2;
  }
  if (v.multi3d == 2) {
    // Bit k of the mask stands for the VIC at place k, so the mask reaches the first 16 listed
    // VICs.
    for (int k = 0; k < 16; ++k)
      if (d.mask & (1 << k)) AddField(section, "3D-capable VIC", vicAt(k), p, 2);
    p += 2;
  }
  static const char* const kStructure[] = {
      "frame packing", "field alternative",           "line alternative", "side-by-side (full)",
      "L + depth",     "L + depth + gfx + gfx-depth", "top-and-bottom"};
  static const char* const kDetail[] = {"any subsampling",
                                        "horizontal",
                                        "not in use",
                                        "not in use",
                                        "not in use",
                                        "not in use",
                                        "all quincunx combinations",
                                        "quincunx odd/left, odd/right",
                                        "quincunx odd/left, even/right",
                                        "quincunx even/left, odd/right",
                                        "quincunx even/left, even/right"};
  for (const H::VicOrder& o : d.orders) {
    const int size = o.structure >= 8 ? 2 : 1;
    // Structures 0 to 6 take their name from the table and 8 adds its detail, with details past
    // the table shown as reserved. The rest, 7 included, print as unknown with their number.
    std::string text = o.structure < 7 ? kStructure[o.structure]
                       : o.structure == 8
                           ? std::string("side-by-side, ") + (o.detail < 11 ? kDetail[o.detail] : "reserved")
                           : Format("unknown (0x%02x)", o.structure);
    AddField(section, "3D VIC capability", vicAt(o.place) + " (" + text + ")", p, size);
    p += size;
  }
}

void PrintHdmi(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const H& hdmi = std::get<H>(value);
  // The decoded values come from h, while the optionals in hdmi tell whether a byte was there at
  // all.
  const HdmiInfo h = HdmiInfoOf(hdmi, place.offset);
  const int first = place.payloadAt;
  AddField(section, "Physical address", h.physicalAddress, first + 3, 2);
  if (hdmi.features) {
    std::string flags;
    for (const std::string& d : h.deepColor) flags += (flags.empty() ? "" : ", ") + d;
    if (h.supportsAi) flags += std::string(flags.empty() ? "" : ", ") + "Supports_AI";
    if (h.dviDual) flags += std::string(flags.empty() ? "" : ", ") + "DVI_Dual";
    // "none" means the byte is present with no flag set; a block without the byte gets no line.
    AddField(section, "Deep colour", flags.empty() ? "none" : flags, first + 5, 1);
  }
  if (hdmi.maxTmds)
    AddField(section, "Max TMDS clock", h.maxTmdsMHz ? Format("%d MHz", h.maxTmdsMHz) : "not given",
             first + 6, 1);
  // -1 marks a latency the block does not carry; the line appears when at least one of the pair is
  // known.
  if (h.videoLatencyMs != -1 || h.audioLatencyMs != -1)
    AddField(section, "Latency",
             "video " + LatencyText(h.videoLatencyMs) + ", audio " + LatencyText(h.audioLatencyMs),
             first + HdmiLatencyAt(), 2);
  if (h.interlacedVideoLatencyMs != -1 || h.interlacedAudioLatencyMs != -1)
    AddField(section, "Interlaced latency",
             "video " + LatencyText(h.interlacedVideoLatencyMs) + ", audio " +
                 LatencyText(h.interlacedAudioLatencyMs),
             first + HdmiLatencyAt() + 2, 2);
  // The VICs of a block that runs past the offset are not listed.
  if (hdmi.video && !place.cut) {
    // The VICs start two bytes after the video flags, past the flags and the length byte.
    const int vicsAt = first + HdmiVideoAt(hdmi) + 2;
    for (std::size_t k = 0; k < hdmi.video->hdmiVics.size(); ++k) {
      const int vic = hdmi.video->hdmiVics[k], at = vicsAt + static_cast<int>(k);
      AddField(section, Format("HDMI VIC %d", vic), VicText({at, vic, false, FindHdmiVic(vic)}), at, 1);
    }
  }
  PrintHdmi3d(hdmi, place, section);
}

// ---- HDMI Forum (OUI C4-5D-D8): the sink fields after the OUI.

struct HdmiForumKind {
  using Value = HdmiForumVsdb;
  using Codec = Positional<HdmiForumKind>;
  // The OUI alone makes a valid block, so the sink fields may be missing from the end.
  static constexpr std::size_t kMin = 3, kMax = 13;
  template <class V>
  static void Layout(V& v, Value& h) {
    v.Num("oui", h.oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
    // The shared HDMI Forum field list is placed at payload byte 3, right after the OUI.
    HdmiForumLayout(v, h.fields, 3);
  }
};

// ---- AMD FreeSync (OUI 00-00-1A): version, refresh range and flags, then
// from version 2 the luminance codes.

struct AmdKind {
  using Value = AmdVsdb;
  using Codec = Positional<AmdKind>;
  // 13 is one past the last byte the layout names. A block may end anywhere from the OUI on, so
  // each field added here has to keep to byte order and the limit has to grow with it.
  static constexpr std::size_t kMin = 3, kMax = 13;
  template <class V>
  static void Layout(V& v, Value& a) {
    v.Num("oui", a.oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
    v.Num("versionMajor", a.versionMajor, {{3, 0, 8}});
    v.Num("versionMinor", a.versionMinor, {{4, 0, 8}});
    v.Num("minRefreshHz", a.minRefreshHz, {{5, 0, 8}});
    v.Num("maxRefreshHz", a.maxRefreshHz, {{6, 0, 8}});
    v.Num("flags1", a.flags1, {{7, 0, 8}});
    v.Num("flags2", a.flags2, {{8, 0, 8}});
    v.Num("maxLuminanceCode", a.maxLuminance, {{9, 0, 8}});
    v.Num("minLuminanceCode", a.minLuminance, {{10, 0, 8}});
    v.Num("maxLuminanceNoLocalDimmingCode", a.maxLuminanceNoLocalDimming, {{11, 0, 8}});
    v.Num("minLuminanceNoLocalDimmingCode", a.minLuminanceNoLocalDimming, {{12, 0, 8}});
  }
};

// The HDMI Forum block's fields from its version on; a block of fewer than 4
// bytes, or one cut by the descriptor offset, as its bytes.
void PrintHdmiForum(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const auto& f = std::get<HdmiForumVsdb>(value);
  // Encoding the value again gives the payload's bytes and length, needed for the raw output and
  // for the end position below.
  const Bytes payload = HdmiForumKind::Codec::Encode(value);
  if (place.cut || payload.size() < 4) return AddDataBytes(payload, place.payloadAt, section);
  // The fields begin four bytes after the block's start: one header byte and three of OUI. The end
  // passed on is one past the last payload byte.
  AddHdmiForumFields(ForumInfoOf(f, place.offset), place.offset + 4,
                     place.payloadAt + static_cast<int>(payload.size()), section);
}

// AMD FreeSync: version, refresh range and flags, then the luminances; a
// block short of its flags as its bytes.
void PrintAmd(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const std::optional<AmdFreeSync> a = AmdOf(std::get<AmdVsdb>(value), place.offset);
  if (!a) return AddDataBytes(AmdKind::Codec::Encode(value), place.payloadAt, section);
  // Positions below count from the first byte after the OUI, so at + 2 is payload byte 5, the
  // minimum refresh rate.
  const int at = place.payloadAt + 3;
  AddField(section, "Version", Format("%d.%d", a->versionMajor, a->versionMinor), at, 2);
  AddField(section, "Minimum Refresh Rate", Format("%d Hz", a->minRefreshHz), at + 2, 1);
  AddField(section, "Maximum Refresh Rate", Format("%d Hz", a->maxRefreshHz), at + 3, 1);
  // The note appears when any bit of 0xE6 is set: 0x02 gets it, 0x01 does not.
  AddField(section, "Flags 1.x", Format("0x%02x%s", a->flags1, a->flags1 & 0xE6 ? " (MCCS)" : ""), at + 4, 1);
  if (a->flags2) AddField(section, "Flags 2.x", Format("0x%02x", *a->flags2), at + 5, 1);
  // Each luminance is an optional pair of the stored code and its value in cd/m^2. One the block
  // does not reach prints nothing.
  const auto luminance = [&](const char* name, const auto& v, int byte) {
    if (v) AddField(section, name, Format("%d (%.3f cd/m^2)", v->first, v->second), at + byte, 1);
  };
  luminance("Maximum luminance", a->maxLuminance, 6);
  luminance("Minimum luminance", a->minLuminance, 7);
  luminance("Maximum luminance (without local dimming)", a->maxLuminanceNoLocalDimming, 8);
  luminance("Minimum luminance (without local dimming)", a->minLuminanceNoLocalDimming, 9);
}

}  // namespace

// The entries go in the order parse, encode, write JSON, read JSON, print. This codec names no
// printer.
const DataBlockCodec kVendorCodec{ParseVendor, EncodeVendor, WriteVendor, ReadVendor};
const DataBlockCodec kHdmiCodec{ParseHdmi, EncodeHdmi, WriteHdmi, ReadHdmi, PrintHdmi};
const DataBlockCodec kHdmiForumCodec = Positional<HdmiForumKind>::WithPrinter(PrintHdmiForum);
const DataBlockCodec kAmdCodec = Positional<AmdKind>::WithPrinter(PrintAmd);

}  // namespace edid
