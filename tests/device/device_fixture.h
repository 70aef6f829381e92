// A simulated box on a real pseudo-terminal as COM 1; COM 2 to COM 9 lead
// nowhere unless a test puts a box there. Real EDIDs from the samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "Vexmora.h"
#include "VexmoraSim.h"
#include "io/ImageFile.h"
#include "main_window_fixture.h"
#include "serialport.h"
#include "test_data.h"

inline VexmoraSim::Bytes Sample(const std::string& name) {
  std::ifstream in(SamplePath(name), std::ios::binary);
  return VexmoraSim::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Pinned numbers kept in a folder of the test's own for as long as it lives.
class ScopedConfig {
 public:
  explicit ScopedConfig(const std::string& dir) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~ScopedConfig() {
    if (m_old.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
  }

 private:
  std::string m_old;
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 9; ++n) Unplug(n);
    ResetImage();
    StartAt(sim, 1);
  }
  void TearDown() override {
    g_serialPort.Close();
    g_serialPort.m_bQuietOpen = 0;
    for (int n = 1; n <= 9; ++n) unsetenv(("VEXMORA_COM" + std::to_string(n)).c_str());
  }
  // COM n leads to no device.
  static void Unplug(int n) {
    setenv(("VEXMORA_COM" + std::to_string(n)).c_str(),
           ("/nonexistent/vexmora-com" + std::to_string(n)).c_str(), 1);
  }
  // Starts a box and makes it COM n.
  static void StartAt(VexmoraSim& box, int n) {
    std::string error;
    box.SetUrgent(true);
    ASSERT_TRUE(box.Start(&error)) << error;
    setenv(("VEXMORA_COM" + std::to_string(n)).c_str(), box.TerminalPath().c_str(), 1);
  }

  // The port as messages name it: "COM 1 (/dev/pts/3)".
  static std::string Label(int n) {
    const char* device = std::getenv(("VEXMORA_COM" + std::to_string(n)).c_str());
    return "COM " + std::to_string(n) + " (" + (device ? device : "?") + ")";
  }
  // A not-ready message as the box on COM n gives it: the text, then the port.
  static std::string NotReady(const char* text, int n = 1) {
    return std::string(text) + "\n" + Label(n) + " \u2014 vexmora-cli ports lists the ports";
  }

  VexmoraSim sim;
};
