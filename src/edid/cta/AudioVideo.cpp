// The video, audio and speaker allocation data blocks.
#include <utility>

#include "cta/private/Codecs.h"
#include "cta/private/Print.h"

namespace edid {

namespace {

// ---- Video: one short video descriptor a byte, each a VIC, native or not.

bool ParseVideo(const Bytes& payload, DataBlockValue& value) {
  VideoDataBlock v;
  // Any byte is accepted, so this parse cannot fail, and an empty payload gives an empty list.
  // Code 16 is VIC 16, while code 144 is VIC 16 marked native.
  for (std::uint8_t code : payload) v.svds.push_back(VicFromCode(code));
  value = std::move(v);
  return true;
}

// The inverse of ParseVideo, one byte for each entry in the same order. It relies on pairs that
// have a code, which ReadVideo enforces for values coming from JSON.
Bytes EncodeVideo(const DataBlockValue& value) {
  Bytes out;
  for (const VicEntry& e : std::get<VideoDataBlock>(value).svds) out.push_back(CodeFromVic(e));
  return out;
}

void WriteVideo(const DataBlockValue& value, JsonValue& entry) {
  JsonValue svds;
  svds.kind = JsonValue::Array;
  for (const VicEntry& e : std::get<VideoDataBlock>(value).svds) {
    JsonValue svd = Object();
    svd.members.push_back({"vic", NumberValue(e.vic)});
    svd.members.push_back({"native", FlagValue(e.native)});
    svds.items.push_back(std::move(svd));
  }
  PutNew(entry, "svds", std::move(svds));
}

bool ReadVideo(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
               std::vector<std::string>* stored) {
  // The path is recorded before the lookup, so it is listed even when the member turns out to be
  // missing or malformed.
  if (stored) stored->push_back(at + "svds");
  const JsonValue* svds = entry.Find("svds");
  // A data block's length field has five bits, so its payload ends at 31 bytes, and each
  // descriptor takes one.
  if (!svds || svds->kind != JsonValue::Array || svds->items.size() > 31) {
    error = at + "svds: a list of at most 31 short video descriptors";
    return false;
  }
  VideoDataBlock v;
  for (std::size_t k = 0; k < svds->items.size(); ++k) {
    const std::string here = at + "svds." + std::to_string(k) + ".";
    const JsonValue& svd = svds->items[k];
    int vic = 0;
    if (!ReadNumber(svd, here, "vic", 0xFF, vic, false, error, stored)) return false;
    if (stored) stored->push_back(here + "native");
    const JsonValue* native = svd.Find("native");
    if (!native || native->kind != JsonValue::Bool) {
      error = here + "native: true or false";
      return false;
    }
    // Codes 129 to 192 are the native VICs 1 to 64; only those can be native.
    if ((native->boolean && (vic < 1 || vic > 64)) || (vic >= 129 && vic <= 192)) {
      // Both refusals protect the round trip through a single byte. VIC 65 has no native code, and
      // a plain 144 would be read back as native VIC 16. The flag picks the message, so 144 with
      // native set reports that it cannot be native.
      error = here + "vic: " + std::to_string(vic) +
              (native->boolean ? " cannot be native" : " is no code of its own");
      return false;
    }
    v.svds.push_back({vic, native->boolean});
  }
  // Assigned only once every entry has passed, so a failed read leaves the caller's value as it
  // was.
  value = std::move(v);
  return true;
}

// ---- Audio: short audio descriptors, three bytes each; a byte or two past
// the last whole one is carried as it is.

bool ParseAudio(const Bytes& payload, DataBlockValue& value) {
  AudioDataBlock a;
  std::size_t k = 0;
  // Stops when fewer than three bytes remain: a payload of 10 bytes gives descriptors at 0, 3 and
  // 6, and leaves k at 9 with one byte for the tail.
  for (; k + 3 <= payload.size(); k += 3) {
    SadFields sad;
    // The loop condition already guarantees the three bytes, so the result is not tested here as
    // it is in ParseSpeakers.
    ReadLayout(payload, k, 3, sad, [](auto& v, SadFields& f) { SadLayout(v, f); });
    a.sads.push_back(sad);
  }
  a.tail.assign(payload.begin() + static_cast<std::ptrdiff_t>(k), payload.end());
  value = std::move(a);
  return true;
}

Bytes EncodeAudio(const DataBlockValue& value) {
  const auto& a = std::get<AudioDataBlock>(value);
  Bytes out;
  for (const SadFields& sad : a.sads)
    WriteLayout(out, 3, sad, [](auto& v, SadFields& f) { SadLayout(v, f); });
  // The tail must follow the descriptors, or the bytes would not come back in the order ParseAudio
  // took them.
  out.insert(out.end(), a.tail.begin(), a.tail.end());
  return out;
}

void WriteAudio(const DataBlockValue& value, JsonValue& entry) {
  const auto& a = std::get<AudioDataBlock>(value);
  JsonValue sads;
  sads.kind = JsonValue::Array;
  for (const SadFields& sad : a.sads) {
    JsonValue object = Object();
    JsonWriter w{object};
    // SadLayout takes a mutable reference because the same layout also fills the fields when
    // reading. The writer must leave them alone, since the cast reaches into the caller's const
    // value.
    SadLayout(w, const_cast<SadFields&>(sad));
    sads.items.push_back(std::move(object));
  }
  PutNew(entry, "sads", std::move(sads));
  PutBytes(entry, "sadTail", a.tail);
}

bool ReadAudio(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
               std::vector<std::string>* stored) {
  if (stored) stored->push_back(at + "sads");
  const JsonValue* sads = entry.Find("sads");
  // Ten descriptors take 30 of the 31 payload bytes a block can have; eleven would need 33.
  if (!sads || sads->kind != JsonValue::Array || sads->items.size() > 10) {
    error = at + "sads: a list of at most 10 short audio descriptors";
    return false;
  }
  AudioDataBlock a;
  for (std::size_t k = 0; k < sads->items.size(); ++k) {
    SadFields sad;
    JsonReader r{sads->items[k], at + "sads." + std::to_string(k) + ".", error, stored};
    SadLayout(r, sad);
    // SadLayout returns nothing, so a bad field shows only as text in error. The string therefore
    // has to be empty on entry, or an old message would fail the first descriptor.
    if (!error.empty()) return false;
    a.sads.push_back(sad);
  }
  // At most two bytes, because a third would make another whole descriptor on the next parse.
  if (!ReadHex(entry, at, "sadTail", 2, a.tail, true, error, stored)) return false;
  value = std::move(a);
  return true;
}

// ---- Speaker allocation: three bytes of speaker bits.

template <class V>
void SpeakerLayout(V& v, SpeakerDataBlock& s) {
  // One number spread over three whole bytes, lowest first: bytes 01 02 00 give 0x000201, or 513.
  // Parsing, encoding and both JSON directions share this layout, so a change here alters all of
  // them together.
  v.Num("allocation", s.allocation, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
}

bool ParseSpeakers(const Bytes& payload, DataBlockValue& value) {
  SpeakerDataBlock s;
  // Fails on a payload shorter than three bytes, before value is touched; the iterator arithmetic
  // on the next line depends on that.
  if (!ReadLayout(payload, 0, 3, s, [](auto& v, SpeakerDataBlock& f) { SpeakerLayout(v, f); })) return false;
  s.extra.assign(payload.begin() + 3, payload.end());
  value = std::move(s);
  return true;
}

Bytes EncodeSpeakers(const DataBlockValue& value) {
  const auto& s = std::get<SpeakerDataBlock>(value);
  Bytes out;
  WriteLayout(out, 3, s, [](auto& v, SpeakerDataBlock& f) { SpeakerLayout(v, f); });
  out.insert(out.end(), s.extra.begin(), s.extra.end());
  return out;
}

void WriteSpeakers(const DataBlockValue& value, JsonValue& entry) {
  const auto& s = std::get<SpeakerDataBlock>(value);
  // Writes straight into the block's own entry, so allocation sits beside extra instead of in a
  // nested object as each audio descriptor does.
  JsonWriter w{entry};
  SpeakerLayout(w, const_cast<SpeakerDataBlock&>(s));
  PutBytes(entry, "extra", s.extra);
}

bool ReadSpeakers(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
                  std::vector<std::string>* stored) {
  SpeakerDataBlock s;
  JsonReader r{entry, at, error, stored};
  SpeakerLayout(r, s);
  // The error test comes first, so extra is not read after a bad allocation. Its limit of 28 is
  // what the three allocation bytes leave of 31.
  if (!error.empty() || !ReadHex(entry, at, "extra", 28, s.extra, true, error, stored)) return false;
  value = std::move(s);
  return true;
}

void PrintVideo(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const auto& svds = std::get<VideoDataBlock>(value).svds;
  for (std::size_t k = 0; k < svds.size(); ++k) {
    // One byte for each entry makes the index the byte offset too: with a payload at 5, the third
    // descriptor is at 7.
    const int at = place.payloadAt + static_cast<int>(k);
    const VicEntry& e = svds[k];
    AddField(section, Format("VIC %d", e.vic), VicText({at, e.vic, e.native, FindVic(e.vic)}), at, 1);
  }
}

// A VIC the table lacks is no CTA-861 code.
void CheckVideo(const DataBlockValue& value, const DataBlockPlace& place, int block,
                std::vector<CheckFinding>& findings) {
  const auto& svds = std::get<VideoDataBlock>(value).svds;
  for (std::size_t k = 0; k < svds.size(); ++k) {
    const int at = place.payloadAt + static_cast<int>(k);
    // Looks up the VIC after decoding, so a native code is judged by its plain number: 144 is
    // checked as VIC 16.
    if (!FindVic(svds[k].vic))
      findings.push_back(Fault(block, Severity::NotConformant,
                               Format("VIC %d at %d is no CTA-861 code", svds[k].vic, at), "unknown-vic", at,
                               1));
  }
}

void PrintAudio(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const auto& sads = std::get<AudioDataBlock>(value).sads;
  for (std::size_t k = 0; k < sads.size(); ++k) {
    // Descriptors are three bytes apart, so with a payload at 5 the second is at 8. Tail bytes get
    // no field here.
    const int at = place.payloadAt + 3 * static_cast<int>(k);
    AddField(section, "Audio " + std::to_string(k + 1), AudioText(AudioOf(sads[k], at)), at, 3);
  }
}

void PrintSpeakers(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const int allocation = std::get<SpeakerDataBlock>(value).allocation;
  std::string text;
  // Bit k of the allocation goes with SpeakerName(k), and the names are joined by single spaces.
  // Set bits without a name are skipped, so an allocation holding only such bits prints "none".
  for (int k = 0; k < 24; ++k)
    if (allocation >> k & 1 && SpeakerName(k)) text += std::string(text.empty() ? "" : " ") + SpeakerName(k);
  AddField(section, "Speakers", text.empty() ? "none" : text, place.payloadAt, 3);
}

}  // namespace

// The functions are matched by position, so their order must follow the members of DataBlockCodec.
// The audio and speaker entries stop before the check, which leaves that last member at its
// default.
const DataBlockCodec kVideoCodec{ParseVideo, EncodeVideo, WriteVideo, ReadVideo, PrintVideo, CheckVideo};
const DataBlockCodec kAudioCodec{ParseAudio, EncodeAudio, WriteAudio, ReadAudio, PrintAudio};
const DataBlockCodec kSpeakerCodec{ParseSpeakers, EncodeSpeakers, WriteSpeakers, ReadSpeakers, PrintSpeakers};

}  // namespace edid
