// The vendor-specific data blocks (tag 3), by OUI.
#include <utility>

#include "cta/private/Codecs.h"

namespace edid {

namespace {

// ---- Any OUI no kind of its own types: the OUI and the bytes after it.

template <class V>
void OuiLayout(V& v, int& oui) {
  v.Num("oui", oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
}

bool ParseVendor(const Bytes& payload, DataBlockValue& value) {
  VendorDataBlock d;
  if (!ReadLayout(payload, 0, 3, d.oui, [](auto& v, int& oui) { OuiLayout(v, oui); })) return false;
  d.data.assign(payload.begin() + 3, payload.end());
  value = std::move(d);
  return true;
}

Bytes EncodeVendor(const DataBlockValue& value) {
  const auto& d = std::get<VendorDataBlock>(value);
  Bytes out;
  WriteLayout(out, 3, d.oui, [](auto& v, int& oui) { OuiLayout(v, oui); });
  out.insert(out.end(), d.data.begin(), d.data.end());
  return out;
}

void WriteVendor(const DataBlockValue& value, JsonValue& entry) {
  const auto& d = std::get<VendorDataBlock>(value);
  JsonWriter w{entry};
  OuiLayout(w, const_cast<int&>(d.oui));
  PutNew(entry, "data", Str(Hex(d.data)));
}

bool ReadVendor(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
                std::vector<std::string>* stored) {
  VendorDataBlock d;
  JsonReader r{entry, at, error, stored};
  OuiLayout(r, d.oui);
  if (!error.empty() || !ReadHex(entry, at, "data", 28, d.data, false, error, stored)) return false;
  value = std::move(d);
  return true;
}

}  // namespace

const DataBlockCodec kVendorCodec{ParseVendor, EncodeVendor, WriteVendor, ReadVendor};

}  // namespace edid
