#include "VexmoraSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "BoxProtocol.h"
#include "io/ImageFile.h"
#include "io/Import.h"
#include "model/Frame.h"

namespace {

using box::kMonitor;
using box::kProbe;
using box::kRead;
using box::kWrite;
// A half-received image is given up after this much silence, so the next
// command is understood again.
constexpr auto kGiveUp = std::chrono::milliseconds(1000);

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

VexmoraSim::VexmoraSim() : m_image(DefaultImage()) {}

VexmoraSim::~VexmoraSim() { Stop(); }

VexmoraSim::Bytes VexmoraSim::DefaultImage() {
  Bytes image(256, 0);
  std::uint8_t* b = image.data();
  const std::uint8_t base[] = {
      0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,  // header
      0x5B, 0x0D, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,  // "VXM", product 1, serial 1
      0x0C, 0x14, 0x01, 0x03,                          // week 12 of 2010, EDID 1.3
      0x80, 0x35, 0x1E, 0x78, 0x0A,  // digital, 53 x 30 cm, gamma 2.2, RGB, preferred timing
      0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54,  // sRGB-like chromaticity
      0x21, 0x08, 0x00,                                            // 640x480, 800x600, 1024x768 at 60 Hz
      0x81, 0x80, 0xB3, 0x00, 0xD1, 0xC0, 0x81, 0xC0,  // 1280x1024, 1680x1050, 1920x1080, 1280x720
      0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      // 1920x1080 at 60 Hz, 148.5 MHz
      0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x13, 0x2B, 0x21, 0x00, 0x00,
      0x1E,
      // range limits: 56-75 Hz, 30-83 kHz, 170 MHz
      0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20,
      0x20,
      // monitor name
      0x00, 0x00, 0x00, 0xFC, 0x00, 'V', 'e', 'x', 'm', 'o', 'r', 'a', ' ', 'H', 'D', 0x0A, 0x20, 0x20,
      // serial number text
      0x00, 0x00, 0x00, 0xFF, 0x00, 'V', 'X', '0', '0', '0', '1', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
      0x01};  // one extension
  std::memcpy(b, base, sizeof base);

  const std::uint8_t cea[] = {0x02, 0x03, 0x1A, 0xF1,  // CEA-861 rev 3, descriptors at 26
                              0x47, 0x90, 0x04, 0x03, 0x02, 0x05, 0x1F,
                              0x13,                                // video: VIC 16 native, 4, 3, 2, 5, 31, 19
                              0x23, 0x09, 0x07, 0x07,              // audio: LPCM 2 ch, 32-48 kHz, 16-24 bit
                              0x83, 0x01, 0x00, 0x00,              // speakers: front left and right
                              0x65, 0x03, 0x0C, 0x00, 0x10, 0x00,  // HDMI, physical address 1.0.0.0
                              // 1280x720 at 60 Hz
                              0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E, 0x28, 0x55, 0x00, 0x13,
                              0x2B, 0x21, 0x00, 0x00, 0x1E,
                              // 1920x1080i at 60 Hz
                              0x01, 0x1D, 0x80, 0x18, 0x71, 0x1C, 0x16, 0x20, 0x58, 0x2C, 0x25, 0x00, 0x13,
                              0x2B, 0x21, 0x00, 0x00, 0x9E,
                              // 720x480 at 60 Hz
                              0x8C, 0x0A, 0xD0, 0x8A, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x3E, 0x96, 0x00, 0x13,
                              0x2B, 0x21, 0x00, 0x00, 0x18,
                              // 1920x1080 at 50 Hz
                              0x02, 0x3A, 0x80, 0xD0, 0x72, 0x38, 0x2D, 0x40, 0x10, 0x2C, 0x45, 0x80, 0x13,
                              0x2B, 0x21, 0x00, 0x00, 0x1E,
                              // 1280x720 at 50 Hz
                              0x01, 0x1D, 0x00, 0xBC, 0x52, 0xD0, 0x1E, 0x20, 0xB8, 0x28, 0x55, 0x40, 0x13,
                              0x2B, 0x21, 0x00, 0x00, 0x1E};
  std::memcpy(b + 128, cea, sizeof cea);  // padding up to the checksum stays 0
  edid::FixChecksums(b, 2);
  return image;
}

bool VexmoraSim::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  if (m_master >= 0) return true;
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_master < 0) return fail(Errno("posix_openpt"));
  if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) return fail(Errno("unlockpt"));
  char name[128];
  if (ptsname_r(m_master, name, sizeof name) != 0) return fail(Errno("ptsname"));
  m_terminalPath = name;
  m_slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_slave < 0) return fail(Errno("open terminal"));
  // Raw from the start: an echoing terminal would send the box's bytes back to it.
  termios tio{};
  if (tcgetattr(m_slave, &tio) != 0) return fail(Errno("tcgetattr"));
  cfmakeraw(&tio);
  if (tcsetattr(m_slave, TCSANOW, &tio) != 0) return fail(Errno("tcsetattr"));
  if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(Errno("pipe"));
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void VexmoraSim::Stop() {
  if (m_thread.joinable()) {
    m_stop = true;
    Wake();
    m_thread.join();
  }
  if (!m_linkPath.empty()) {
    unlink(m_linkPath.c_str());
    m_linkPath.clear();
  }
  for (int* fd : {&m_slave, &m_master, &m_wake[0], &m_wake[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool VexmoraSim::MakeLink(const std::string& linkPath, std::string* error) {
  unlink(linkPath.c_str());  // a link left by an earlier run
  if (symlink(m_terminalPath.c_str(), linkPath.c_str()) != 0) {
    if (error) *error = Errno("symlink");
    return false;
  }
  m_linkPath = linkPath;
  return true;
}

bool VexmoraSim::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open";
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes image;
  if (edid::LooksLikeEdd(file)) {
    edid::ImportResult edd;
    std::string why;
    if (static_cast<unsigned char>(file[0]) > CEdidData::kMaxBlocks ||
        !edid::LoadEddContent(file, edd, why)) {
      if (error) *error = path + ": " + (why.empty() ? "more blocks than an .edd file holds" : why);
      return false;
    }
    image = edd.image.bytes();
  } else {
    image.assign(file.begin(), file.end());
  }
  if (image.empty() || image.size() % 128 != 0 || image.size() > 256 * 128) {
    if (error) *error = path + ": neither an .edd file nor a raw EDID of whole 128-byte blocks";
    return false;
  }
  SetImage(image);
  return true;
}

void VexmoraSim::SetImage(const Bytes& image) {
  std::lock_guard lock(m_mutex);
  m_image = image;
}

VexmoraSim::Bytes VexmoraSim::Image() const {
  std::lock_guard lock(m_mutex);
  return m_image;
}

VexmoraSim::Bytes VexmoraSim::MonitorImage() const {
  std::lock_guard lock(m_mutex);
  return m_monitor;
}

bool VexmoraSim::WriteEdd(const std::string& path, const Bytes& image) {
  edid::ImportResult edd;
  edd.image = edid::Image(image);
  std::string error;
  return edid::SaveEddFile(path, edd, error);
}

bool VexmoraSim::SaveMonitorEdd(const std::string& path) const { return WriteEdd(path, MonitorImage()); }

void VexmoraSim::SetMonitorSavePath(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_monitorSavePath = path;
}

void VexmoraSim::SetNeverAnswer(bool on) {
  std::lock_guard lock(m_mutex);
  m_neverAnswer = on;
}

void VexmoraSim::SetReadyByte(std::uint8_t value) {
  std::lock_guard lock(m_mutex);
  m_readyByte = value;
}

void VexmoraSim::SetSilentAfter(int nImageBytes) {
  std::lock_guard lock(m_mutex);
  m_silentAfter = nImageBytes;
}

void VexmoraSim::SetExtensionCount(int count) {
  std::lock_guard lock(m_mutex);
  m_extensionCount = count;
}

void VexmoraSim::SetCorruptWrite(int index) {
  std::lock_guard lock(m_mutex);
  m_corruptIndex = index;
}

void VexmoraSim::SetAnswerPause(int ms) {
  std::lock_guard lock(m_mutex);
  m_answerPause = ms;
}

bool VexmoraSim::SetBusy(bool busy, std::string* error) {
  std::lock_guard lock(m_mutex);
  if (m_slave < 0) {
    if (error) *error = "not started";
    return false;
  }
  if (busy == m_busy) return true;
  // The same lock the program takes when it opens the port; TIOCEXCL too,
  // for callers that are not root.
  if (busy) {
    if (flock(m_slave, LOCK_EX | LOCK_NB) != 0) {
      if (error) *error = Errno("flock");
      return false;
    }
    ioctl(m_slave, TIOCEXCL);
  } else {
    ioctl(m_slave, TIOCNXCL);
    flock(m_slave, LOCK_UN);
  }
  m_busy = busy;
  return true;
}

VexmoraSim::Bytes VexmoraSim::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

void VexmoraSim::ClearReceived() {
  std::lock_guard lock(m_mutex);
  m_received.clear();
}

bool VexmoraSim::WaitReceived(size_t n, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_received.size() >= n; });
}

bool VexmoraSim::WaitIdle(int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_state == State::Idle; });
}

int VexmoraSim::StoredCount() const {
  std::lock_guard lock(m_mutex);
  return m_stored;
}

bool VexmoraSim::WaitStored(int n, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_stored >= n; });
}

void VexmoraSim::Send(const Bytes& bytes) {
  {
    std::lock_guard lock(m_mutex);
    Queue(bytes);
  }
  Wake();
}

bool VexmoraSim::LineSettings(SimLineSettings& out) const {
  termios classic{};
  if (m_slave < 0 || !SimReadLineSettings(m_slave, out) || tcgetattr(m_slave, &classic) != 0) return false;
  out.classicInput = cfgetispeed(&classic);
  out.classicOutput = cfgetospeed(&classic);
  return true;
}

void VexmoraSim::Wake() {
  if (m_wake[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] const ssize_t n = write(m_wake[1], &c, 1);
  }
}

// Called with m_mutex held.
void VexmoraSim::Queue(const Bytes& bytes, int pauseMs) {
  if (!bytes.empty()) m_out.push_back({bytes, pauseMs});
}

// Called with m_mutex held, from the loop thread.
void VexmoraSim::OnByte(std::uint8_t b) {
  m_received.push_back(b);
  if (m_neverAnswer) return;
  switch (m_state) {
    case State::Idle:
      if (b == kProbe) {
        Queue({m_readyByte});
      } else if (b == kRead) {
        const int blocks = static_cast<int>(m_image.size() / 128);
        const int count = m_extensionCount >= 0 ? m_extensionCount : blocks - 1;
        Bytes reply{static_cast<std::uint8_t>(count)};
        Bytes body(static_cast<size_t>(count + 1) * 128, 0xFF);
        std::copy_n(m_image.begin(), std::min(body.size(), m_image.size()), body.begin());
        if (m_silentAfter >= 0 && static_cast<size_t>(m_silentAfter) < body.size())
          body.resize(m_silentAfter);
        Queue(reply);
        for (size_t at = 0; at < body.size(); at += 128)
          Queue(Bytes(body.begin() + static_cast<std::ptrdiff_t>(at),
                      body.begin() + static_cast<std::ptrdiff_t>(std::min(at + 128, body.size()))),
                m_answerPause);
      } else if (b == kWrite || b == kMonitor) {
        m_command = b;
        m_state = State::ExpectCount;
      }
      break;
    case State::ExpectCount:
      m_expected = (static_cast<size_t>(b) + 1) * 128;
      m_incoming.clear();
      m_state = State::Receiving;
      break;
    case State::Receiving:
      m_incoming.push_back(b);
      if (m_incoming.size() == m_expected) {
        if (m_corruptIndex >= 0 && static_cast<size_t>(m_corruptIndex) < m_incoming.size())
          m_incoming[m_corruptIndex] ^= 0xFF;
        // The box programs the monitor from the image it holds, so a
        // monitor write leaves that image in the box too.
        m_image = m_incoming;
        if (m_command == kMonitor) {
          m_monitor = m_incoming;
          if (!m_monitorSavePath.empty()) WriteEdd(m_monitorSavePath, m_monitor);
        }
        ++m_stored;
        m_state = State::Idle;
      }
      break;
  }
}

void VexmoraSim::Run() {
  // First in line when it has something to read: a program closing its port
  // throws away what the box has not read yet, as a real line has long sent
  // it. The lowest real-time priority where that is allowed, else a lower
  // nice value (a thread's own on Linux), else as it is.
  if (m_urgent) {
    sched_param param{};
    param.sched_priority = 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
  }
  auto lastByte = std::chrono::steady_clock::now();
  std::uint8_t buf[512];
  while (!m_stop) {
    bool haveOutput;
    int waitMs = 100;
    {
      std::lock_guard lock(m_mutex);
      haveOutput = !m_out.empty();
      // A chunk behind a pause is held until the pause has passed.
      if (haveOutput && m_out.front().pauseMs > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!m_outAt) m_outAt = now + std::chrono::milliseconds(m_out.front().pauseMs);
        if (*m_outAt > now) {
          haveOutput = false;
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_outAt - now).count();
          waitMs = static_cast<int>(std::min<long long>(waitMs, left));
        }
      }
    }
    pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (haveOutput ? POLLOUT : 0)), 0},
                     {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, waitMs) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      while (read(m_wake[0], buf, sizeof buf) > 0) {
      }
    }
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // Silence is a wait with nothing to read: bytes already waiting were
    // sent in time, however long this thread itself was kept from running.
    if (m_state != State::Idle && !(fds[0].revents & POLLIN) && now - lastByte > kGiveUp) {
      m_state = State::Idle;
      m_changed.notify_all();
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(m_master, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) OnByte(buf[i]);
      if (n > 0) {
        lastByte = now;
        m_changed.notify_all();
      }
    }
    while (!m_out.empty()) {
      OutChunk& front = m_out.front();
      if (front.pauseMs > 0 && (!m_outAt || *m_outAt > std::chrono::steady_clock::now())) break;
      const ssize_t n = write(m_master, front.bytes.data(), front.bytes.size());
      if (n <= 0) break;  // the terminal's buffer is full: later
      front.bytes.erase(front.bytes.begin(), front.bytes.begin() + n);
      front.pauseMs = 0;  // what is left of it goes on at once
      if (front.bytes.empty()) {
        m_out.pop_front();
        m_outAt.reset();
      }
    }
  }
}
