// The model's hooks for the kinds the model folder itself holds (the base
// block, CTA-861 and a block carried as its bytes), for the table of kinds,
// and the 18-byte descriptor codec other kinds share.
#pragma once

#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

ModelBlock ParseBaseBlock(const std::uint8_t* block);
void EncodeBaseBlock(const ModelBlock& value, std::uint8_t* block);
void WriteBaseJson(const ModelBlock& value, JsonValue& object);
bool ReadBaseJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                  std::vector<std::string>* stored);

ModelBlock ParseCtaValue(const std::uint8_t* block);
void EncodeCtaValue(const ModelBlock& value, std::uint8_t* block);
void WriteCtaJson(const ModelBlock& value, JsonValue& object);
bool ReadCtaJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                 std::vector<std::string>* stored);

// Tag, bytes 1 to 126 and checksum.
ModelBlock ParseRawBlock(const std::uint8_t* block);
void EncodeRawBlock(const ModelBlock& value, std::uint8_t* block);
void WriteRawJson(const ModelBlock& value, JsonValue& object);
bool ReadRawJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                 std::vector<std::string>* stored);

// A detailed timing when bytes 0 and 1 give a clock, else a display
// descriptor.
DescriptorValue ParseDescriptor(const std::uint8_t* d);
void EncodeDescriptor(const DescriptorValue& desc, std::uint8_t* d);

}  // namespace edid
