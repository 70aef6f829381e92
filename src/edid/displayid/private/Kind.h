// The DisplayID kind's hooks for the table of kinds: the block as its model
// and back, and its stored keys in the document.
#pragma once

#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

ModelBlock ParseDisplayIdBlock(const std::uint8_t* block);
void EncodeDisplayIdBlock(const ModelBlock& value, std::uint8_t* block);
void WriteDisplayIdJson(const ModelBlock& value, JsonValue& object);
bool ReadDisplayIdJson(const JsonValue& object, const std::string& prefix, ModelBlock& value,
                       std::string& error, std::vector<std::string>* stored);

}  // namespace edid
