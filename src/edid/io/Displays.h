// What the displays connected to this machine say of themselves: the
// `displays` listing and the window's Load from Display list share it.
#pragma once

#include <string>
#include <vector>

#include "base/Base.h"
#include "displays.h"

namespace edid {

struct DisplayInfo {
  std::string name;  // what follows "display:"
  DisplayConnector connector;
  bool hasEdid = false;  // connected, and its EDID reads as one
  std::string problem;   // connected, but no EDID to use: why
  BaseInfo base;         // when hasEdid
  std::size_t blocks = 0;
};

std::vector<DisplayInfo> DescribeDisplays(const std::vector<DisplayConnector>& all);

// "1920x1080 @ 60.00 Hz", "1920x1080i @ 60.00 Hz".
std::string FormatMode(const DetailedTiming& timing);

// One line for a list to choose from: "HDMI-A-1: DELL U2414H, 1920x1080 @ 60.00 Hz".
std::string DisplayChoice(const DisplayInfo& display);

// The `displays` table: a heading, then one line per connector.
std::string FormatDisplays(const std::vector<DisplayInfo>& displays);

}  // namespace edid
