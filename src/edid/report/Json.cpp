/*
 * Writes the JSON documents for the summary, findings, byte differences and displays, and reads
 * the summary document back into an image. ShowJson streams the derived keys as text, then parses
 * that text to merge in the model's stored keys. ReadShowJson goes the other way: it encodes the
 * stored keys, runs ShowJson on the result and compares the two documents to find derived keys
 * that were edited to no effect.
 */
#include "report/Json.h"

#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "displayid/private/DisplayId.h"
#include "model/ModelJson.h"
#include "model/private/ImageBytes.h"
#include "report/private/JsonWriter.h"
#include "timings/ModeList.h"

namespace edid {

namespace {

// The names carry their own JSON quotes, so the caller writes them as they are; a severity not
// listed gives a bare null.
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::NotConformant:
      return "\"not conformant\"";
    case Severity::Unparsable:
      return "\"unparsable\"";
    case Severity::Warning:
      return "\"warning\"";
    default:
      return "null";
  }
}

}  // namespace

std::string ShowJson(const std::string& source, const std::string& format, const Image& input) {
  std::ostringstream out;
  const std::size_t blocks = input.Blocks();
  out << "{\"source\": " << JsonString(source)
      << ", \"format\": " << (format.empty() ? "null" : JsonString(format)) << ", \"blocks\": [";
  const EdidModel model = Parse(input);
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = input.Block(n);
    out << (n ? ", " : "") << "{\"index\": " << n;
    // The kind's text directly follows the index value, so it must bring its own leading comma or
    // be empty for the document to parse.
    out << KindOf(model.blocks[n], n).json({model, n});
    // Byte 127 is the last of the 128-byte block and holds its checksum.
    out << ", \"checksum\": " << static_cast<int>(b[127]) << ", \"checksumOk\": " << Bool(ChecksumOk(b))
        << "}";
  }
  out << "], \"modes\": " << List(ListModes(input), [](const ListedMode& m) {
    return "{\"source\": " + JsonString(ModeSourceName(m.source)) +
           ", \"block\": " + std::to_string(m.block) + ", \"offset\": " + std::to_string(m.offset) +
           ", \"where\": " + JsonString(m.where) + ", \"hActive\": " + std::to_string(m.mode.hActive) +
           ", \"vActive\": " + std::to_string(m.mode.vActive) +
           ", \"interlaced\": " + Bool(m.mode.interlaced) + ", \"refreshHz\": " + Number(m.mode.RefreshHz()) +
           ", \"native\": " + Bool(m.native) + "}";
  });
  out << "}";
  // The stored keys of the model join the document; those it always had
  // keep their names.
  std::string error;
  std::optional<JsonValue> document = JsonValue::Parse(out.str(), error);
  // If the text does not parse, it is returned as built, without the stored keys.
  if (!document) return out.str() + "\n";
  AddModelKeys(model, *document);
  return document->Dump() + "\n";
}

namespace {

// Each leaf of `given` that the document made from the bytes read says
// otherwise, and that no stored key holds: a derived key someone changed.
void ChangedDerived(const JsonValue& given, const JsonValue& made, const std::string& path,
                    const std::set<std::string>& stored, std::vector<std::string>& warnings) {
  // A stored path ends the descent, so nothing beneath it is compared or warned about.
  if (stored.count(path)) return;
  if (given.kind == JsonValue::Object && made.kind == JsonValue::Object) {
    // Keys the made document lacks are passed over without a warning. Paths join with dots and
    // array positions count from 0, as in "blocks.0.index".
    for (const auto& [key, value] : given.members)
      if (const JsonValue* other = made.Find(key))
        ChangedDerived(value, *other, path.empty() ? key : path + "." + key, stored, warnings);
    return;
  }
  // Arrays of different length are not matched item by item; they fall through to the comparison
  // below and give one warning for the whole array.
  if (given.kind == JsonValue::Array && made.kind == JsonValue::Array &&
      given.items.size() == made.items.size()) {
    for (std::size_t i = 0; i < given.items.size(); ++i)
      ChangedDerived(given.items[i], made.items[i], path + "." + std::to_string(i), stored, warnings);
    return;
  }
  if (given.Dump() == made.Dump()) return;
  // Numbers written with other digits may still be the same value.
  if (given.kind == JsonValue::Number && made.kind == JsonValue::Number &&
      given.AsNumber() == made.AsNumber())
    return;
  warnings.push_back(path);
}

}  // namespace

// The image is left alone when the text is not JSON or its model cannot be read; after that it is
// replaced. Warnings are appended to what the caller passed and do not make the call fail.
bool ReadShowJson(const std::string& text, Image& image, std::vector<std::string>& warnings,
                  std::string& error) {
  const std::optional<JsonValue> document = JsonValue::Parse(text, error);
  if (!document) {
    error = "not JSON (" + error + ")";
    return false;
  }
  ModelReadResult read;
  if (!ReadModelJson(*document, read, error)) return false;
  image = Encode(read.model);
  Bytes& bytes = image.MutableBytes();
  // A block the document calls right ("checksumOk": true) stays right when
  // its fields were changed by hand; one it calls wrong keeps its checksum.
  const JsonValue* blocks = document->Find("blocks");
  // Bounded by both counts, since the document may list more blocks than the encoded image holds.
  for (std::size_t n = 0; blocks && n < blocks->items.size() && n < BlockCount(bytes); ++n) {
    const JsonValue* ok = blocks->items[n].Find("checksumOk");
    std::uint8_t* b = bytes.data() + n * kBlockSize;
    // Only a literal true recomputes the checksum; a missing key, false or another type leaves the
    // encoded byte. This has to come before the ShowJson call below, which derives its checksum
    // keys from these bytes.
    if (ok && ok->kind == JsonValue::Bool && ok->boolean) b[127] = CorrectChecksum(b);
  }
  // The empty source and format cause no warnings, as both keys are skipped in the comparison.
  const std::optional<JsonValue> made = JsonValue::Parse(ShowJson("", "", image), error);
  if (!made) return false;
  const std::vector<std::string> storedList = StoredPaths(*document);
  const std::set<std::string> stored(storedList.begin(), storedList.end());
  std::vector<std::string> changed;
  for (const auto& [key, value] : document->members) {
    // Where the document came from is not the EDID's.
    if (key == "source" || key == "format") continue;
    if (const JsonValue* other = made->Find(key)) ChangedDerived(value, *other, key, stored, changed);
  }
  for (const std::string& path : changed) {
    // The role is looked up in the document the user gave, and the keys that set the path are
    // joined with commas for the message.
    const PathRole role = RoleOf(*document, path);
    std::string by;
    for (const std::string& s : role.setBy) by += (by.empty() ? "" : ", ") + s;
    warnings.push_back(path + " is derived and was changed; it is set by " + by + " (ignored)");
  }
  return true;
}

std::string CheckJson(const std::string& source, const std::vector<CheckFinding>& findings) {
  std::ostringstream out;
  out << "{\"source\": " << JsonString(source) << ", \"ok\": " << Bool(AllOk(findings))
      << ", \"findings\": [";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const CheckFinding& f = findings[i];
    // A negative block number becomes null.
    out << (i ? ", " : "") << "{\"block\": " << ValueOrNull(f.block) << ", \"ok\": " << Bool(f.ok)
        << ", \"severity\": " << SeverityName(f.severity) << ", \"text\": " << JsonString(f.text)
        << ", \"code\": " << JsonString(f.code) << "}";
  }
  out << "]}\n";
  return out.str();
}

std::string DiffJson(const std::string& a, const std::string& b, std::size_t sizeA, std::size_t sizeB,
                     const std::vector<ByteDiff>& diffs) {
  std::ostringstream out;
  // Equality is taken from the list of differences, not from the sizes, so the caller must pass
  // the complete list.
  out << "{\"a\": " << JsonString(a) << ", \"b\": " << JsonString(b) << ", \"sizeA\": " << sizeA
      << ", \"sizeB\": " << sizeB << ", \"equal\": " << Bool(diffs.empty()) << ", \"differences\": [";
  for (std::size_t i = 0; i < diffs.size(); ++i) {
    const ByteDiff& d = diffs[i];
    // Offset 200 gives block 1, byte 72. The -1 of a byte one image lacks becomes null.
    out << (i ? ", " : "") << "{\"offset\": " << d.offset << ", \"block\": " << d.offset / kBlockSize
        << ", \"byte\": " << d.offset % kBlockSize << ", \"old\": " << ValueOrNull(d.oldValue)
        << ", \"new\": " << ValueOrNull(d.newValue) << ", \"field\": " << JsonString(d.field) << "}";
  }
  out << "]}\n";
  return out.str();
}

std::string DisplaysJson(const std::vector<DisplayInfo>& displays) {
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const DisplayInfo& d = displays[i];
    const DisplayConnector& c = d.connector;
    // The argument is built before the test, so the base fields are read even without an EDID; the
    // result is then dropped for null.
    auto orNull = [&](const std::string& json) { return d.hasEdid ? json : std::string("null"); };
    // The separator holds a line break, which puts each connector on its own line.
    out << (i ? ",\n " : "") << "{\"connector\": " << JsonString(c.connector)
        << ", \"card\": " << (c.card.empty() ? "null" : JsonString(c.card))
        << ", \"name\": " << JsonString(d.name) << ", \"status\": " << JsonString(c.status)
        << ", \"enabled\": " << (c.enabled < 0 ? "null" : Bool(c.enabled == 1))
        << ", \"manufacturer\": " << orNull(JsonString(d.base.manufacturer))
        << ", \"productCode\": " << orNull(std::to_string(d.base.productCode))
        << ", \"monitorName\": " << orNull(JsonString(d.base.monitorName))
        << ", \"preferred\": " << orNull(TimingJson(d.base.preferred))
        << ", \"blocks\": " << orNull(std::to_string(d.blocks))
        << ", \"problem\": " << (d.problem.empty() ? "null" : JsonString(d.problem)) << "}";
  }
  out << "]\n";
  return out.str();
}

}  // namespace edid
