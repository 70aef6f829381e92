// The VTB-EXT and block map kinds' hooks for the table of kinds: each block
// as its model and back, and its stored keys in the document.
#pragma once

#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

ModelBlock ParseVtbExtBlock(const std::uint8_t* block);
void EncodeVtbExtBlock(const ModelBlock& value, std::uint8_t* block);
void WriteVtbExtJson(const ModelBlock& value, JsonValue& object);
bool ReadVtbExtJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                    std::vector<std::string>* stored);

ModelBlock ParseBlockMapBlock(const std::uint8_t* block);
void EncodeBlockMapBlock(const ModelBlock& value, std::uint8_t* block);
void WriteBlockMapJson(const ModelBlock& value, JsonValue& object);
bool ReadBlockMapJson(const JsonValue& object, const std::string& prefix, ModelBlock& value,
                      std::string& error, std::vector<std::string>* stored);

}  // namespace edid
