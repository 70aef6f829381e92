#include "report/Summary.h"

namespace edid {

std::string Summarize(const Bytes& image) { return FormatFields(DecodeFields(image)); }

}  // namespace edid
