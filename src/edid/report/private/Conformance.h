// The checks of what a source cares about beyond an image's structure, each
// under its own stable code and judged as edid-decode judges it: the sRGB
// flag against the chromaticities (`srgb-chromaticity`), the native and
// preferred timings of the CEA-861 blocks (`native-timings`), the GTF rules of
// the range limits (`gtf`), a detailed timing's image size against the
// display size (`image-size`), the IT overscan fields (`it-overscan`), the
// product name (`no-product-name`) and range-limits (`no-range-limits`)
// descriptors, data blocks that may appear once (`duplicate-block`) and
// extensions of no known kind (`unknown-extension`). They read the typed model
// only: the base block's fields, the mode list and the data-block table.
#pragma once

#include <vector>

#include "model/Frame.h"

namespace edid {

// Needs the base block's header pattern; adds a passed finding for each
// check that applies and found nothing.
void CheckConformance(const Bytes& image, std::vector<CheckFinding>& findings);

}  // namespace edid
