// vexmora-sim: a Vexmora box on a pseudo-terminal, for trying the program
// without hardware. Point the program at it with VEXMORA_COM<n>=<path>.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VexmoraSim.h"
#include "version.h"

namespace {

// Set by the signal handler and polled by the loop in main; volatile sig_atomic_t is the type the
// language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage(FILE* out) {
  std::fputs(
      "usage: vexmora-sim [options]\n"
      "  --link PATH           make PATH a symbolic link to the terminal end\n"
      "  --load FILE           start with the image of an .edd file or a raw binary EDID\n"
      "  --save-monitor FILE   save every image written to the monitor as an .edd file\n"
      "  --never-answer        take bytes but answer nothing\n"
      "  --ready-byte N        answer the probe with N instead of 0x31\n"
      "  --silent-after N      fall silent after N image bytes of a read\n"
      "  --ext-count N         send N as the extension count of a read\n"
      "  --corrupt-write N     flip byte N of every image received\n"
      "  --answer-pause MS     pause MS milliseconds after the count of a read's answer\n"
      "                        and between its blocks, as a slow box does\n"
      "  --busy                hold the terminal's exclusive lock, so opening it fails\n"
      "  --log                 print every byte received\n"
      "  --version             print the version\n",
      out);
}

// Base 0 takes decimal, hex and octal: "49" and "0x31" both give 49, "010" gives 8. On failure
// value keeps what it had.
bool Number(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  // The *text test is needed for an empty argument, where strtol stops at once and *end is 0 as
  // after a full parse.
  if (!*text || *end || v < 0 || v > 0xFFFF) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  VexmoraSim sim;
  std::string link, error;
  bool busy = false, log = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    int n = 0;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("vexmora-sim %s\n", VEXMORA_VERSION);
      return 0;
    } else if (arg == "--link" && hasValue) {
      link = argv[++i];
    } else if (arg == "--load" && hasValue) {
      if (!sim.LoadFile(argv[++i], &error)) {
        std::fprintf(stderr, "vexmora-sim: %s\n", error.c_str());
        return 1;
      }
    } else if (arg == "--save-monitor" && hasValue) {
      sim.SetMonitorSavePath(argv[++i]);
    } else if (arg == "--never-answer") {
      sim.SetNeverAnswer(true);
    } else if (arg == "--ready-byte" && hasValue && Number(argv[++i], n) && n <= 0xFF) {
      sim.SetReadyByte(static_cast<std::uint8_t>(n));
    } else if (arg == "--silent-after" && hasValue && Number(argv[++i], n)) {
      // Number refuses negatives, so the -1 that turns this off is only reachable by leaving the
      // option out.
      sim.SetSilentAfter(n);
    } else if (arg == "--ext-count" && hasValue && Number(argv[++i], n) && n <= 0xFF) {
      // Blocks beyond the image go out as 0xFF: 3 with a two-block image sends four blocks, the
      // last two filler.
      sim.SetExtensionCount(n);
    } else if (arg == "--corrupt-write" && hasValue && Number(argv[++i], n)) {
      sim.SetCorruptWrite(n);
    } else if (arg == "--answer-pause" && hasValue && Number(argv[++i], n)) {
      sim.SetAnswerPause(n);
    } else if (arg == "--busy") {
      // Only noted here, since SetBusy fails until Start has opened the terminal.
      busy = true;
    } else if (arg == "--log") {
      log = true;
    } else {
      // Also reached when a value is missing or out of range: "--ready-byte 300" fails the 0xFF
      // test and is reported under the option's name.
      std::fprintf(stderr, "vexmora-sim: bad option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Start comes first because the link points at the path it finds. A failure at any step returns
  // from main, and the destructor's Stop undoes the earlier ones.
  if (!sim.Start(&error) || (!link.empty() && !sim.MakeLink(link, &error)) ||
      (busy && !sim.SetBusy(true, &error))) {
    std::fprintf(stderr, "vexmora-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", sim.TerminalPath().c_str());
  if (!link.empty()) std::printf("linked from %s\n", link.c_str());
  // Into a pipe stdout is fully buffered, so without this a script waiting for the path would see
  // nothing while the loop runs.
  std::fflush(stdout);

  // Ending through the flag lets Stop remove the link, which the default action would leave
  // behind.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t shown = 0;
  while (!g_stop) {
    usleep(50 * 1000);
    if (log) {
      const VexmoraSim::Bytes received = sim.Received();
      // shown lasts across rounds, so each byte prints once and rows break after index 15, 31 and
      // so on, however the bytes arrive.
      for (; shown < received.size(); ++shown)
        std::printf("%02x%c", received[shown], shown % 16 == 15 ? '\n' : ' ');
      std::fflush(stdout);
    }
  }
  sim.Stop();
  return 0;
}
