// Shared test pieces: a simulated box on a real pseudo-terminal as COM 7, trace
// lines caught, and serial errors turned into their codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VexmoraSim.h"
#include "serialport.h"
#include "test_trace.h"

constexpr int kSimPort = 7;

// The error code a call raised, or -1 when it raised nothing.
template <class F>
long long RaisedCode(F&& f) {
  try {
    f();
  } catch (CSerialException* e) {
    const DWORD code = e->m_dwError;
    e->Delete();
    return code;
  }
  return -1;
}

class SimPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    setenv("VEXMORA_COM7", sim.TerminalPath().c_str(), 1);
  }
  void TearDown() override {
    port.Close();
    unsetenv("VEXMORA_COM7");
  }
  void OpenPlain(DWORD baud = 9600) {
    port.Open(kSimPort, baud, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, CSerialPort::FlowNone,
              FALSE);
  }
  // One byte from the port, or -1 after the read time-out.
  int ReadByte() {
    BYTE b = 0;
    return port.Read(&b, 1) == 1 ? b : -1;
  }

  VexmoraSim sim;
  CSerialPort port;
};
