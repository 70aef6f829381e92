// What the JSON writers of every block kind share: numbers, lists and the
// shapes of a mode and a timing; and each kind's writer, which lives beside
// that kind. Private to the library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Base.h"
#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

std::string Number(double value, int decimals = 3);
std::string Bool(bool value);
std::string ValueOrNull(int value);
// A rate or a fraction: up to three decimals, no trailing zeros ("44.1", "60").
std::string Short(double value);
// A value that may be absent: three decimals or null.
std::string Optional(const std::optional<double>& value);
std::string PositiveOrNull(int value);
std::string TimingJson(const std::optional<DetailedTiming>& timing);
std::string ModeJson(const VideoMode& m);
std::string SlotJson(const TimingSlot& s);

template <typename T, typename F>
std::string List(const std::vector<T>& items, F each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + each(items[i]);
  return out + "]";
}

// The members of one block's object after its index, each starting ", ".
std::string BaseBlockJson(const Image& image);
std::string CeaBlockJson(const std::uint8_t* block);
struct DisplayIdBlock;
std::string DisplayIdJson(const DisplayIdBlock& block);

}  // namespace edid
