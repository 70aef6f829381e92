// DRM connectors from sysfs: /sys/class/drm/card0-HDMI-A-1 with its status,
// enabled and edid attributes. Plain POSIX reads, so the same code runs
// under umockdev's mocked sysfs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "displays.h"

namespace {

constexpr const char kDrmClass[] = "/sys/class/drm";

// Reads at most `limit` bytes of an attribute; more than that sets
// `tooLong`. False with errno's text when it cannot be opened or read.
bool ReadAttribute(const std::string& path, std::size_t limit, std::string& content, bool& tooLong,
                   std::string& error) {
  content.clear();
  tooLong = false;
  // Never waits: a FIFO or device where an attribute should be is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a plain file";
    ::close(fd);
    return false;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    const std::size_t room = limit - content.size();
    content.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) > room) {
      tooLong = true;
      break;
    }
  }
  ::close(fd);
  return true;
}

// A one-word attribute such as "connected\n".
std::string ReadWord(const std::string& path) {
  std::string text, error;
  bool tooLong = false;
  if (!ReadAttribute(path, 64, text, tooLong, error)) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// A name from the file system as the terminal may be shown it: control
// characters and DEL as \xNN.
std::string Printable(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// "card0-HDMI-A-1" -> card0 and HDMI-A-1; false for card0 itself,
// renderD128, version and the like.
bool SplitConnectorName(const std::string& name, std::string& card, std::string& connector) {
  if (name.compare(0, 4, "card") != 0) return false;
  std::size_t i = 4;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == 4 || i + 1 >= name.size() || name[i] != '-') return false;
  card = name.substr(0, i);
  connector = name.substr(i + 1);
  return true;
}

}  // namespace

std::vector<DisplayConnector> ListDisplayConnectors() { return ListDrmConnectors(kDrmClass); }

std::vector<DisplayConnector> ListDrmConnectors(const std::string& drmClass) {
  std::vector<DisplayConnector> displays;
  DIR* dir = ::opendir(drmClass.c_str());
  if (!dir) return displays;
  while (const dirent* entry = ::readdir(dir)) {
    DisplayConnector d;
    if (!SplitConnectorName(entry->d_name, d.card, d.connector)) continue;
    d.card = Printable(d.card);
    d.connector = Printable(d.connector);
    const std::string base = drmClass + "/" + entry->d_name + "/";
    // Every connector has a status; a name like a connector's without one
    // is something else.
    if (::access((base + "status").c_str(), F_OK) != 0) continue;
    d.status = ReadWord(base + "status");
    const std::string enabled = ReadWord(base + "enabled");
    d.enabled = enabled == "enabled" ? 1 : enabled == "disabled" ? 0 : -1;
    // A disconnected connector's edid is 0 bytes; one that cannot be
    // opened at all matters only when the display is asked for.
    std::string error;
    if (!ReadAttribute(base + "edid", kMaxDisplayEdidBytes, d.edid, d.edidTooLong, error) && d.Connected())
      d.readError = error;
    displays.push_back(std::move(d));
  }
  ::closedir(dir);
  return displays;
}
