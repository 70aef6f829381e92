// The JSON forms of the summary, the findings and the differences (show,
// check and diff --json): one object each on one line, its shape documented
// in the README and the man page, so scripts need not read the text.
#pragma once

#include <string>
#include <vector>

#include "base/Base.h"
#include "cta/Cea.h"
#include "io/Displays.h"
#include "model/Image.h"
#include "model/JsonValue.h"
#include "report/Check.h"
#include "report/Diff.h"

namespace edid {

// `format` empty: null (the box has no file format).
std::string ShowJson(const std::string& source, const std::string& format, const Image& image);
// The document `show --json` prints, taken back: the image its stored keys
// give, and a warning for each derived key changed so that it no longer
// matches them (naming the keys that set it).
bool ReadShowJson(const std::string& text, Image& image, std::vector<std::string>& warnings,
                  std::string& error);
std::string CheckJson(const std::string& source, const std::vector<CheckFinding>& findings);
std::string DiffJson(const std::string& a, const std::string& b, std::size_t sizeA, std::size_t sizeB,
                     const std::vector<ByteDiff>& diffs);
// The `displays --json` list: one object per connector.
std::string DisplaysJson(const std::vector<DisplayInfo>& displays);

}  // namespace edid
