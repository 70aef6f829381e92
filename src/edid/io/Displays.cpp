/*
 * Turns display connectors into DisplayInfo records and those records into text. DescribeDisplays
 * does the decoding and stores either the base block's data or the problem met. FormatDisplays and
 * DisplayChoice only format what is stored there, and share Product and PreferredText so that a
 * display reads the same in the table and in a list.
 */
#include "io/Displays.h"

#include <algorithm>
#include <cstdio>

#include "io/Import.h"

namespace edid {

namespace {

// The mask keeps the code to four hex digits, which fit the buffer with their terminator: 0xA0
// gives "00A0".
std::string Product(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code & 0xFFFF);
  return text;
}

std::string PreferredText(const BaseInfo& base) {
  return base.preferred ? FormatMode(*base.preferred) : "none";
}

}  // namespace

std::vector<DisplayInfo> DescribeDisplays(const std::vector<DisplayConnector>& all) {
  std::vector<DisplayInfo> displays;
  for (const DisplayConnector& c : all) {
    DisplayInfo d;
    d.name = DisplayName(c, all);
    d.connector = c;
    if (c.Connected()) {
      // The same checks an input of display:NAME meets.
      const std::string operand = kDisplayPrefix + d.name;
      std::string error;
      ImportResult image;
      // Either call may fill error; the decoding is not tried when the display is not found.
      if (!FindDisplay(operand, all, error) || !DecodeEdid(operand, c.edid, kMaxReadBlocks, image, error)) {
        // The table names the display already.
        if (error.compare(0, operand.size() + 2, operand + ": ") == 0) error.erase(0, operand.size() + 2);
        // The plain "no EDID" is kept for a connector that gave no bytes and no reason; a read
        // error or an EDID that is too long keeps its own message.
        d.problem = c.edid.empty() && c.readError.empty() && !c.edidTooLong ? "no EDID" : error;
      } else {
        d.hasEdid = true;
        d.base = DecodeBase(Parse(image.image));
        d.blocks = image.image.Blocks();
      }
    }
    displays.push_back(std::move(d));
  }
  return displays;
}

std::string FormatMode(const DetailedTiming& timing) {
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d%s @ %.2f Hz", timing.hActive, timing.vActive,
                timing.interlaced ? "i" : "", timing.refreshHz);
  return text;
}

// Uses display.base without looking at hasEdid, so it is meant for displays whose EDID was
// decoded. Without a monitor name the maker and product code stand in, as in "ABC 00A0".
std::string DisplayChoice(const DisplayInfo& display) {
  const BaseInfo& base = display.base;
  const std::string monitor =
      base.monitorName.empty() ? base.manufacturer + " " + Product(base.productCode) : base.monitorName;
  return display.name + ": " + monitor + ", " + PreferredText(base);
}

std::string FormatDisplays(const std::vector<DisplayInfo>& displays) {
  const std::vector<std::string> heading = {"DISPLAY",      "STATUS",    "MAKER", "PRODUCT",
                                            "MONITOR NAME", "PREFERRED", "BLOCKS"};
  std::vector<std::vector<std::string>> rows = {heading};
  for (const DisplayInfo& d : displays) {
    // Rows differ in length: seven cells with an EDID, three with a problem, otherwise two. None
    // is longer than the heading, which keeps width[i] in range below.
    std::vector<std::string> row = {d.name, d.connector.status.empty() ? "unknown" : d.connector.status};
    if (d.hasEdid) {
      row.insert(row.end(), {d.base.manufacturer, Product(d.base.productCode),
                             d.base.monitorName.empty() ? "-" : d.base.monitorName, PreferredText(d.base),
                             std::to_string(d.blocks)});
    } else if (!d.problem.empty()) {
      row.push_back("(" + d.problem + ")");
    }
    rows.push_back(std::move(row));
  }
  // Each column as wide as its widest cell, but the last cell of a row
  // is never padded.
  std::vector<std::size_t> width(heading.size(), 0);
  // A row's last cell is not measured either, so a long problem text in the third column does not
  // widen MAKER for the other rows.
  for (const auto& row : rows)
    for (std::size_t i = 0; i + 1 < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      // Two spaces part the columns: a cell of 4 in a column of 8 is followed by 6.
      if (i + 1 < row.size()) out += std::string(width[i] - row[i].size() + 2, ' ');
    }
    out += "\n";
  }
  return out;
}

}  // namespace edid
