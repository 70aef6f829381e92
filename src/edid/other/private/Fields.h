// Where each field of a VTB-EXT entry sits and how JSON names it, walked by
// the parser, the encoder and the JSON writer and reader alike.
#pragma once

#include "model/private/ModelFields.h"

namespace edid {

// A CVT 3-byte code.
template <class V>
void CvtCodeLayout(V& v, CvtCodeValue& c) {
  v.Num("lines", c.lines, {{0, 0, 8}, {1, 4, 4}});
  v.Num("aspect", c.aspect, {{1, 2, 2}});
  v.Num("reserved1", c.reserved1, {{1, 0, 2}});
  v.Num("preferredRate", c.preferredRate, {{2, 5, 2}});
  v.Num("rates", c.rates, {{2, 0, 5}});
  v.Num("reserved2", c.reserved2, {{2, 7, 1}});
}

}  // namespace edid
