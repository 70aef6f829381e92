// The codecs of the extended-tag kinds (cta/ExtendedBlocks.h), for the
// table of data-block kinds.
#pragma once

#include "cta/DataBlocks.h"

namespace edid {

extern const DataBlockCodec kVideoCapabilityCodec, kColorimetryCodec, kDisplayDeviceCodec, kHdrStaticCodec,
    kHdrDynamicCodec, kVideoFormatPreferenceCodec, kY420VideoCodec, kY420MapCodec, kHdr10PlusCodec,
    kHdmiAudioCodec, kRoomConfigurationCodec, kSpeakerLocationCodec, kInfoFrameCodec, kEeodbCodec,
    kSinkCapabilityCodec;

// The typed value of an extended block's payload: its kind's, or raw for a
// tag no kind types and a payload its kind cannot read.
DataBlockValue ParseExtended(int extendedTag, const Bytes& payload);
Bytes EncodeExtended(const DataBlockValue& value);

// A typed extended block's fields for the decode tree, its bytes for one
// its fields do not describe.
void PrintExtended(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section);

}  // namespace edid
