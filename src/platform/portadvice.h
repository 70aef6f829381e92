// What the user is told about a COM port: which device it is, and what can
// be done about a fault there. The window's boxes, the tool's messages and
// `vexmora-cli ports` all say it in these words.
#pragma once

#include <string>

#include "comports.h"

// "COM 1 (/dev/ttyUSB0)"; "COM 4" when no device is COM 4; the device alone
// when it was named for this process (--device).
std::string ComPortLabel(int n);

// What the user can do about a fault on COM n, whose device is `device`
// (empty when none is COM n); empty when nothing can be said.
std::string PortFaultFix(PortFault fault, int n, const std::string& device);
std::string PortErrorFix(unsigned long code, int n, const std::string& device);

// The fix `ports` shows beside a port in this state, as commands to type
// where there are some; empty for a free or missing port.
std::string PortStateFix(PortState state, const ComPort& port);

// The second line of a port error: "COM 1 (/dev/ttyUSB0) — add your user to
// the dialout group and log in again".
std::string PortErrorDetail(int n, unsigned long code);
// The second line of a message that the box on COM n is not ready.
std::string PortNotReadyDetail(int n);
