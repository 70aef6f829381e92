#include <algorithm>

#include "displayid/private/Kind.h"
#include "model/private/JsonFields.h"

namespace edid {

namespace {

using namespace doc;

constexpr int kTag = 0x70;
constexpr int kFirstDataBlock = 5;
constexpr int kChecksum = 127;

}  // namespace

ModelBlock ParseDisplayIdBlock(const std::uint8_t* b) {
  DisplayIdBlock d;
  d.version = b[1];
  d.sectionLength = b[2];
  d.productType = b[3];
  d.extensionCount = b[4];
  // The section's checksum follows its data blocks, before the block's own.
  const int end = kFirstDataBlock + d.sectionLength;
  const int limit = std::min(end, kChecksum);
  int at = kFirstDataBlock;
  while (at + 3 <= limit) {
    const int length = b[at + 2];
    // Zeros after the last block are padding.
    if (b[at] == 0 && length == 0) break;
    if (at + 3 + length > limit) break;
    DisplayIdDataBlockValue db;
    db.tag = b[at];
    db.revision = b[at + 1];
    db.payload.assign(b + at + 3, b + at + 3 + length);
    d.dataBlocks.push_back(std::move(db));
    at += 3 + length;
  }
  d.sectionTail.assign(b + at, b + limit);
  if (end < kChecksum) {
    d.sectionChecksum = b[end];
    d.padding.assign(b + end + 1, b + kChecksum);
  }
  d.checksum = b[kChecksum];
  return {d};
}

void EncodeDisplayIdBlock(const ModelBlock& value, std::uint8_t* b) {
  const auto& d = std::get<DisplayIdBlock>(value.value);
  std::fill(b, b + kChecksum, 0);
  b[0] = kTag;
  b[1] = static_cast<std::uint8_t>(d.version);
  b[2] = static_cast<std::uint8_t>(d.sectionLength);
  b[3] = static_cast<std::uint8_t>(d.productType);
  b[4] = static_cast<std::uint8_t>(d.extensionCount);
  int at = kFirstDataBlock;
  auto put = [&](int c) {
    if (at < kChecksum) b[at] = static_cast<std::uint8_t>(c);
    ++at;
  };
  for (const DisplayIdDataBlockValue& db : d.dataBlocks) {
    put(db.tag);
    put(db.revision);
    put(static_cast<int>(db.payload.size()));
    for (std::uint8_t c : db.payload) put(c);
  }
  for (std::uint8_t c : d.sectionTail) put(c);
  if (d.sectionChecksum >= 0) put(d.sectionChecksum);
  for (std::uint8_t c : d.padding) put(c);
  b[kChecksum] = static_cast<std::uint8_t>(d.checksum);
}

void WriteDisplayIdJson(const ModelBlock& value, JsonValue& object) {
  const auto& d = std::get<DisplayIdBlock>(value.value);
  Put(object, "tag", NumberValue(kTag));
  Put(object, "sectionVersion", NumberValue(d.version));
  Put(object, "sectionLength", NumberValue(d.sectionLength));
  Put(object, "productTypeCode", NumberValue(d.productType));
  Put(object, "extensionCount", NumberValue(d.extensionCount));
  JsonValue* list = At(object, "dataBlocks", true);
  if (list->kind == JsonValue::Null) list->kind = JsonValue::Array;
  for (std::size_t i = 0; i < d.dataBlocks.size(); ++i) {
    if (list->items.size() <= i) list->items.push_back(Object());
    JsonValue& entry = list->items[i];
    const DisplayIdDataBlockValue& db = d.dataBlocks[i];
    Put(entry, "tag", NumberValue(db.tag));
    Put(entry, "revision", NumberValue(db.revision));
    Put(entry, "payload", Str(Hex(db.payload)));
  }
  // Zeros to the section's end are what a reader assumes.
  if (std::any_of(d.sectionTail.begin(), d.sectionTail.end(), [](std::uint8_t c) { return c != 0; }))
    Put(object, "sectionTail", Str(Hex(d.sectionTail)));
  JsonValue none;
  Put(object, "sectionChecksum", d.sectionChecksum >= 0 ? NumberValue(d.sectionChecksum) : none);
  if (std::any_of(d.padding.begin(), d.padding.end(), [](std::uint8_t c) { return c != 0; }))
    Put(object, "padding", Str(Hex(d.padding)));
  Put(object, "checksum", NumberValue(d.checksum));
}

bool ReadDisplayIdJson(const JsonValue& object, const std::string& prefix, ModelBlock& value,
                       std::string& error, std::vector<std::string>* stored) {
  DisplayIdBlock d;
  if (!ReadNumber(object, prefix, "sectionVersion", 0xFF, d.version, false, error, stored) ||
      !ReadNumber(object, prefix, "sectionLength", 0xFF, d.sectionLength, false, error, stored) ||
      !ReadNumber(object, prefix, "productTypeCode", 0xFF, d.productType, false, error, stored) ||
      !ReadNumber(object, prefix, "extensionCount", 0xFF, d.extensionCount, false, error, stored))
    return false;
  const JsonValue* list = object.Find("dataBlocks");
  if (!list || list->kind != JsonValue::Array) {
    error = prefix + "dataBlocks: a list";
    return false;
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& entry = list->items[i];
    const std::string at = prefix + "dataBlocks." + std::to_string(i) + ".";
    DisplayIdDataBlockValue db;
    if (!ReadNumber(entry, at, "tag", 0xFF, db.tag, false, error, stored) ||
        !ReadNumber(entry, at, "revision", 0xFF, db.revision, false, error, stored) ||
        !ReadHex(entry, at, "payload", 0xFF, db.payload, false, error, stored))
      return false;
    bytes += 3 + db.payload.size();
    d.dataBlocks.push_back(std::move(db));
  }
  if (!ReadHex(object, prefix, "sectionTail", 122, d.sectionTail, true, error, stored)) return false;
  const std::size_t section =
      static_cast<std::size_t>(std::min(d.sectionLength, kChecksum - kFirstDataBlock));
  if (!object.Find("sectionTail") && bytes < section) d.sectionTail.assign(section - bytes, 0);
  if (stored) stored->push_back(prefix + "sectionChecksum");
  const JsonValue* sum = object.Find("sectionChecksum");
  if (sum && sum->kind != JsonValue::Null &&
      !ReadNumber(object, prefix, "sectionChecksum", 0xFF, d.sectionChecksum, false, error, nullptr))
    return false;
  if (!ReadHex(object, prefix, "padding", 121, d.padding, true, error, stored) ||
      !ReadNumber(object, prefix, "checksum", 0xFF, d.checksum, false, error, stored))
    return false;
  bytes += d.sectionTail.size() + (d.sectionChecksum >= 0 ? 1 : 0);
  if (bytes + d.padding.size() > 122) {
    error = prefix + "dataBlocks: the section takes " + std::to_string(bytes + d.padding.size()) +
            " bytes; a block holds 122";
    return false;
  }
  if (!object.Find("padding")) d.padding.assign(122 - bytes, 0);
  value.value = std::move(d);
  return true;
}

}  // namespace edid
