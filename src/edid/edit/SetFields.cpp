// --set PATH=VALUE: a field of the document show --json prints, set by its
// key path and written back through the model.
#include <algorithm>
#include <cstdlib>

#include "cta/DataBlocks.h"
#include "edit/Edit.h"
#include "edit/private/ByteEdits.h"
#include "model/Model.h"
#include "model/ModelJson.h"
#include "model/private/ImageBytes.h"
#include "report/Json.h"

namespace edid {

namespace {

// The value at `path`, arrays indexed by number; null when there is none.
JsonValue* Slot(JsonValue& document, const std::string& path) {
  return const_cast<JsonValue*>(Lookup(document, path));
}

// Where the data blocks end: the offset a descriptor list starts at.
int CollectionEnd(const CtaBlock& c) {
  std::size_t at = 4 + c.dataBlockTail.size();
  for (const CtaDataBlock& db : c.dataBlocks)
    at += 1 + DataBlockPayload(db).size() + (db.extendedTag >= 0 ? 1 : 0);
  return static_cast<int>(at);
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

bool SetFields(Bytes& image, const std::vector<std::string>& sets, std::string& error) {
  std::optional<JsonValue> document = JsonValue::Parse(ShowJson("", "", Image(image)), error);
  if (!document) return false;
  const JsonValue original = *document;
  std::vector<std::size_t> checksumsSet, offsetsSet, sectionLengthsSet, sectionChecksumsSet;
  for (const std::string& set : sets) {
    const std::size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set " + set + ": PATH=VALUE";
      return false;
    }
    const std::string path = set.substr(0, eq);
    const std::string text = set.substr(eq + 1);
    const PathRole role = RoleOf(original, path);
    if (!role.exists && !role.stored) {
      error = "--set " + path + ": no such key in the document (show --json names them)";
      return false;
    }
    if (!role.stored) {
      error = "--set " + path + ": derived, not stored; set " + Joined(role.setBy) + " instead";
      return false;
    }
    // A JSON value, or else a bare word taken as a string.
    std::string why;
    std::optional<JsonValue> value = JsonValue::Parse(text, why);
    if (!value) {
      value = JsonValue{};
      value->kind = JsonValue::String;
      value->text = text;
    }
    JsonValue* slot = Slot(*document, path);
    if (!slot) {
      // A stored key the document leaves out while it holds its usual value.
      const std::size_t dot = path.rfind('.');
      JsonValue* parent = Slot(*document, path.substr(0, dot));
      if (!parent || parent->kind != JsonValue::Object) {
        error = "--set " + path + ": no such key in the document (show --json names them)";
        return false;
      }
      parent->members.push_back({path.substr(dot + 1), JsonValue{}});
      slot = &parent->members.back().second;
    }
    *slot = *value;
    if (path.size() > 9 && path.compare(path.size() - 9, 9, ".checksum") == 0)
      checksumsSet.push_back(std::strtoul(path.c_str() + 7, nullptr, 10));
    if (path.size() > 10 && path.compare(path.size() - 10, 10, ".dtdOffset") == 0)
      offsetsSet.push_back(std::strtoul(path.c_str() + 7, nullptr, 10));
    const auto endsWith = [&](const std::string& key) {
      return path.size() > key.size() && path.compare(path.size() - key.size(), key.size(), key) == 0;
    };
    if (endsWith(".sectionLength")) sectionLengthsSet.push_back(std::strtoul(path.c_str() + 7, nullptr, 10));
    if (endsWith(".sectionChecksum"))
      sectionChecksumsSet.push_back(std::strtoul(path.c_str() + 7, nullptr, 10));
  }
  ModelReadResult read;
  if (!ReadModelJson(*document, read, error)) {
    error = "--set " + error;
    return false;
  }
  // A CEA-861 block whose descriptor offset followed its data blocks keeps
  // following them when a set changes their length (unless the offset was
  // set too).
  const EdidModel before = Parse(Image(image));
  for (std::size_t n = 0; n < read.model.blocks.size() && n < before.blocks.size(); ++n) {
    auto* now = std::get_if<CtaBlock>(&read.model.blocks[n].value);
    const auto* was = std::get_if<CtaBlock>(&before.blocks[n].value);
    if (!now || !was || std::find(offsetsSet.begin(), offsetsSet.end(), n) != offsetsSet.end()) continue;
    if (was->dtdOffset == CollectionEnd(*was)) now->dtdOffset = CollectionEnd(*now);
  }
  const auto has = [](const std::vector<std::size_t>& v, std::size_t n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  for (std::size_t n = 0; n < read.model.blocks.size() && n < before.blocks.size(); ++n) {
    auto* now = std::get_if<DisplayIdBlock>(&read.model.blocks[n].value);
    const auto* was = std::get_if<DisplayIdBlock>(&before.blocks[n].value);
    if (now && was)
      FollowDisplayIdSection(*was, *now, has(sectionLengthsSet, n), has(sectionChecksumsSet, n));
  }
  Bytes work = Encode(read.model).bytes();
  if (work.size() != image.size()) {
    error = "--set: the blocks would change in number";
    return false;
  }
  // A block whose fields changed gets its checksum right, unless the
  // checksum was what was set; an unchanged block keeps every byte.
  for (std::size_t n = 0; n < BlockCount(work); ++n) {
    std::uint8_t* b = work.data() + n * kBlockSize;
    const std::uint8_t* was = image.data() + n * kBlockSize;
    if (std::equal(b, b + 127, was)) continue;
    if (std::find(checksumsSet.begin(), checksumsSet.end(), n) == checksumsSet.end())
      b[127] = CorrectChecksum(b);
  }
  image = std::move(work);
  return true;
}

}  // namespace edid
