#include "BoxIo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "DeviceCommands.h"
#include "FileIo.h"
#include "Terminal.h"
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
// err; the progress line is drawn on standard error when that is a terminal.
class CCliHost : public CDeviceHost {
 public:
  // A device named with --device is COM n for as long as the host lives.
  CCliHost(const BoxOptions& box, std::ostream& info, std::ostream& warn, bool bQuiet)
      : m_box(box), m_info(info), m_warn(warn), m_progress(warn, bQuiet) {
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
    m_progress.Clear();
    if ((nType & MB_TYPEMASK) == MB_YESNO) return Ask(lpszText);
    ((nType & MB_ICONMASK) ? m_warn : m_info) << lpszText << "\n" << std::flush;
    return IDOK;
  }

  void ShowProgress(BOOL bShow) override {
    m_bShown = bShow;
    if (bShow)
      Draw();
    else
      m_progress.Clear();
  }
  // The range is set once the box was asked and the image bytes begin; the
  // position then follows every byte, so an interrupt can say how far it got.
  void SetProgressRange(short nLower, short nUpper) override {
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_bTransferring = true;
    CInterruptGuard::SetProgress(0, nUpper - nLower);
    Draw();
  }
  void SetProgressPos(int nPos) override {
    m_nPos = nPos;
    if (m_bTransferring) CInterruptGuard::SetProgress(nPos - m_nLower + 1, m_nUpper - m_nLower);
    Draw();
  }
  BOOL ExchangeData(BOOL) override { return TRUE; }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int nPort) override { m_nPortFound = nPort; }
  void PortUnavailable(int nPort, DWORD dwError) override {
    // A number no port has is no news; one that opened and then failed is.
    const std::string device = ResolveComPort(nPort).device;
    if (device.empty() && PortFaultOf(dwError) == PortFault::Missing) return;
    const std::string text = PortErrorText(new CSerialException(dwError));
    m_progress.Clear();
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

  void Draw() {
    if (m_bShown) m_progress.Show("", m_nPos - m_nLower, m_nUpper - m_nLower);
  }

  BoxOptions m_box;
  std::string m_previousDevice;
  std::ostream& m_info;
  std::ostream& m_warn;
  CProgressLine m_progress;
  bool m_bShown = false;
  bool m_bTransferring = false;
  int m_nLower = 0, m_nUpper = 100, m_nPos = 0;
};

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

// One command's own port and image: nothing is shared between commands.
struct Box {
  CSerialPort port;
  CEdidData image;
};

// Saves an image read from the box; the format follows the name, .edd when
// it says none, and hexadecimal on standard output. An .edd holds the image
// as the window would save it, padding and all; raw and hex output the blocks
// the box announced.
bool SaveImage(const std::string& path, const Image& read, std::ostream& err, std::size_t* blocks = nullptr) {
  const EdidFormat format =
      path == "-" ? EdidFormat::Hex : OutputFormatFor(path, "").value_or(EdidFormat::Edd);
  ImportResult image;
  image.image = read.FitsStore() && format == EdidFormat::Edd ? read.AsRead() : read;
  if (blocks) *blocks = image.image.Blocks();
  std::string error;
  if (WriteEdidFile(path, image, format, error)) return true;
  err << error << "\n";
  return false;
}

// Puts the input file into the image as the window's Load File does: an
// .edd goes through the image's own reader (a file it cannot take leaves no
// valid image, and the command then has nothing to write); other forms
// through the tool's reader. False (exit 2) when the file cannot be read.
bool LoadInput(const std::string& path, const std::string& content, std::size_t which, CEdidData& data,
               std::ostream& err, std::ostream& notes) {
  if (LooksLikeEdd(content) && which == 0) {
    data.ClearLengthOverrides();
    data.LoadBytes(content.data(), content.size());
    return true;
  }
  ImportResult image;
  std::string error;
  if (!DecodeEdid(path, content, kImageBlocks, image, error, which)) {
    err << error << "\n";
    return false;
  }
  if (!image.note.empty()) notes << image.note << "\n";
  if (!image.image.FitsStore(&error)) {
    err << path << ": " << error << "\n";
    return false;
  }
  SetImageBytes(data, image.image);
  return true;
}

}  // namespace

BoxOptions BoxFrom(const Parsed& parsed) {
  BoxOptions box;
  box.port = static_cast<int>(parsed.Number("--port", box.port));
  box.baud = static_cast<int>(parsed.Number("--baud", box.baud));
  box.device = parsed.Value("--device");
  return box;
}

std::string BoxSource(const BoxOptions& box) {
  return "box on " + (box.device.empty() ? "COM " + std::to_string(box.port) : box.device);
}

bool SaveBoxImage(const std::string& path, const Image& image, std::ostream& err, std::size_t* blocks) {
  return SaveImage(path, image, err, blocks);
}

int SendToBox(const Parsed& p, bool bMonitor, std::ostream& err) {
  std::ostream& notes = Notes(p.quiet, err);
  const BoxOptions box = BoxFrom(p);
  const std::string& input = p.operands[0];
  const std::string backup = p.Value("--backup");
  const bool yes = p.Has("--yes"), verify = p.Has("--verify"), force = p.Has("--force");
  if (std::string refused; !backup.empty() && RefuseDisplayOutput(backup, refused)) {
    err << refused << ". Nothing was sent.\n";
    return kExitUsage;
  }
  if (!backup.empty() && IsSameFile(input, backup)) {
    err << backup << ": is the file to be written (" << input
        << "); a backup there would replace it. Nothing was sent.\n";
    return kExitUsage;
  }
  if (bMonitor && !yes && (input == "-" || !AfxIsTerminal(0))) {
    err << "monitor: writes the connected monitor only with --yes or an answer on a terminal\n";
    return kExitUsage;
  }
  // Read once: the input may be a pipe.
  std::string content, error, name;
  std::size_t which = 0;
  if (!ReadInput(input, content, error, &name)) {
    // "FILE#2" when no file has that name: the second EDID in FILE.
    std::string file, why;
    if (!SplitChoice(input, file, which) || !ReadInput(file, content, why)) {
      err << error << "\n";
      return kExitUsage;
    }
  }
  Box target;
  if (!LoadInput(name, content, which, target.image, err, notes)) return kExitUsage;
  // The box takes any bytes and no monitor takes a block whose sum is wrong.
  const Image sent = target.image.GetImage();
  if (const std::string wrong = WrongChecksum(sent.bytes().data(), sent.Blocks()); !wrong.empty() && !force) {
    err << name << ": " << wrong
        << "; nothing was sent (fix-checksums mends it, --force sends it as it is)\n";
    return kExitDifferent;
  }

  if (!backup.empty()) {
    // The box's image is saved before anything is written; no write when
    // that fails.
    Image current;
    const int code = ReadBoxImage(box, current, err, p.quiet);
    if (code != kExitOk) {
      err << "backup: the box's image could not be read; nothing was written\n";
      return code;
    }
    if (!SaveImage(backup, current, err)) {
      err << "backup: nothing was written\n";
      return kExitUsage;
    }
    notes << "backup of the box's image: " << backup << "\n";
  }

  CCliHost host(box, notes, err, p.quiet);
  if (yes) host.m_answer = CCliHost::Answer::Yes;
  CDeviceCommands commands(host, target.port, target.image);
  const Image written = target.image.GetImage();
  const int code = RunCommand(bMonitor ? Transfer::Monitor : Transfer::Write, &box, err, [&] {
    return ExitFor(bMonitor ? commands.MonitorWriter() : commands.WriteEdid());
  });
  if (host.m_bRefused) return kExitUsage;
  if (code != kExitOk || !verify) return code;

  Image readBack;
  const int readCode = ReadBoxImage(box, readBack, err, p.quiet);
  if (readCode != kExitOk) {
    err << "verify: the box's image could not be read back\n";
    return readCode;
  }
  const std::vector<ByteDiff> diffs = DiffEdid(written, readBack);
  if (diffs.empty()) {
    notes << "verified: the box holds the image written (" << written.Size() << " bytes)\n";
    return kExitOk;
  }
  err << "verify: the box's image differs from the image written\n"
      << "offset block    byte      old->new  field\n"
      << FormatDiffs(diffs) << diffs.size() << " byte(s) differ\n";
  return kExitDifferent;
}

int ReadBoxImage(const BoxOptions& box, Image& image, std::ostream& err, bool bQuiet) {
  CCliHost host(box, Notes(bQuiet, err), err, bQuiet);
  Box source;
  CDeviceCommands commands(host, source.port, source.image);
  const int code = RunCommand(Transfer::Read, &box, err, [&] { return ExitFor(commands.ReadEdid()); });
  if (code == kExitOk) {
    Bytes bytes = source.image.GetImage().bytes();
    bytes.resize(std::min(bytes.size(), std::size_t(commands.AnnouncedBlocks()) * CEdidData::kBlockSize));
    image = Image(std::move(bytes));
  }
  return code;
}

int ScanForBox(bool bQuiet, std::ostream& err, int& found) {
  BoxOptions box;
  // The scan draws no bar: it moves from port to port, not through bytes.
  CCliHost host(box, Notes(bQuiet, err), err, true);
  Box probe;
  CDeviceCommands commands(host, probe.port, probe.image);
  const int code = RunCommand(Transfer::Scan, nullptr, err, [&] { return ExitFor(commands.AutoScan()); });
  found = host.m_nPortFound + 1;
  return code;
}

int ForEachOperandImage(const CommandDeclaration& decl, const Parsed& parsed, std::ostream& err,
                        const std::function<int(const std::string& source, const std::string& format,
                                                const edid::ImportResult& image)>& each) {
  const std::vector<std::string>& operands = parsed.operands;
  // The box is read alone: a list of files never waits on a port.
  if (operands.size() > 1 && std::count(operands.begin(), operands.end(), kBoxOperand)) {
    err << decl.name << ": box stands alone, not among files\n" << Synopsis(decl);
    return kExitUsage;
  }
  int worst = kExitOk;
  for (const std::string& operand : operands) {
    edid::ImportResult image;
    std::string source = operand, format;
    if (operand == kBoxOperand) {
      const BoxOptions box = BoxFrom(parsed);
      if (const int code = ReadBoxImage(box, image.image, err, parsed.quiet)) {
        worst = std::max(worst, code);
        continue;
      }
      source = BoxSource(box);
    } else if (!ReadImage(operand, kMaxReadBlocks, image, err, Notes(parsed.quiet, err))) {
      worst = std::max(worst, int(kExitUsage));
      continue;
    } else {
      format = edid::FormatName(image.format);
    }
    worst = std::max(worst, each(source, format, image));
  }
  return worst;
}

}  // namespace edidcli
