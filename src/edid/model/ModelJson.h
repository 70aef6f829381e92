// The model as JSON, both ways. `show --json` is the model's image: its
// keys are either stored (each field of the model in exactly one place) or
// derived from them (names, rates, `ok` flags, the `modes` list, summaries).
// The reader takes the stored keys back and ignores the derived ones,
// warning about a derived key that no longer matches what the stored keys
// give.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

// The stored keys of each block, added to the document `show --json` makes
// (which already holds some of them under the names it always had).
void AddModelKeys(const EdidModel& model, JsonValue& document);

// Whether the text reads as a JSON document of an EDID: an object with a
// "blocks" array (any other text is for the other input readers).
bool LooksLikeModelJson(const std::string& content);

struct ModelReadResult {
  EdidModel model;
  std::vector<std::string> warnings;  // derived keys that were changed
};
// False with `error` naming the key path ("blocks.0.gamma: ...").
bool ReadModelJson(const JsonValue& document, ModelReadResult& result, std::string& error);
bool ReadModelJson(const std::string& text, ModelReadResult& result, std::string& error);

// Whether `path` ("blocks.0.gamma") is a stored key of the document; for a
// derived key, the stored paths that set it.
struct PathRole {
  bool exists = false;
  bool stored = false;
  std::vector<std::string> setBy;
};
PathRole RoleOf(const JsonValue& document, const std::string& path);
// The value at a key path, array indices as numbers; null when there is none.
const JsonValue* Lookup(const JsonValue& document, const std::string& path);
// Every stored key path of a document, in the order the reader takes them.
std::vector<std::string> StoredPaths(const JsonValue& document);

}  // namespace edid
