/*
 * Prints the full decode as text, without any check findings.
 */
#include "report/Summary.h"

namespace edid {

std::string Summarize(const Image& image) { return FormatFields(DecodeFields(image)); }

}  // namespace edid
