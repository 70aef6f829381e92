// The station name a run records when none is given.
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Ledger.h"
#include "Sha256.h"

#ifdef _WIN32
#include "afxplaces.h"
#else
#include <unistd.h>

#include <filesystem>
#endif

namespace production {

namespace {

[[maybe_unused]] std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string DefaultStationName() {
  std::string host = "station";
#ifdef _WIN32
  if (const std::string name = AfxMachineName(); !name.empty()) host = name;
#else
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) == 0 && *name) host = name;
  // Clones of one disk image share the host name and often the machine
  // id; the addresses of the adapters built into each PC tell them apart.
  std::string seed = ReadLine("/etc/machine-id");
  std::set<std::string> addresses;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
    std::error_code device;
    if (!std::filesystem::exists(entry.path() / "device", device)) continue;
    const std::string address = ReadLine((entry.path() / "address").string());
    if (!address.empty() && address != "00:00:00:00:00:00") addresses.insert(address);
  }
  for (const std::string& address : addresses) seed += " " + address;
  if (!seed.empty())
    host += "-" + Sha256Hex(std::vector<std::uint8_t>(seed.begin(), seed.end())).substr(0, 6);
#endif
  return host;
}

}  // namespace production
