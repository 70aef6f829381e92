// The displays this machine has connectors for, and the EDID each connected
// one gives: the kernel's DRM connectors on Linux, the present monitors on
// Windows. A display is only ever read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DisplayConnector {
  std::string card;          // "card0"; empty where the system has no cards (Windows)
  std::string connector;     // "HDMI-A-1"; on Windows the monitor's device instance
  std::string status;        // as the system says it: "connected", "disconnected", "unknown"
  int enabled = -1;          // 1 enabled, 0 disabled, -1 not said
  std::string edid;          // the raw bytes; empty when the display gives none
  bool edidTooLong = false;  // longer than kMaxDisplayEdidBytes; edid holds the start
  std::string readError;     // why the EDID could not be read, when it could not

  bool Connected() const { return status == "connected"; }
};

// No EDID comes near this; the reader stops here, so a broken attribute that
// never ends cannot hang or exhaust the program.
constexpr std::size_t kMaxDisplayEdidBytes = 1 << 20;

// Every connector, sorted by card, then by name with numbers by value.
std::vector<DisplayConnector> DiscoverDisplays();

// The system's part of DiscoverDisplays, in any order.
std::vector<DisplayConnector> ListDisplayConnectors();
#ifndef _WIN32
// The connectors a DRM class folder holds (/sys/class/drm on a running
// system), in any order.
std::vector<DisplayConnector> ListDrmConnectors(const std::string& drmClass);
#endif

void SortDisplays(std::vector<DisplayConnector>& displays);

// The name a user gives after "display:": the connector alone when all
// connectors are on one card, else "card1-HDMI-A-1".
std::string DisplayName(const DisplayConnector& display, const std::vector<DisplayConnector>& all);

// An input operand that names a display rather than a file.
constexpr const char kDisplayPrefix[] = "display:";
bool IsDisplayOperand(const std::string& operand);

// The display an operand names, among `all`: "display:NAME" by its name
// (card and connector always do; case does not matter), "display:" alone
// the one connected display. Null with the reason, which names the
// candidates, when there is none, more than one, or the one found is not
// connected or gives no EDID.
const DisplayConnector* FindDisplay(const std::string& operand, const std::vector<DisplayConnector>& all,
                                    std::string& error);

// The EDID bytes of the display an operand names; false with the reason.
// `resolved`, when given, is set to the display's own operand
// ("display:HDMI-A-1"), which names it where the operand may not.
bool ReadDisplayEdid(const std::string& operand, std::string& edid, std::string& error,
                     std::string* resolved = nullptr);
