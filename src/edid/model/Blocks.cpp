/*
 * Looks up blocks in a parsed model and gets at their bytes by putting one block in a model of its
 * own and running Encode on it. Checksums are therefore judged on the encoded bytes, not on a
 * stored copy.
 */
#include "model/Blocks.h"

namespace edid {

// Also null when the first block holds another kind, since get_if checks the variant.
const BaseBlock* BaseOf(const EdidModel& model) {
  return model.blocks.empty() ? nullptr : std::get_if<BaseBlock>(&model.blocks.front().value);
}

Bytes BlockBytes(const EdidModel& model, std::size_t n) {
  if (n >= model.blocks.size()) return {};
  EdidModel one;
  one.blocks.push_back(model.blocks[n]);
  return Encode(one).bytes();
}

// Relies on the encoding reaching byte 127.
BlockChecksum ChecksumOf(const ModelBlock& block) {
  EdidModel one;
  one.blocks.push_back(block);
  const Bytes bytes = Encode(one).bytes();
  return {bytes[127], CorrectChecksum(bytes.data())};
}

BlockChecksum ChecksumOf(const BaseBlock& block) { return ChecksumOf(ModelBlock{block}); }

std::string WrongChecksum(const EdidModel& model) {
  for (std::size_t n = 0; n < model.blocks.size(); ++n)
    if (const BlockChecksum sum = ChecksumOf(model.blocks[n]); !sum.Ok())
      return "block " + std::to_string(n) + " has checksum " + Hex2(sum.stored) + ", should be " +
             Hex2(sum.correct);
  return {};
}

// A CTA block below revision 2 is passed over and the search goes on to the next one.
std::optional<bool> BasicAudio(const EdidModel& model) {
  for (const ModelBlock& block : model.blocks)
    if (const auto* cta = std::get_if<CtaBlock>(&block.value); cta && cta->revision >= 2)
      return cta->flags[1] != 0;
  return std::nullopt;
}

}  // namespace edid
