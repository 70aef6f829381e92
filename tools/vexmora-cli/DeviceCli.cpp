#include "DeviceCli.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "DeviceCommands.h"
#include "afxmain.h"
#include "afxsignal.h"
#include "comports.h"
#include "io/ImageFile.h"
#include "io/Import.h"
#include "io/Load.h"
#include "portadvice.h"
#include "report/Diff.h"

namespace edidcli {

namespace {

// The system's text for a port error, as the window shows it.
std::string PortErrorText(CException* e) {
  std::string text(e->GetErrorText(AFX_IDP_INTERNAL_FAILURE));
  e->Delete();
  // Some systems end their texts with a line end.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// "COM 1 (/dev/ttyUSB0): Permission denied — add your user to ...": the
// port, its device, the system's text and what to do about it, on one line.
std::string PortErrorLine(int nPort, DWORD dwError, const std::string& text) {
  std::string line = ComPortLabel(nPort) + ": " + text;
  const std::string fix = PortErrorFix(dwError, nPort, ResolveComPort(nPort).device);
  if (!fix.empty()) line += " \u2014 " + fix;
  return line;
}

// The terminal as the commands' window: messages are printed, warnings on
// err; the bar is drawn on standard error when that is a terminal.
class CCliHost : public CDeviceHost {
 public:
  // A device named with --device is COM n for as long as the host lives.
  CCliHost(const BoxOptions& box, std::ostream& info, std::ostream& warn, bool bDrawBar)
      : m_box(box), m_info(info), m_warn(warn), m_bDrawBar(bDrawBar) {
    if (!m_box.device.empty()) m_previousDevice = SetComPortDevice(m_box.port, m_box.device);
  }
  ~CCliHost() override {
    if (!m_box.device.empty()) SetComPortDevice(m_box.port, m_previousDevice);
  }

  // What a Yes/No question answers: fixed in advance, or asked on the terminal.
  enum class Answer { Ask, Yes };
  Answer m_answer = Answer::Ask;
  bool m_bRefused = false;  // a question no one could answer
  int m_nPortFound = -1;

  CString GetPortText() override { return CString("COM " + std::to_string(m_box.port)); }
  int GetBaudValue() override { return m_box.baud; }

  int ShowMessage(LPCTSTR lpszText, LPCTSTR /*lpszCaption*/, UINT nType) override {
    EndBarLine();
    if ((nType & MB_TYPEMASK) == MB_YESNO) return Ask(lpszText);
    ((nType & MB_ICONMASK) ? m_warn : m_info) << lpszText << "\n" << std::flush;
    return IDOK;
  }

  void ShowProgress(BOOL bShow) override {
    m_bShown = bShow;
    if (bShow) {
      Draw(true);
    } else {
      EndBarLine();
    }
  }
  // The range is set once the box was asked and the image bytes begin; the
  // position then follows every byte, so an interrupt can say how far it got.
  void SetProgressRange(short nLower, short nUpper) override {
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_bTransferring = true;
    CInterruptGuard::SetProgress(0, nUpper - nLower);
    Draw(true);
  }
  void SetProgressPos(int nPos) override {
    m_nPos = nPos;
    if (m_bTransferring) CInterruptGuard::SetProgress(nPos - m_nLower + 1, m_nUpper - m_nLower);
    Draw(false);
  }
  BOOL ExchangeData(BOOL) override { return TRUE; }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int nPort) override { m_nPortFound = nPort; }
  void PortUnavailable(int nPort, DWORD dwError) override {
    // A number no port has is no news; one that opened and then failed is.
    const std::string device = ResolveComPort(nPort).device;
    if (device.empty() && PortFaultOf(dwError) == PortFault::Missing) return;
    const std::string text = PortErrorText(new CSerialException(dwError));
    m_warn << "scan: " << PortErrorLine(nPort, dwError, text) << "\n" << std::flush;
  }

 private:
  int Ask(LPCTSTR lpszText) {
    if (m_answer == Answer::Yes) return IDYES;
    if (!AfxIsTerminal(0)) {
      m_bRefused = true;
      return IDNO;
    }
    m_warn << lpszText << " [y/N] " << std::flush;
    std::string line;
    std::getline(std::cin, line);
    return (line == "y" || line == "Y" || line == "yes") ? IDYES : IDNO;
  }

  // Redrawn only when the drawn bar changes: the transfer's pace is the box's.
  void Draw(bool bForce) {
    if (!m_bDrawBar || !m_bShown) return;
    const int span = m_nUpper > m_nLower ? m_nUpper - m_nLower : 1;
    const int filled = std::clamp((m_nPos - m_nLower) * kWidth / span, 0, kWidth);
    const int percent = std::clamp((m_nPos - m_nLower) * 100 / span, 0, 100);
    if (!bForce && percent == m_nDrawn) return;
    m_nDrawn = percent;
    m_warn << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << percent << "%"
           << std::flush;
    m_bLineOpen = true;
  }
  void EndBarLine() {
    if (!m_bLineOpen) return;
    m_warn << "\r\033[K" << std::flush;
    m_bLineOpen = false;
    m_nDrawn = -1;
  }

  static constexpr int kWidth = 40;
  BoxOptions m_box;
  std::string m_previousDevice;
  std::ostream& m_info;
  std::ostream& m_warn;
  bool m_bDrawBar;
  bool m_bShown = false;
  bool m_bLineOpen = false;
  bool m_bTransferring = false;
  int m_nLower = 0, m_nUpper = 100, m_nPos = 0, m_nDrawn = -1;
};

bool DrawBarOn(const std::ostream& err, bool bQuiet) {
  return !bQuiet && &err == &std::cerr && AfxIsTerminal(2);
}

int ExitFor(CDeviceCommands::Result result) {
  return result == CDeviceCommands::Done ? kExitOk : kExitDifferent;
}

// What an interrupt of each command leaves behind.
enum class Transfer { Read, Write, Monitor, Scan };

void DescribeTransfer(Transfer transfer) {
  switch (transfer) {
    case Transfer::Read:
      CInterruptGuard::Describe("vexmora-cli", "read from the box", "nothing was saved");
      break;
    case Transfer::Write:
      CInterruptGuard::Describe("vexmora-cli", "sent to the box",
                                "the box now holds a partial image; write the whole image again");
      break;
    case Transfer::Monitor:
      CInterruptGuard::Describe("vexmora-cli", "sent to the box for the monitor",
                                "the monitor may now hold a partial image; write it again");
      break;
    case Transfer::Scan:
      CInterruptGuard::Describe("vexmora-cli", "sent", "");
      break;
  }
}

// Runs one command; a port error becomes exit 3 with its line. The scan
// has no one port to name and keeps its own prefix. An interrupt meanwhile
// closes the port and ends the process (130 or 143).
template <class F>
int RunCommand(Transfer transfer, const BoxOptions* box, std::ostream& err, F&& command) {
  CInterruptGuard interrupts;
  DescribeTransfer(transfer);
  try {
    return command();
  } catch (CException* e) {
    const auto* serial = dynamic_cast<CSerialException*>(e);
    if (!serial) {
      err << (box ? ComPortLabel(box->port) + ": " : "scan: ") << PortErrorText(e) << "\n";
      return kExitPort;
    }
    // The system's text alone: the port and the fix are said here, on the
    // same line.
    const DWORD code = serial->m_dwError;
    const std::string detail(serial->m_strPort);
    e->Delete();
    const std::string text = PortErrorText(new CSerialException(code));
    if (box)
      err << PortErrorLine(box->port, code, text) << "\n";
    else
      err << "scan: " << text << (detail.empty() ? "" : "\n" + detail) << "\n";
    return kExitPort;
  }
}

// The blocks of the image that count: padding behind a one-block image is
// neither checked, sent nor compared.
Bytes ImageBytes(const CEdidData& image) { return image.GetImage().bytes(); }

// One command's own port and image: nothing is shared between commands.
struct Box {
  CSerialPort port;
  CEdidData image;
};

bool Number(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(text);
  return true;
}

// Splits options with a value and flags off the operands; anything else
// starting with '-' is an error.
struct Parsed {
  Args operands;
  std::string output, backup;
  bool yes = false, verify = false, force = false;
};

bool Parse(const Common& common, const char* usage, bool bOutput, bool bYes, bool bVerify, bool bBackup,
           BoxOptions& box, Parsed& parsed, std::ostream& err) {
  Args args = common.options;
  if (!TakeBoxOptions(args, box, err)) {
    err << usage;
    return false;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (bOutput && a == "-o" && hasValue) {
      parsed.output = args[++i];
    } else if (bBackup && a == "--backup" && hasValue) {
      parsed.backup = args[++i];
    } else if (bYes && a == "--yes") {
      parsed.yes = true;
    } else if (bVerify && a == "--verify") {
      parsed.verify = true;
    } else if (bVerify && a == "--force") {
      parsed.force = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "unknown option or missing value: " << a << "\n" << usage;
      return false;
    } else {
      parsed.operands.push_back(a);
    }
  }
  parsed.operands.insert(parsed.operands.end(), common.tail.begin(), common.tail.end());
  return true;
}

// Saves an image read from the box; the format follows the name, .edd when
// it says none, and hexadecimal on standard output. An .edd holds the image
// as the window would save it, padding and all; raw and hex output the blocks
// the box announced.
bool SaveImage(const std::string& path, const Bytes& bytes, std::ostream& err,
               std::size_t* blocks = nullptr) {
  const EdidFormat format =
      path == "-" ? EdidFormat::Hex : OutputFormatFor(path, "").value_or(EdidFormat::Edd);
  EdidImage image;
  image.bytes = bytes;
  if (const std::optional<Image> read = Image::FromBytes(bytes); read && format == EdidFormat::Edd)
    image.bytes = read->AsRead().bytes();
  if (blocks) *blocks = BlockCount(image.bytes);
  std::string error;
  if (WriteEdidFile(path, image, format, error)) return true;
  err << error << "\n";
  return false;
}

// Puts the input file into the image as the window's Load File does: an
// .edd goes through the image's own reader (a file it cannot take leaves no
// valid image, and the command then has nothing to write); other forms
// through the tool's reader. False (exit 2) when the file cannot be read.
bool LoadInput(const std::string& path, const std::string& content, CEdidData& data, std::ostream& err) {
  if (LooksLikeEdd(content)) {
    data.ClearLengthOverrides();
    data.LoadBytes(content.data(), content.size());
    return true;
  }
  EdidImage image;
  std::string error;
  if (!DecodeEdid(path, content, kImageBlocks, image, error)) {
    err << error << "\n";
    return false;
  }
  const std::optional<Image> whole = Image::FromBytes(std::move(image.bytes), &error);
  if (!whole) {
    err << path << ": " << error << "\n";
    return false;
  }
  SetImageBytes(data, *whole);
  return true;
}

int WriteCommand(const Args& args, std::ostream& out, std::ostream& err, bool bMonitor) {
  const char* usage =
      bMonitor
          ? "usage: vexmora-cli monitor [-q] [--port N|--device PATH] [--baud B] [--yes] [--verify] "
            "[--force] "
            "FILE\n"
          : "usage: vexmora-cli write [-q] [--port N|--device PATH] [--baud B] [--verify] [--backup OLD] "
            "[--force] FILE\n";
  const Common common = TakeCommon(args);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  std::ostream& notes = Notes(common, err);
  BoxOptions box;
  Parsed p;
  if (!Parse(common, usage, false, bMonitor, true, !bMonitor, box, p, err)) return kExitUsage;
  if (p.operands.size() != 1) {
    err << usage;
    return kExitUsage;
  }
  const std::string& input = p.operands[0];
  if (std::string refused; !p.backup.empty() && RefuseDisplayOutput(p.backup, refused)) {
    err << refused << ". Nothing was sent.\n";
    return kExitUsage;
  }
  if (!p.backup.empty() && IsSameFile(input, p.backup)) {
    err << p.backup << ": is the file to be written (" << input
        << "); a backup there would replace it. Nothing was sent.\n";
    return kExitUsage;
  }
  if (bMonitor && !p.yes && (input == "-" || !AfxIsTerminal(0))) {
    err << "monitor: writes the connected monitor only with --yes or an answer on a terminal\n";
    return kExitUsage;
  }
  // Read once: the input may be a pipe.
  std::string content, error, name;
  if (!ReadInput(input, content, error, &name)) {
    err << error << "\n";
    return kExitUsage;
  }
  Box target;
  if (!LoadInput(name, content, target.image, err)) return kExitUsage;
  // The box takes any bytes and no monitor takes a block whose sum is wrong.
  const Bytes sent = ImageBytes(target.image);
  if (const std::string wrong = WrongChecksum(sent.data(), BlockCount(sent)); !wrong.empty() && !p.force) {
    err << name << ": " << wrong
        << "; nothing was sent (fix-checksums mends it, --force sends it as it is)\n";
    return kExitDifferent;
  }

  if (!p.backup.empty()) {
    // The box's image is saved before anything is written; no write when
    // that fails.
    Bytes current;
    const int code = ReadBoxImage(box, current, err, common.quiet);
    if (code != kExitOk) {
      err << "backup: the box's image could not be read; nothing was written\n";
      return code;
    }
    if (!SaveImage(p.backup, current, err)) {
      err << "backup: nothing was written\n";
      return kExitUsage;
    }
    notes << "backup of the box's image: " << p.backup << "\n";
  }

  CCliHost host(box, notes, err, DrawBarOn(err, common.quiet));
  if (p.yes) host.m_answer = CCliHost::Answer::Yes;
  CDeviceCommands commands(host, target.port, target.image);
  const Bytes written = ImageBytes(target.image);
  const int code = RunCommand(bMonitor ? Transfer::Monitor : Transfer::Write, &box, err, [&] {
    return ExitFor(bMonitor ? commands.MonitorWriter() : commands.WriteEdid());
  });
  if (host.m_bRefused) return kExitUsage;
  if (code != kExitOk || !p.verify) return code;

  Bytes readBack;
  const int readCode = ReadBoxImage(box, readBack, err, common.quiet);
  if (readCode != kExitOk) {
    err << "verify: the box's image could not be read back\n";
    return readCode;
  }
  const std::vector<ByteDiff> diffs = DiffEdid(written, readBack);
  if (diffs.empty()) {
    notes << "verified: the box holds the image written (" << written.size() << " bytes)\n";
    return kExitOk;
  }
  err << "verify: the box's image differs from the image written\n"
      << "offset block    byte      old->new  field\n"
      << FormatDiffs(diffs) << diffs.size() << " byte(s) differ\n";
  return kExitDifferent;
}

}  // namespace

bool TakeBoxOptions(Args& args, BoxOptions& box, std::ostream& err) {
  Args rest;
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--device") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "--device needs a path\n";
        return false;
      }
      if (!CanNameComPortDevice()) {
        err << "--device: COM N is the system's own port here; use --port N\n";
        return false;
      }
      box.device = args[++i];
    } else if (a == "--port" || a == "--baud") {
      int value = 0;
      if (i + 1 >= args.size() || !Number(args[i + 1], value)) {
        err << a << " needs a number\n";
        return false;
      }
      ++i;
      if (a == "--port") {
        if (value < 1 || value > 9) {
          err << "--port " << value << ": the box is on COM 1 to COM 9\n";
          return false;
        }
        box.port = value;
        portGiven = true;
      } else {
        if (value < 1) {
          err << "--baud " << value << ": not a baud rate\n";
          return false;
        }
        box.baud = value;
      }
    } else {
      rest.push_back(a);
    }
  }
  if (!box.device.empty() && portGiven) {
    err << "--device and --port name the same thing: give one\n";
    return false;
  }
  args = std::move(rest);
  return true;
}

int ReadBoxImage(const BoxOptions& box, Bytes& image, std::ostream& err, bool bQuiet) {
  static std::ostream s_nowhere(nullptr);
  CCliHost host(box, bQuiet ? s_nowhere : err, err, DrawBarOn(err, bQuiet));
  Box source;
  CDeviceCommands commands(host, source.port, source.image);
  const int code = RunCommand(Transfer::Read, &box, err, [&] { return ExitFor(commands.ReadEdid()); });
  if (code == kExitOk) {
    image = ImageBytes(source.image);
    image.resize(std::min(image.size(), std::size_t(commands.AnnouncedBlocks()) * CEdidData::kBlockSize));
  }
  return code;
}

int CmdRead(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: vexmora-cli read [-q] [--port N|--device PATH] [--baud B] [-o FILE]   (hex on stdout without "
      "-o)\n";
  const Common common = TakeCommon(args);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  BoxOptions box;
  Parsed p;
  if (!Parse(common, usage, true, false, false, false, box, p, err)) return kExitUsage;
  if (!p.operands.empty()) {
    err << usage;
    return kExitUsage;
  }
  // Refused before the box is asked.
  if (std::string refused; RefuseDisplayOutput(p.output, refused)) {
    err << refused << "\n";
    return kExitUsage;
  }
  Bytes image;
  if (const int code = ReadBoxImage(box, image, err, common.quiet)) return code;
  // The image is the data: on stdout, or in the file -o names.
  if (p.output.empty()) {
    out << FormatHexText(image) << std::flush;
    return kExitOk;
  }
  std::size_t blocks = 0;
  if (!SaveImage(p.output, image, err, &blocks)) return kExitUsage;
  Notes(common, err) << "wrote " << p.output << " (" << blocks << " block(s))\n";
  return kExitOk;
}

int CmdWrite(const Args& args, std::ostream& out, std::ostream& err) {
  return WriteCommand(args, out, err, false);
}

int CmdMonitor(const Args& args, std::ostream& out, std::ostream& err) {
  return WriteCommand(args, out, err, true);
}

int CmdScan(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vexmora-cli scan [-q]   (the port found on stdout)\n";
  const Common common = TakeCommon(args);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  if (!common.options.empty() || !common.tail.empty()) {
    err << usage;
    return kExitUsage;
  }
  BoxOptions box;
  CCliHost host(box, Notes(common, err), err, false);
  Box probe;
  CDeviceCommands commands(host, probe.port, probe.image);
  const int code = RunCommand(Transfer::Scan, nullptr, err, [&] { return ExitFor(commands.AutoScan()); });
  if (code == kExitOk) out << "COM " << host.m_nPortFound + 1 << "\n";
  return code;
}

}  // namespace edidcli
