// The image's store as a test reads it: the first bytes of all four blocks,
// padding included.
#pragma once

#include <cstddef>

#include "io/ImageFile.h"

inline edid::Bytes StoreBytes(const CEdidData& data, std::size_t n = edid::Image::kStoreSize) {
  edid::Bytes store = data.GetStore();
  store.resize(n);
  return store;
}
