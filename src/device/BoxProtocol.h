// The bytes the Vexmora box understands, for the program and the simulated
// box alike.
#pragma once

#include <cstdint>

namespace box {

constexpr std::uint8_t kRead = 0x52;     // answered with the extension count and the image
constexpr std::uint8_t kProbe = 0x53;    // answered with kReady
constexpr std::uint8_t kWrite = 0x57;    // followed by the extension count and the image
constexpr std::uint8_t kMonitor = 0x4D;  // as kWrite, then programmed into the monitor
constexpr std::uint8_t kReady = 0x31;

// The longest the box may pause inside an answer: the program waits that
// long for each byte before it calls the box silent.
constexpr int kAnswerPauseMs = 1000;

// The eight bytes every base block begins with.
constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace box
