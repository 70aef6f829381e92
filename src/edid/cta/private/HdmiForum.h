// The HDMI Forum's sink fields, laid out from the version byte at `at`:
// the HF-VSDB and the HF-SCDB share them.
#pragma once

#include "cta/BlockValues.h"
#include "model/private/ModelFields.h"

namespace edid {

// One list of fields serves reading, writing, JSON and probing alike: the visitor decides what
// `Num` does with each. A run gives the byte, its lowest bit and the bit count, so {at + 3, 4, 4}
// is a byte's upper half. Bytes `at` to `at + 9` are named with no length check here, so the
// visitor needs all ten or must filter them, as `Within` does.
template <class V>
void HdmiForumLayout(V& v, HdmiForumFields& f, int at) {
  v.Num("version", f.version, {{at, 0, 8}});
  // Kept in steps of 5 MHz: a byte of 120 stands for 600 MHz.
  v.Num("maxTmdsRateMHz", f.maxTmdsRate, {{at + 1, 0, 8}}, F::Times5);
  v.Num("scdc", f.scdc, {{at + 2, 7, 1}}, F::Flag);
  v.Num("scdcReadRequest", f.readRequest, {{at + 2, 6, 1}}, F::Flag);
  v.Num("cableStatus", f.cableStatus, {{at + 2, 5, 1}}, F::Flag);
  v.Num("ccbpci", f.ccbpci, {{at + 2, 4, 1}}, F::Flag);
  v.Num("lte340McscScramble", f.lte340Scramble, {{at + 2, 3, 1}}, F::Flag);
  v.Num("independentView", f.independentView, {{at + 2, 2, 1}}, F::Flag);
  v.Num("dualView", f.dualView, {{at + 2, 1, 1}}, F::Flag);
  v.Num("osdDisparity", f.osdDisparity, {{at + 2, 0, 1}}, F::Flag);
  v.Num("maxFrlRate", f.maxFrlRate, {{at + 3, 4, 4}});
  v.Num("uhdVic", f.uhdVic, {{at + 3, 3, 1}}, F::Flag);
  v.Num("dc48bit420", f.dc48_420, {{at + 3, 2, 1}}, F::Flag);
  v.Num("dc36bit420", f.dc36_420, {{at + 3, 1, 1}}, F::Flag);
  v.Num("dc30bit420", f.dc30_420, {{at + 3, 0, 1}}, F::Flag);
  v.Num("fapaEndExtended", f.fapaEndExtended, {{at + 4, 7, 1}}, F::Flag);
  v.Num("qms", f.qms, {{at + 4, 6, 1}}, F::Flag);
  v.Num("mDelta", f.mDelta, {{at + 4, 5, 1}}, F::Flag);
  v.Num("cinemaVrr", f.cinemaVrr, {{at + 4, 4, 1}}, F::Flag);
  v.Num("cnmVrr", f.cnmVrr, {{at + 4, 3, 1}}, F::Flag);
  v.Num("fapaStartLocation", f.fapaStartLocation, {{at + 4, 2, 1}}, F::Flag);
  v.Num("allm", f.allm, {{at + 4, 1, 1}}, F::Flag);
  v.Num("fva", f.fva, {{at + 4, 0, 1}}, F::Flag);
  v.Num("vrrMinHz", f.vrrMin, {{at + 5, 0, 6}});
  // Ten bits over two bytes, the low eight first: 0x70 at `at + 5` and 0x2C at `at + 6` give a
  // minimum of 48 and a maximum of 256 + 44 = 300.
  v.Num("vrrMaxHz", f.vrrMax, {{at + 6, 0, 8}, {at + 5, 6, 2}});
  v.Num("dsc", f.dsc12a, {{at + 7, 7, 1}}, F::Flag);
  v.Num("dscNative420", f.dscNative420, {{at + 7, 6, 1}}, F::Flag);
  v.Num("qmsTfrMax", f.qmsTfrMax, {{at + 7, 5, 1}}, F::Flag);
  v.Num("qmsTfrMin", f.qmsTfrMin, {{at + 7, 4, 1}}, F::Flag);
  v.Num("dscAllBpp", f.dscAllBpp, {{at + 7, 3, 1}}, F::Flag);
  v.Num("dsc16bpc", f.dsc16bpc, {{at + 7, 2, 1}}, F::Flag);
  v.Num("dsc12bpc", f.dsc12bpc, {{at + 7, 1, 1}}, F::Flag);
  v.Num("dsc10bpc", f.dsc10bpc, {{at + 7, 0, 1}}, F::Flag);
  v.Num("dscMaxFrlRate", f.dscMaxFrlRate, {{at + 8, 4, 4}});
  v.Num("dscMaxSlices", f.dscMaxSlices, {{at + 8, 0, 4}});
  // Named so that a block written back keeps these bits: writers start from zeroed bytes.
  v.Num("dscReserved", f.reserved, {{at + 9, 6, 2}});
  v.Num("dscTotalChunk", f.dscTotalChunk, {{at + 9, 0, 6}});
}

}  // namespace edid
