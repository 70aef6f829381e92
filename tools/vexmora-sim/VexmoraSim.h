// A simulated Vexmora box on a pseudo-terminal. The program opens the
// terminal end; the box answers on the master end from its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoxProtocol.h"

// The terminal's settings as the far end sees them.
struct SimLineSettings {
  unsigned int inputBaud = 0;
  unsigned int outputBaud = 0;
  // The speeds as the classic interface (tcgetattr, as stty reads them)
  // gives them: B9600 and the like, or BOTHER when there is no constant.
  unsigned int classicInput = 0;
  unsigned int classicOutput = 0;
  int dataBits = 0;
  char parity = '?';  // N, O, E, M or S
  int stopBits = 0;
  bool crtscts = false;
  bool ixon = false;
  bool ixoff = false;
  std::uint8_t xonChar = 0;
  std::uint8_t xoffChar = 0;
};

// Reads the terminal's settings through termios2 (a file of its own, since
// its header clashes with <termios.h>). Returns false with errno set.
bool SimReadLineSettings(int fd, SimLineSettings& out);

class VexmoraSim {
 public:
  using Bytes = std::vector<std::uint8_t>;

  VexmoraSim();
  ~VexmoraSim();
  VexmoraSim(const VexmoraSim&) = delete;
  VexmoraSim& operator=(const VexmoraSim&) = delete;

  // Opens the pseudo-terminal and starts answering. False with a reason.
  bool Start(std::string* error = nullptr);
  void Stop();
  const std::string& TerminalPath() const { return m_terminalPath; }
  // A symbolic link to the terminal end, removed again by Stop.
  bool MakeLink(const std::string& linkPath, std::string* error = nullptr);

  // A realistic two-block image: EDID 1.3 digital base block with a
  // 1920x1080 60 Hz timing and a name, and a CEA-861 extension.
  static Bytes DefaultImage();
  // An .edd file or a raw binary EDID; false with a reason.
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  void SetImage(const Bytes& image);
  Bytes Image() const;
  Bytes MonitorImage() const;
  bool SaveMonitorEdd(const std::string& path) const;
  static bool WriteEdd(const std::string& path, const Bytes& image);
  // Saved again after every monitor write when set.
  void SetMonitorSavePath(const std::string& path);

  // Before Start: the box's thread asks to run ahead of ordinary work (where
  // the system allows it), so a box in the same process as a test reads and
  // answers in time on a machine busy with other work.
  void SetUrgent(bool urgent) { m_urgent = urgent; }

  // Misbehaviour on cue.
  void SetNeverAnswer(bool on);
  void SetReadyByte(std::uint8_t value);
  void SetSilentAfter(int nImageBytes);  // -1: never falls silent
  void SetExtensionCount(int count);     // -1: the image's own count
  void SetCorruptWrite(int index);       // flips this byte of a received image; -1: off
  // A slow box: pauses this long after the count byte of a read's answer
  // and between its blocks; 0: none.
  void SetAnswerPause(int ms);
  bool SetBusy(bool busy, std::string* error = nullptr);  // holds the terminal's exclusive lock

  // Every byte received, in order.
  Bytes Received() const;
  void ClearReceived();
  // Waits until at least n bytes were received in all; false on time-out.
  bool WaitReceived(size_t n, int timeoutMs) const;
  // Number of complete images stored by 0x57 or 0x4D so far.
  // Waits until the box is between commands again (a half-received image
  // is dropped after a second of silence); false on time-out.
  bool WaitIdle(int timeoutMs) const;
  int StoredCount() const;
  bool WaitStored(int n, int timeoutMs) const;
  // Sends raw bytes to the program, outside the protocol.
  void Send(const Bytes& bytes);

  bool LineSettings(SimLineSettings& out) const;

 private:
  enum class State { Idle, ExpectCount, Receiving };

  // Bytes to send, sent once the pause before them has passed.
  struct OutChunk {
    Bytes bytes;
    int pauseMs = 0;
  };

  void Run();
  void OnByte(std::uint8_t b);
  void Queue(const Bytes& bytes, int pauseMs = 0);
  void Wake();

  int m_master = -1;
  int m_slave = -1;  // kept open so the master never sees a hang-up between the program's opens
  int m_wake[2] = {-1, -1};
  std::string m_terminalPath;
  std::string m_linkPath;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Bytes m_image;
  Bytes m_monitor;
  std::string m_monitorSavePath;
  Bytes m_received;
  std::deque<OutChunk> m_out;
  // When the first chunk may go; unset until its pause has begun.
  std::optional<std::chrono::steady_clock::time_point> m_outAt;
  int m_stored = 0;
  bool m_neverAnswer = false;
  std::uint8_t m_readyByte = box::kReady;
  int m_silentAfter = -1;
  int m_extensionCount = -1;
  int m_corruptIndex = -1;
  int m_answerPause = 0;
  bool m_busy = false;
  bool m_urgent = false;

  // Protocol state, touched by the loop thread only.
  State m_state = State::Idle;
  std::uint8_t m_command = 0;
  size_t m_expected = 0;
  Bytes m_incoming;
};
