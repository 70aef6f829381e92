/*
 * Checks CSerialPort and CSerialException against a simulated box on a pseudo-terminal, looking at
 * each operation from both ends: what the port object reports, and what the simulator sees on the
 * line. Most tests open the port through the fixture, act on it, then compare settings, bytes,
 * error codes and trace lines. Failures come as exceptions thrown by pointer, which RaisedCode
 * turns into numbers, with -1 for none. The codes are the system's errno values under Win32 names.
 * Trace lines are compared only in builds that compile tracing in. The exception tests at the end
 * need no open port.
 */
#include <termios.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

#include "serial_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A port on which every system call fails: the handle is none of ours.
HANDLE const kBogusHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x1234));

// The simulator keeps quiet in these tests, so the bytes that arrive at the port are the ones a
// test sent itself, and read counts can be compared exactly.
class SerialPortTest : public SimPortTest {
 protected:
  void SetUp() override {
    SimPortTest::SetUp();
    sim.SetNeverAnswer(true);  // a quiet line; the tests talk to it with Send
  }
};

TEST_F(SerialPortTest, OpenThenCloseTwiceClosesOnce) {
  // Records trace lines from here to the end of the scope, so the check for no lines below covers
  // the open and both closes.
  TraceRecorder trace;
  EXPECT_FALSE(port.IsOpen());
  const HANDLE h = port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne,
                             CSerialPort::FlowNone, FALSE);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // Open returns the same handle it stores; the return value is not a second one that the caller
  // would have to close.
  EXPECT_EQ(h, port.m_hComm);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_FALSE(port.m_bOverlapped);

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  port.Close();  // nothing left to close: no call, no trace
  EXPECT_TRUE(trace.lines.empty());
  // The handle really went: a second object can take the port.
  CSerialPort other;
  EXPECT_NO_THROW(other.Open(kSimPort));
}

TEST_F(SerialPortTest, OpenOnAnOpenObjectReleasesTheOldHandle) {
  OpenPlain();
  EXPECT_EQ(RaisedCode([&] { OpenPlain(); }), -1);  // would be busy if the old handle stayed
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, QuietOpenOfAMissingPortIsSilentAndClosed) {
  // Port numbers are mapped to devices through the environment: port 8 looks at VEXMORA_COM8, as
  // the fixture maps port 7 to the simulator.
  setenv("VEXMORA_COM8", "/nonexistent/vexmora-tty", 1);
  TraceRecorder trace;
  port.m_bQuietOpen = 1;
  // Starts as nullptr so that INVALID_HANDLE_VALUE below must have come from Open.
  HANDLE h = nullptr;
  EXPECT_EQ(RaisedCode([&] { h = port.Open(8); }), -1);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(trace.lines.empty());

  // Quiet mode covers only the open itself: settings the line refuses still raise.
  EXPECT_EQ(RaisedCode([&] {
              port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne,
                        CSerialPort::FlowDsrDtr, FALSE);
            }),
            ERROR_CALL_NOT_IMPLEMENTED);
  // The device was opened before its settings were refused, so the object still owns a handle
  // although Open raised. A caller who catches the exception still has a port to close.
  EXPECT_TRUE(port.IsOpen());  // a later step failing leaves the port open
  unsetenv("VEXMORA_COM8");
}

TEST_F(SerialPortTest, OpenFailuresCarryTheSystemCodeAndText) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vexmora-not-a-tty.bin";
  { std::ofstream(file, std::ios::binary) << "EDID"; }
  // The three devices fail at different points: the first does not exist, while the other two
  // exist but are no terminals.
  struct Case {
    const char* device;
    DWORD code;
    const char* text;
  } cases[] = {
      {"/nonexistent/vexmora-tty", ERROR_FILE_NOT_FOUND, "No such file or directory"},
      {file.c_str(), 25 /* ENOTTY */, "Inappropriate ioctl for device"},
      {"/dev/null", 25, "Inappropriate ioctl for device"},  // a character device, but no terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    setenv("VEXMORA_COM8", c.device, 1);
    // A new recorder for each case, so the two lines expected below belong to this open alone.
    TraceRecorder trace;
    CString text;
    // Both results start empty. If nothing is thrown, the comparisons fail too, beside the failure
    // added in the try block.
    DWORD code = 0;
    try {
      port.Open(8);
      ADD_FAILURE() << "no exception";
    } catch (CSerialException* e) {
      // The exception is caught by pointer and belongs to the catcher. Code and text have to be
      // taken before Delete destroys it.
      code = e->m_dwError;
      text = e->GetErrorMessage();
      e->Delete();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(port.IsOpen());
    if (TraceRecorder::kCompiledIn) {
      // The order matters: the failed open is traced first, then the throw, which adds its own
      // line with the error number.
      EXPECT_EQ(trace.lines, (std::vector<std::string>{"Failed to open up the comms port\n",
                                                       "Warning: throwing CSerialException for error " +
                                                           std::to_string(c.code) + "\n"}));
    }
  }
  // An open that truncated the file, or settings bytes written to it, would show up as changed
  // content.
  std::ifstream in(file, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "EDID");  // looked at, never opened for writing
  std::filesystem::remove(file);
  unsetenv("VEXMORA_COM8");
}

TEST_F(SerialPortTest, PortIsExclusive) {
  OpenPlain();
  CSerialPort second;
  second.m_bQuietOpen = 1;
  // A quiet open reports through its return value, so the reason has to be fetched with
  // GetLastError before another call can replace it.
  EXPECT_EQ(second.Open(kSimPort), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  second.m_bQuietOpen = 0;
  // The same refusal with quiet mode off: now the code arrives in an exception.
  EXPECT_EQ(RaisedCode([&] { second.Open(kSimPort); }), ERROR_BUSY);
  port.Close();
  // The refused attempts left the second object usable, and closing the first released the lock.
  EXPECT_NO_THROW(second.Open(kSimPort));
}

// A peer that reads only the classic encoding (stty, some drivers) sees the
// standard speeds; 28800 has no constant (BOTHER, which glibc calls CBAUDEX)
// and still reaches the terminal.
TEST_F(SerialPortTest, EachBaudRateReachesTheTerminal) {
  struct Case {
    DWORD baud;
    speed_t classic;
  };
  // 9600 comes again at the end to show that the terminal leaves the special encoding of 28800 and
  // returns to the plain constant for 9600.
  for (const Case c : {Case{9600, B9600}, Case{19200, B19200}, Case{28800, CBAUDEX}, Case{57600, B57600},
                       Case{9600, B9600}}) {
    const DWORD baud = c.baud;
    SCOPED_TRACE(baud);
    OpenPlain(baud);
    SimLineSettings line;
    // Asks the simulator's side of the terminal, so the check does not depend on the port class
    // reporting its own settings truthfully.
    ASSERT_TRUE(sim.LineSettings(line));
    EXPECT_EQ(line.outputBaud, baud);
    EXPECT_EQ(line.inputBaud, baud);
    EXPECT_EQ(line.classicOutput, c.classic);
    EXPECT_EQ(line.classicInput, c.classic);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_FALSE(line.crtscts || line.ixon || line.ixoff);
    DCB dcb;
    port.GetState(dcb);
    EXPECT_EQ(dcb.BaudRate, baud);
    port.Close();
  }
}

TEST_F(SerialPortTest, ParityAndStopBitsTranslate) {
  // Two stop bits and 19200 baud differ from what the refused opens below ask for, so any setting
  // that slipped through would be visible.
  port.Open(kSimPort, 19200, CSerialPort::ParityNone, 8, CSerialPort::StopBitsTwo, CSerialPort::FlowNone,
            FALSE);
  DCB dcb;
  port.GetState(dcb);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  SimLineSettings line;
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_EQ(line.parity, 'N');
  EXPECT_EQ(line.stopBits, 2);
  // The class numbers its parities differently from Win32, where NOPARITY is 0. The value has to
  // be translated on its way into the DCB and can't be copied across.
  EXPECT_EQ(static_cast<int>(CSerialPort::ParityNone), 2);

  // A pseudo-terminal always carries 8 bits without parity; anything else
  // is refused instead of being dropped quietly.
  struct Case {
    CSerialPort::Parity parity;
    BYTE dataBits;
  } refused[] = {{CSerialPort::ParityEven, 8},
                 {CSerialPort::ParityMark, 8},
                 {CSerialPort::ParityOdd, 8},
                 {CSerialPort::ParitySpace, 8},
                 {CSerialPort::ParityNone, 7}};
  for (const Case& c : refused) {
    // Packs both values into one number for the failure message: ParityNone, which is 2, with 7
    // data bits shows as 27.
    SCOPED_TRACE(static_cast<int>(c.parity) * 10 + c.dataBits);
    // Each round opens the same object again. The old handle is released and the device opened
    // anew before the settings are refused, which is why the port is open afterwards with the
    // earlier line settings still in force.
    EXPECT_EQ(RaisedCode([&] {
                port.Open(kSimPort, 9600, c.parity, c.dataBits, CSerialPort::StopBitsOne,
                          CSerialPort::FlowNone, FALSE);
              }),
              95 /* ENOTSUP */);
    EXPECT_TRUE(port.IsOpen());
    ASSERT_TRUE(sim.LineSettings(line));
    EXPECT_EQ(line.stopBits, 2);  // the refused settings left the line as it was
    EXPECT_EQ(line.outputBaud, 19200u);
  }
}

TEST_F(SerialPortTest, FlowControlChoices) {
  port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, CSerialPort::FlowXonXoff,
            FALSE);
  SimLineSettings line;
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_TRUE(line.ixon);
  EXPECT_TRUE(line.ixoff);
  EXPECT_FALSE(line.crtscts);
  // XON and XOFF are the usual control characters DC1 and DC3. Both ends must agree on them, or a
  // pause request would be taken for data.
  EXPECT_EQ(line.xonChar, 0x11);
  EXPECT_EQ(line.xoffChar, 0x13);
  DCB dcb;
  port.GetState(dcb);
  EXPECT_TRUE(dcb.fOutX && dcb.fInX);
  EXPECT_EQ(dcb.XonLim, 100);
  EXPECT_EQ(dcb.XoffLim, 100);

  // Opens the same terminal again after the XON/XOFF run. Terminal settings can outlive a handle,
  // so a plain open has to switch the flow flags off and not just leave them alone.
  OpenPlain();
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_FALSE(line.ixon || line.ixoff || line.crtscts);
  // A fresh DCB, so none of the limits read into the other one can be mistaken for the plain
  // port's.
  DCB plain;
  port.GetState(plain);
  EXPECT_FALSE(plain.fOutX || plain.fInX || plain.fOutxCtsFlow || plain.fOutxDsrFlow ||
               plain.fDsrSensitivity);
  EXPECT_NE(plain.XonLim, 100);  // only the XON/XOFF choice sets the limits

  port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, CSerialPort::FlowCtsRts,
            FALSE);
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_TRUE(line.crtscts);
  port.GetState(dcb);
  // The cast keeps both sides of the comparison unsigned.
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));

  // Linux has no DSR or DTR handshake: those choices are refused, not faked.
  for (auto flow : {CSerialPort::FlowCtsDtr, CSerialPort::FlowDsrRts, CSerialPort::FlowDsrDtr}) {
    TraceRecorder trace;
    EXPECT_EQ(RaisedCode([&] {
                port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, flow, FALSE);
              }),
              ERROR_CALL_NOT_IMPLEMENTED);
    if (TraceRecorder::kCompiledIn) {
      // An empty list would make the access to its first line undefined, so this check has to stop
      // the test.
      ASSERT_FALSE(trace.lines.empty());
      EXPECT_EQ(trace.lines[0], "Failed in call to SetCommState\n");
    }
  }
}

TEST_F(SerialPortTest, ReadOnASilentLineReturnsZeroAfterTheTimeout) {
  OpenPlain();
  // These are the time-outs Open leaves behind. The wait for a read is multiplier times bytes plus
  // constant, so one byte gives 0 × 1 + 1000 = 1000 ms. Zero in both write fields means a write
  // has no time limit.
  COMMTIMEOUTS t;
  port.GetTimeouts(t);
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);

  const auto start = Clock::now();
  BYTE b = 0;
  EXPECT_EQ(port.Read(&b, 1), 0u);
  // Allows 50 ms for timers that fire a little early. There is no upper bound, so a busy machine
  // can't make the test fail.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950));
}

TEST_F(SerialPortTest, EveryByteValueTravelsBothWays) {
  OpenPlain(57600);
  // 256 elements take the values 0 to 255, each byte value once. A terminal left in cooked mode
  // would swallow, translate or act on some of them.
  VexmoraSim::Bytes all(256);
  std::iota(all.begin(), all.end(), 0);  // includes XON, XOFF, CR, LF, ^C, ^D
  EXPECT_EQ(port.Write(all.data(), 256), 256u);
  // Write returning 256 shows only that the system took the bytes. They arrive at the other end in
  // their own time, so the test waits before comparing.
  ASSERT_TRUE(sim.WaitReceived(256, 20000));
  EXPECT_EQ(sim.Received(), all);

  sim.Send(all);
  BYTE in[256] = {};
  EXPECT_EQ(port.Read(in, 256), 256u);
  EXPECT_EQ(VexmoraSim::Bytes(in, in + 256), all);
}

TEST_F(SerialPortTest, PurgeFlushAndTimeoutPresets) {
  OpenPlain();
  sim.Send({1, 2, 3});
  COMSTAT stat{};
  // The sent bytes need a moment to reach the input queue. The loop polls at most 200 times with 5
  // ms between, about a second, and stops once all three are there. Without the wait, the purge
  // could run before the bytes came.
  for (int i = 0; i < 200 && stat.cbInQue < 3; ++i) {
    port.GetStatus(stat);
    SleepEx(5, FALSE);
  }
  EXPECT_EQ(stat.cbInQue, 3u);
  port.PurgeInput();
  port.PurgeOutput();
  port.Flush();
  port.GetStatus(stat);
  EXPECT_EQ(stat.cbInQue, 0u);

  // Changes the read from waiting up to a second to returning at once with whatever is queued.
  port.SetImmediateReads();
  COMMTIMEOUTS t;
  port.GetTimeouts(t);
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  const auto start = Clock::now();
  BYTE b;
  EXPECT_EQ(port.Read(&b, 1), 0u);  // the purged bytes are gone, and the read does not wait
  // Half the normal time-out: late enough for a slow machine, yet early enough that a read still
  // waiting its 1000 ms would fail.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));

  // Values other than zero, so that DisableWriteTimeout has something to clear. Open had left both
  // fields at zero, and the check would otherwise pass without the call doing anything.
  t.WriteTotalTimeoutConstant = 70;
  t.WriteTotalTimeoutMultiplier = 3;
  port.SetTimeouts(t);
  port.DisableWriteTimeout();
  port.GetTimeouts(t);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
  // Put back to a waiting read for the same reason: SetImmediateTimeouts must be what brings it to
  // zero.
  t.ReadTotalTimeoutConstant = 500;
  port.SetTimeouts(t);
  port.SetImmediateTimeouts();
  port.GetTimeouts(t);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
}

TEST_F(SerialPortTest, AttachAndDetach) {
  port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, CSerialPort::FlowNone,
            TRUE);
  EXPECT_TRUE(port.m_bOverlapped);
  // Detach hands the open handle to the caller without closing it. From here until Attach, this
  // test alone is responsible for it.
  const HANDLE h = port.Detach();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(port.m_bOverlapped);  // Detach leaves the flag alone

  CSerialPort other;
  other.Attach(h);
  EXPECT_EQ(other.m_hComm, h);
  const BYTE probe = 0x42;
  DWORD n = 0;
  OVERLAPPED ov{};
  // The record's own address serves as an event handle that is not null.
  ov.hEvent = &ov;
  // Writes through the raw handle, which proves that it is still open and still leads to the
  // simulator after changing owners.
  EXPECT_TRUE(WriteFile(other.m_hComm, &probe, 1, &n, &ov));
  ASSERT_TRUE(sim.WaitReceived(1, 20000));

  // Attach on an open object closes what it held: the port is free again.
  other.Attach(INVALID_HANDLE_VALUE);
  // Attaching the invalid handle leaves the object closed, as if it had never held a port.
  EXPECT_FALSE(other.IsOpen());
  CSerialPort third;
  EXPECT_NO_THROW(third.Open(kSimPort));
}

TEST_F(SerialPortTest, OverlappedOperationsCompleteWithTheirCounts) {
  port.Open(kSimPort, 9600, CSerialPort::ParityNone, 8, CSerialPort::StopBitsOne, CSerialPort::FlowNone,
            TRUE);
  OVERLAPPED ov{};
  ov.hEvent = &ov;
  const BYTE out[3] = {0x57, 0x01, 0x00};
  // TRUE means the write was finished by the time the call returned. The byte count is still
  // collected through GetOverlappedResult, as for an operation that was left pending.
  EXPECT_TRUE(port.WriteOverlapped(out, 3, ov));
  DWORD n = 0;
  port.GetOverlappedResult(ov, n, TRUE);
  EXPECT_EQ(n, 3u);
  ASSERT_TRUE(sim.WaitReceived(3, 20000));

  // The mask selects which events a wait may report, so it has to be set before the wait. With
  // EV_RXCHAR alone, the result can be compared for equality.
  port.SetMask(EV_RXCHAR);
  DWORD mask = 0;
  sim.Send({9, 8});
  EXPECT_TRUE(port.WaitEventOverlapped(mask, ov));
  EXPECT_EQ(mask, EV_RXCHAR);

  BYTE in[4] = {};
  // A second record, so that the read's result can't be confused with what the write or the event
  // wait left in the first.
  OVERLAPPED rov{};
  rov.hEvent = &rov;
  EXPECT_TRUE(port.ReadOverlapped(in, 4, rov));  // two bytes, then the time-out
  port.GetOverlappedResult(rov, n, TRUE);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(in[0], 9);
  EXPECT_EQ(in[1], 8);

  // Nothing is pending at this point, and cancelling nothing must not count as an error.
  EXPECT_NO_THROW(port.CancelIo());
  port.Close();
  // Close resets the flag, unlike Detach, which keeps it.
  EXPECT_FALSE(port.m_bOverlapped);
}

// Replaces the default completion handler to keep a note of each finished operation. An override
// takes over the duty of freeing the record, which is why it ends with delete.
class CRecordingPort : public CSerialPort {
 public:
  // What one completion reported. The ov pointer is kept as a value only: its record is deleted
  // right after the entry is made, so it must not be followed.
  struct Completion {
    DWORD error;
    DWORD count;
    OVERLAPPED* ov;
    HANDLE owner;
  };
  std::vector<Completion> completions;

 protected:
  void OnIoCompleted(DWORD dwErrorCode, DWORD dwCount, OVERLAPPED* pOverlapped) override {
    // hEvent is read while the record still exists; it carries the port object that started the
    // operation, which the test compares with &ex. Deleting first would make this a read of freed
    // memory.
    completions.push_back({dwErrorCode, dwCount, pOverlapped, pOverlapped->hEvent});
    delete pOverlapped;
  }
};

TEST_F(SerialPortTest, CompletionRoutinesRunInAnAlertableWait) {
  CRecordingPort ex;
  ex.Open(kSimPort);
  const BYTE out[2] = {0x53, 0x52};
  ex.WriteEx(out, 2);
  EXPECT_TRUE(ex.completions.empty());  // not before the thread waits alertably
  // A zero-length alertable sleep runs the completions queued for this thread and returns
  // WAIT_IO_COMPLETION if there were any. This gives the test exact control over when the handler
  // runs.
  EXPECT_EQ(SleepEx(0, TRUE), WAIT_IO_COMPLETION);
  ASSERT_EQ(ex.completions.size(), 1u);
  EXPECT_EQ(ex.completions[0].error, 0u);
  EXPECT_EQ(ex.completions[0].count, 2u);
  EXPECT_EQ(ex.completions[0].owner, static_cast<HANDLE>(&ex));
  ASSERT_TRUE(sim.WaitReceived(2, 20000));

  sim.Send({0x31});
  // The buffer has to stay alive until the completion has run, because ReadEx returns without
  // promising that the byte is already there.
  BYTE in = 0;
  ex.ReadEx(&in, 1);
  EXPECT_EQ(SleepEx(0, TRUE), WAIT_IO_COMPLETION);
  ASSERT_EQ(ex.completions.size(), 2u);
  EXPECT_EQ(ex.completions[1].count, 1u);
  EXPECT_EQ(in, 0x31);

  // The default completion frees the record (the leak checker would object).
  ex.Close();
  OpenPlain();
  port.WriteEx(out, 1);
  EXPECT_EQ(SleepEx(0, TRUE), WAIT_IO_COMPLETION);
  // The second wait finds nothing, so one WriteEx leads to one completion and not more.
  EXPECT_EQ(SleepEx(0, TRUE), 0u);  // nothing left queued
}

TEST_F(SerialPortTest, WrappersTraceTheCallAndRaise) {
  // One row per wrapper, with the system call its trace line must name. That is the call that
  // failed first: SetImmediateReads names GetCommTimeouts because it reads the current values
  // before changing them, while SetImmediateTimeouts goes straight to SetCommTimeouts.
  struct Case {
    const char* trace;  // nullptr: the wrapper writes no trace line
    std::function<void(CSerialPort&)> call;
  } cases[] = {
      {"TransmitCommChar", [](CSerialPort& p) { p.TransmitChar('x'); }},
      {"GetCommConfig",
       [](CSerialPort& p) {
         COMMCONFIG c;
         p.GetConfig(c);
       }},
      {"SetCommConfig",
       [](CSerialPort& p) {
         COMMCONFIG c{};
         p.SetConfig(c);
       }},
      {"SetCommBreak", [](CSerialPort& p) { p.SetBreak(); }},
      {nullptr, [](CSerialPort& p) { p.ClearBreak(); }},
      {"ClearCommError",
       [](CSerialPort& p) {
         DWORD e;
         p.ClearError(e);
       }},
      {"ClearCommError",
       [](CSerialPort& p) {
         COMSTAT s;
         p.GetStatus(s);
       }},
      {"GetCommState",
       [](CSerialPort& p) {
         DCB d;
         p.GetState(d);
       }},
      {"SetCommState",
       [](CSerialPort& p) {
         DCB d{};
         p.SetState(d);
       }},
      {"EscapeCommFunction", [](CSerialPort& p) { p.SetDtr(); }},
      {"EscapeCommFunction", [](CSerialPort& p) { p.SetXoff(); }},
      {"GetCommProperties",
       [](CSerialPort& p) {
         COMMPROP c;
         p.GetProperties(c);
       }},
      {"GetCommModemStatus",
       [](CSerialPort& p) {
         DWORD s;
         p.GetModemStatus(s);
       }},
      {"SetCommMask", [](CSerialPort& p) { p.SetMask(EV_RXCHAR); }},
      {"GetCommMask",
       [](CSerialPort& p) {
         DWORD m;
         p.GetMask(m);
       }},
      {"FlushFileBuffers", [](CSerialPort& p) { p.Flush(); }},
      {"PurgeComm", [](CSerialPort& p) { p.PurgeInput(); }},
      {"SetupComm", [](CSerialPort& p) { p.Setup(4096, 4096); }},
      {"GetCommTimeouts", [](CSerialPort& p) { p.SetImmediateReads(); }},
      {"SetCommTimeouts", [](CSerialPort& p) { p.SetImmediateTimeouts(); }},
      {"WaitCommEvent",
       [](CSerialPort& p) {
         DWORD m;
         p.WaitEvent(m);
       }},
      {"ReadFile",
       [](CSerialPort& p) {
         BYTE b;
         p.Read(&b, 1);
       }},
      {"WriteFile", [](CSerialPort& p) { p.Write("x", 1); }},
      {"ReadFileEx",
       [](CSerialPort& p) {
         BYTE b;
         p.ReadEx(&b, 1);
       }},  // its record is freed
      {"WriteFileEx", [](CSerialPort& p) { p.WriteEx("x", 1); }},
      {"CancelIO", [](CSerialPort& p) { p.CancelIo(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace ? c.trace : "no trace");
    // A new object per case, so that a wrapper which changed the state can't influence the next
    // row.
    CSerialPort bogus;
    bogus.Attach(kBogusHandle);
    TraceRecorder trace;
    EXPECT_EQ(RaisedCode([&] { c.call(bogus); }), ERROR_INVALID_HANDLE);
    std::vector<std::string> expected;
    if (c.trace) expected.push_back(std::string("Failed in call to ") + c.trace + "\n");
    // Raising adds this line after the wrapper's own. The 9 is Linux's EBADF, which here goes by
    // the name ERROR_INVALID_HANDLE.
    expected.push_back("Warning: throwing CSerialException for error 9\n");
    if (TraceRecorder::kCompiledIn) {
      EXPECT_EQ(trace.lines, expected);
    }
    EXPECT_TRUE(bogus.IsOpen());  // an error leaves the object as it was
    // Takes the made-up handle away again, so the object goes out of scope with nothing to close.
    bogus.Detach();
  }

  // Linux keeps no default settings per port.
  TraceRecorder trace;
  COMMCONFIG config{};
  // Both are static calls: they take a port number and need no open object.
  EXPECT_EQ(RaisedCode([&] { CSerialPort::GetDefaultConfig(3, config); }), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_EQ(RaisedCode([&] { CSerialPort::SetDefaultConfig(3, config); }), ERROR_CALL_NOT_IMPLEMENTED);
  if (TraceRecorder::kCompiledIn) {
    // Two refusals leave three lines, not the four that two of the failing wrappers above would
    // write. The first one names the Get call.
    ASSERT_EQ(trace.lines.size(), 3u);
    EXPECT_EQ(trace.lines[0], "Failed in call to GetDefaultCommConfig\n");
  }
}

TEST_F(SerialPortTest, CloseNeverRaises) {
  CSerialPort bogus;
  bogus.Attach(kBogusHandle);
  // Set by hand so that the check after Close can show it being cleared even though closing the
  // handle failed.
  bogus.m_bOverlapped = TRUE;
  TraceRecorder trace;
  EXPECT_EQ(RaisedCode([&] { bogus.Close(); }), -1);
  EXPECT_FALSE(bogus.IsOpen());
  EXPECT_FALSE(bogus.m_bOverlapped);
  if (TraceRecorder::kCompiledIn) {
    // The whole list is compared, so a warning about a thrown exception would fail here even if
    // something caught it on the way.
    EXPECT_EQ(trace.lines, std::vector<std::string>{"Failed to close up the comms port, GetLastError:9\n"});
  }
}

TEST_F(SerialPortTest, ConfigAndPropertiesOnARealTerminal) {
  OpenPlain(28800);
  COMMCONFIG config;
  port.GetConfig(config);
  EXPECT_EQ(config.dcb.BaudRate, 28800u);
  // Changes one field of the settings just read and writes all of them back. Starting from an
  // empty structure would ask for zeros everywhere else.
  config.dcb.BaudRate = 19200;
  port.SetConfig(config);
  SimLineSettings line;
  ASSERT_TRUE(sim.LineSettings(line));
  EXPECT_EQ(line.outputBaud, 19200u);

  COMMPROP prop;
  port.GetProperties(prop);
  EXPECT_EQ(prop.dwProvSubType, PST_RS232);
  EXPECT_TRUE(prop.wSettableData & DATABITS_8);

  // A pseudo-terminal has no modem lines: that is said, not hidden.
  EXPECT_EQ(RaisedCode([&] {
              DWORD s;
              port.GetModemStatus(s);
            }),
            25 /* ENOTTY */);
  // EV_RXFLAG is refused as a mask, while EV_RXCHAR is accepted on the same kind of terminal.
  EXPECT_EQ(RaisedCode([&] { port.SetMask(EV_RXFLAG); }), ERROR_CALL_NOT_IMPLEMENTED);
  // Starts at 1, so the zero below must have been written by ClearError.
  DWORD errors = 1;
  port.ClearError(errors);
  EXPECT_EQ(errors, 0u);
}

TEST_F(SerialPortTest, CancelIoWithoutTheSystemEntry) {
  OpenPlain();
  EXPECT_NE(g_cancelIoLoader.m_hKernel, nullptr);
  ASSERT_NE(g_cancelIoLoader.m_pfnCancelIo, nullptr);
  // The loader is global and shared by every port in the process, so its pointer is saved here and
  // put back directly after the call, ahead of the checks that may leave the test early.
  const auto saved = g_cancelIoLoader.m_pfnCancelIo;
  g_cancelIoLoader.m_pfnCancelIo = nullptr;
  TraceRecorder trace;
  EXPECT_EQ(RaisedCode([&] { port.CancelIo(); }), ERROR_CALL_NOT_IMPLEMENTED);
  g_cancelIoLoader.m_pfnCancelIo = saved;
  if (!TraceRecorder::kCompiledIn) return;
  ASSERT_FALSE(trace.lines.empty());
  EXPECT_EQ(
      trace.lines[0],
      "CancelIo function is not supported on this OS. You need to be running at least NT 4 or Win 98 to use "
      "this function\n");
}

TEST(SerialException, TakesTheLastErrorAtTheMomentOfTheCall) {
  SetLastError(ERROR_BUSY);
  EXPECT_EQ(RaisedCode([] { ThrowSerialException(); }), ERROR_BUSY);
  // Set again so that there is a last error to be overruled: the code passed explicitly must win
  // over ERROR_BUSY.
  SetLastError(ERROR_BUSY);
  EXPECT_EQ(RaisedCode([] { ThrowSerialException(5); }), 5);
}

TEST(SerialException, MessageTexts) {
  // A number the system has no message for. The text must then come back empty, not as some
  // invented phrase.
  CSerialException noText(99999);
  char buf[64];
  // Filled with x, and help set to 7, so that the empty string and the zero must be written by the
  // call even though it returns FALSE.
  std::memset(buf, 'x', sizeof buf);
  UINT help = 7;
  EXPECT_FALSE(noText.GetErrorMessage(buf, sizeof buf, &help));
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(help, 0u);
  EXPECT_EQ(noText.GetErrorMessage(), "");
  EXPECT_FALSE(CSerialException(4000).GetErrorMessage(buf, sizeof buf));  // glibc: "Unknown error 4000"

  CSerialException missing(ERROR_FILE_NOT_FOUND);
  // Room for seven characters and the terminating zero: "No such file or directory" is cut to "No
  // such", and the call still counts as a success.
  char shortBuf[8];
  EXPECT_TRUE(missing.GetErrorMessage(shortBuf, sizeof shortBuf));
  EXPECT_STREQ(shortBuf, "No such");
  EXPECT_EQ(missing.GetErrorMessage(), "No such file or directory");

  // What the user sees for a button command.
  std::vector<AfxMessageBoxRequest> shown;
  // Catches message boxes instead of showing them, and answers each with OK so that ReportError
  // returns.
  auto previous = AfxSetMessageBoxHandler([&](const AfxMessageBoxRequest& r) {
    shown.push_back(r);
    return IDOK;
  });
  noText.ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
  missing.ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
  // The handler holds a reference to the local list, so the previous one has to be back before an
  // ASSERT can end the test and destroy that list.
  AfxSetMessageBoxHandler(previous);
  ASSERT_EQ(shown.size(), 2u);
  // The exception without a text falls back to the message whose id was passed in. The other one
  // has a text of its own, and the id is ignored.
  EXPECT_EQ(shown[0].text, "Internal application error.");
  EXPECT_EQ(shown[1].text, "No such file or directory");
  // The icon is one group of bits within the type, so it is masked out before comparing.
  EXPECT_EQ(shown[1].type & MB_ICONMASK, MB_ICONSTOP);
}

TEST(SerialException, RuntimeClassAndDump) {
  CSerialException e(2);
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CSerialException");
  CDumpContext dc;
  e.Dump(dc);
  EXPECT_NE(dc.GetText().find("m_dwError = 2\n"), std::string::npos);

  CSerialPort port;
  EXPECT_TRUE(port.IsKindOf(RUNTIME_CLASS(CSerialPort)));
  EXPECT_STREQ(port.GetRuntimeClass()->m_lpszClassName, "CSerialPort");
  // Empties the text of the first dump, so the lines searched for below must come from the port.
  dc.Clear();
  port.m_bOverlapped = TRUE;
  port.Dump(dc);
  // A port that was never opened holds INVALID_HANDLE_VALUE, which is -1: sixteen F digits in a
  // 64-bit handle.
  EXPECT_NE(dc.GetText().find("m_hComm = $FFFFFFFFFFFFFFFF\n"), std::string::npos) << dc.GetText();
  EXPECT_NE(dc.GetText().find("m_bOverlapped = 1\n"), std::string::npos);
}

}  // namespace
