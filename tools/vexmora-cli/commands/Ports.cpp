// vexmora-cli ports: which device each COM number is, and whether it can be
// opened, with the fix where it cannot; pinning a number to a device.
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <vector>

#include "CliCommands.h"
#include "comports.h"
#include "portadvice.h"

namespace edidcli {

namespace {

// Shows which device stands behind each COM number and whether it can be opened, or pins a number
// to a device and unpins it. For a listing, Survey probes the ports once and collects rows, and
// PrintText or PrintJson formats those same rows, so both forms report the same states. Pinning
// skips the survey: CmdPorts turns the operand into an absolute path, checks that it is a
// character device and hands it to PinComPort, where an empty path means unpinning.
const char* StateName(PortState state) {
  switch (state) {
    case PortState::Free:
      return "free";
    case PortState::Busy:
      return "busy";
    case PortState::NoAccess:
      return "no access";
    case PortState::Missing:
      break;
  }
  return "missing";
}

// There is no default case, so a compiler can warn when a new source is added without a name. Both
// printers show this name only for a port that has a device.
const char* SourceName(PortSource source) {
  switch (source) {
    case PortSource::Device:
      return "device";
    case PortSource::Variable:
      return "variable";
    case PortSource::Pinned:
      return "pinned";
    case PortSource::Discovered:
      return "discovered";
    case PortSource::None:
      break;
  }
  return "none";
}

// Pads to four lower-case hex digits: 1027 gives "0403". The width is a minimum, so a larger value
// prints in full. Callers filter out negative ids first, since -1 would come out as ffffffff.
std::string Hex4(int id) {
  std::ostringstream s;
  s << std::hex << std::setw(4) << std::setfill('0') << id;
  return s.str();
}

// Both ids are needed for a result; a port with no discovery data or with a negative id gives an
// empty string, which PrintText shows as a dash. Ids 1027 and 24577 give "0403:6001".
std::string UsbId(const ComPort& port) {
  if (!port.found || port.found->vendorId < 0 || port.found->productId < 0) return {};
  return Hex4(port.found->vendorId) + ":" + Hex4(port.found->productId);
}

std::string Json(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (u < 0x20) {
      std::ostringstream esc;
      esc << "\\u" << std::hex << std::setw(4) << std::setfill('0') << static_cast<int>(u);
      s += esc.str();
    } else {
      s += c;
    }
  }
  return s + "\"";
}

// Empty text means the value is not known, and it becomes a bare null rather than an empty JSON
// string.
std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : Json(text); }

// What the survey learned about one COM number. An empty fix means there is no advice to print.
struct Row {
  ComPort port;
  PortState state;
  std::string fix;
};

std::vector<Row> Survey() {
  std::vector<Row> rows;
  for (ComPort& port : ListComPorts(9)) {
    // A number without a device is missing by definition; there is no path to probe.
    const PortState state = port.device.empty() ? PortState::Missing : ProbePort(port.device);
    // The advice is worked out before the port is moved into the row, because afterwards its
    // strings can no longer be relied on.
    std::string fix = PortStateFix(state, port);
    rows.push_back({std::move(port), state, std::move(fix)});
  }
  return rows;
}

void PrintText(const std::vector<Row>& rows, std::ostream& out) {
  // Six is the length of the heading DEVICE, the least the column can be. The longest path widens
  // it, and two more make the gap: a 12-character /dev/ttyUSB0 gives a column of 14.
  std::size_t width = 6;
  for (const Row& r : rows) width = std::max(width, r.port.device.size());
  out << std::left << std::setw(7) << "PORT" << std::setw(static_cast<int>(width) + 2) << "DEVICE"
      << std::setw(11) << "USB ID" << std::setw(11) << "STATE" << std::setw(12) << "FROM"
      << "DESCRIPTION\n";
  for (const Row& r : rows) {
    const std::string usb = UsbId(r.port);
    const std::string about = r.port.found ? DescribePort(*r.port.found) : std::string();
    // The row is built as a string first, because the padding of its last filled column can only
    // be cut off once the whole line is known.
    const std::string line =
        (std::ostringstream() << std::left << std::setw(7) << ("COM " + std::to_string(r.port.number))
                              << std::setw(static_cast<int>(width) + 2)
                              << (r.port.device.empty() ? "-" : r.port.device) << std::setw(11)
                              << (usb.empty() ? "-" : usb) << std::setw(11) << StateName(r.state)
                              << std::setw(12) << (r.port.device.empty() ? "-" : SourceName(r.port.source))
                              << about)
            .str();
    // A port without a description would otherwise end in blanks. The line starts with "COM", so a
    // non-blank character is always found.
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    if (!r.fix.empty()) out << "       fix: " << r.fix << "\n";
  }
}

// One line, like the other commands' --json.
void PrintJson(const std::vector<Row>& rows, std::ostream& out) {
  out << "{\"pinnedFile\": " << JsonOrNull(PinnedPortsFile()) << ", \"ports\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Stands in for a port with no discovery data, so the fields below need no null checks. It is
    // a named object so that the reference f stays valid for the whole pass.
    const DiscoveredPort none;
    const DiscoveredPort& f = r.port.found ? *r.port.found : none;
    out << (i ? ", " : "") << "{\"port\": " << r.port.number
        << ", \"name\": " << Json("COM " + std::to_string(r.port.number))
        << ", \"device\": " << JsonOrNull(r.port.device)
        << ", \"from\": " << (r.port.device.empty() ? "null" : Json(SourceName(r.port.source)))
        << ", \"description\": " << JsonOrNull(f.description)
        << ", \"manufacturer\": " << JsonOrNull(f.manufacturer)
        << ", \"serial\": " << JsonOrNull(f.serialNumber)
        << ", \"vendorId\": " << (f.vendorId < 0 ? "null" : Json(Hex4(f.vendorId)))
        << ", \"productId\": " << (f.productId < 0 ? "null" : Json(Hex4(f.productId)))
        << ", \"state\": " << Json(StateName(r.state)) << ", \"fix\": " << JsonOrNull(r.fix) << "}";
  }
  out << "]}\n";
}

}  // namespace

const CommandDeclaration& PortsDeclaration() {
  static const CommandDeclaration decl = {
      .name = "ports",
      .operands = "[DEVICE]",
      .summary = "the device behind each COM number and whether it can be opened",
      .options = {{.name = "--json", .help = "the same as one JSON document"},
                  {.name = "--assign",
                   .value = "N",
                   .help = "pin COM N to the DEVICE operand (best a /dev/serial/by-id/ name)",
                   .number = true,
                   .min = 1,
                   .max = 255},
                  {.name = "--unassign",
                   .value = "N",
                   .help = "let COM N be numbered automatically again",
                   .number = true,
                   .min = 1,
                   .max = 255}},
  };
  return decl;
}

int CmdPorts(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(PortsDeclaration(), args, p, out, err, 0, 1)) return *code;
  const bool assign = p.Has("--assign"), unassign = p.Has("--unassign");
  if (!assign && !unassign) {
    if (!p.operands.empty()) {
      err << Synopsis(PortsDeclaration());
      return kExitUsage;
    }
    const std::vector<Row> rows = Survey();
    if (p.Has("--json"))
      PrintJson(rows, out);
    else
      PrintText(rows, out);
    return kExitOk;
  }
  // Pinning takes exactly one DEVICE, unpinning takes none, and neither has a JSON form. Giving
  // both options at once is refused as well.
  if ((assign && unassign) || p.Has("--json") || p.operands.size() != (assign ? 1u : 0u)) {
    err << Synopsis(PortsDeclaration());
    return kExitUsage;
  }
  const int n = static_cast<int>(p.Number(assign ? "--assign" : "--unassign", 0));
  std::string device;
  if (assign) {
    std::error_code ec;
    const std::string& given = p.operands[0];
    // A relative name is resolved against the current folder, so the pin still holds when a later
    // run starts elsewhere. The clean-up works on the text alone: /dev/serial/../ttyUSB0 becomes
    // /dev/ttyUSB0, while a /dev/serial/by-id/ link keeps its own name instead of the device it
    // points to today.
    device = std::filesystem::absolute(given, ec).lexically_normal().string();
    // The check follows links, so a by-id link to a serial device passes, while a regular file or
    // a folder does not.
    if (ec || !std::filesystem::is_character_file(device, ec)) {
      err << given << ": not a device" << (ec ? ": " + ec.message() : std::string()) << "\n";
      return kExitUsage;
    }
  }
  std::string error;
  // For --unassign the device is still empty here, and that is what asks for the pin to be
  // removed. The message below is chosen by the same test.
  if (!PinComPort(n, device, error)) {
    err << "ports: " << error << "\n";
    return kExitUsage;
  }
  if (device.empty())
    out << "COM " << n << " is numbered automatically again\n";
  else
    out << "COM " << n << " is " << device << " (" << PinnedPortsFile() << ")\n";
  return kExitOk;
}

}  // namespace edidcli
