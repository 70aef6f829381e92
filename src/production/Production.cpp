/*
 * Programs one unit at a time: Program reserves a serial in the ledger, edits it into a copy of
 * the job's image, sends that to the box or the monitor, compares what the box then holds, and
 * records the end. The reservation comes before the port is used, and once it is held each return
 * goes through one lambda that finishes the ledger's row. An end the ledger does not take is
 * written to a file, which RecordLeftovers offers to the ledger in a later run. Labels, formats,
 * dates and product keys are checked by the free functions before they reach a unit. Stop requests
 * and port errors leave the transfer as exceptions and become results.
 */
#include "Production.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "DeviceCommands.h"
#include "Sha256.h"
#include "afxtime.h"
#include "base/Base.h"
#include "edit/Edit.h"
#include "io/ImageFile.h"
#include "io/Import.h"
#include "io/Load.h"
#include "portadvice.h"
#include "serialport.h"

namespace production {

namespace {

// Thrown from inside a transfer when the observer asks to stop; the
// commands release the port on its way out.
struct CStopped {};

// The box's commands with no one watching: their questions are answered
// (the run itself is what the user confirmed), a warning is kept as the
// unit's reason, and the bytes go to the observer.
class CRunHost : public CDeviceHost {
 public:
  CRunHost(const ProductionJob& job, CProductionObserver& observer) : m_job(job), m_observer(observer) {}

  // Program sets this before each command; it names the step in progress reports and in the text
  // of an interrupted unit.
  const char* m_stage = "";
  std::string m_warning;

  CString GetPortText() override { return CString("COM " + std::to_string(m_job.port)); }
  int GetBaudValue() override { return m_job.baud; }
  int ShowMessage(LPCTSTR lpszText, LPCTSTR, UINT nType) override {
    // Tested before the icon, so a question that also carries a warning icon is answered and not
    // kept as the unit's reason.
    if ((nType & MB_TYPEMASK) == MB_YESNO) return IDYES;
    if (nType & MB_ICONMASK) {
      // The first line: the port it was asked on is the ledger's own column.
      const std::string text(lpszText);
      // A later warning replaces an earlier one. Without a line break find gives npos, and substr
      // keeps the whole text.
      m_warning = text.substr(0, text.find('\n'));
    }
    return IDOK;
  }
  void ShowProgress(BOOL bShow) override {
    // Only showing looks for a stop request; hiding just resets the progress and throws nothing
    // itself.
    if (bShow)
      Check();
    else
      m_observer.Progress(m_stage, 0, 0);
  }
  void SetProgressRange(short nLower, short nUpper) override {
    m_nLower = nLower;
    m_nUpper = nUpper;
    Check();
    m_observer.Progress(m_stage, 0, nUpper - nLower);
  }
  void SetProgressPos(int nPos) override {
    Check();
    // Positions count from the lower bound and are reported from one: in a range of 0 to 128,
    // position 0 is 1 of 128 and position 127 is 128 of 128. An empty range reports nothing.
    if (m_nUpper > m_nLower) m_observer.Progress(m_stage, nPos - m_nLower + 1, m_nUpper - m_nLower);
  }
  BOOL ExchangeData(BOOL) override { return TRUE; }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int) override {}

 private:
  void Check() {
    // The throw unwinds through the running command to Program's catch, so a stop takes effect
    // only when the command next reports progress.
    if (m_observer.StopRequested()) throw CStopped{};
  }

  // Held by reference, so job and observer must outlive the host. Program makes a new host for
  // each unit, which also starts it with no warning.
  const ProductionJob& m_job;
  CProductionObserver& m_observer;
  int m_nLower = 0, m_nUpper = 0;
};

// Takes over the exception: the text is copied out, then the object is deleted, so the caller must
// not use e afterwards.
std::string ExceptionText(CException* e) {
  char text[512] = "";
  e->GetErrorMessage(text, sizeof text);
  // The message's own lines (the port's detail among them) on one line.
  std::string line = text;
  e->Delete();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // The trailing line ends are gone by now, so none turns into a dangling separator: "A\nB\n"
  // becomes "A; B".
  for (std::size_t at; (at = line.find('\n')) != std::string::npos;) line.replace(at, 1, "; ");
  return line;
}

}  // namespace

// Takes the last run of digits in the label as its serial and keeps the whole trimmed label as the
// serial text. "AB-0012X" gives serial 12 and text "AB-0012X".
bool ParseLabel(const std::string& line, ScannedLabel& label, std::string& error) {
  std::size_t begin = 0, end = line.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  const std::string text = line.substr(begin, end - begin);
  // Set before the checks, so a caller has the label's text even when it is refused; the serial is
  // set only on success.
  label.text = text;
  if (text.empty()) {
    error = "an empty label";
    return false;
  }
  // Other bytes are shown as \xNN, so the error message is itself plain ASCII whatever the scanner
  // sent.
  std::string shown;
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      shown += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
    ascii = false;
  }
  if (!ascii) {
    error = "label \"" + shown + "\": only printable ASCII characters fit the serial text";
    return false;
  }
  // Two scans from the right: last ends up just past the final digit, first at the start of that
  // run. With no digit both reach 0.
  std::size_t last = text.size();
  while (last > 0 && !std::isdigit(static_cast<unsigned char>(text[last - 1]))) --last;
  std::size_t first = last;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1]))) --first;
  if (first == last) {
    error = "label \"" + text + "\" has no digits for a serial number";
    return false;
  }
  std::string digits = text.substr(first, last - first);
  // Leading zeros must not count towards the length check. For "0000" the search finds nothing,
  // and the limit of size - 1 leaves one "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // The length is tested first because stoll throws on a number too long for it. Ten digits can
  // still be too many: 4294967295 is the largest serial taken.
  if (digits.size() > 10 || std::stoll(digits) > 0xFFFFFFFFLL) {
    error = "label \"" + text + "\": serial " + digits + " does not fit the EDID's four bytes";
    return false;
  }
  if (text.size() > edid::kDescriptorTextMax) {
    error = "label \"" + text + "\" has " + std::to_string(text.size()) +
            " characters; the serial text holds " + std::to_string(edid::kDescriptorTextMax);
    return false;
  }
  label.serial = std::stoll(digits);
  return true;
}

namespace {

// Walks FMT: literal text to `out`, each field to `field` with its width (0
// for {serial}). False with the reason for any other brace.
template <class F>
bool WalkFormat(const std::string& format, std::string& out, F&& field, std::string& error) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '}') {
      error = "--serial-text: a '}' without its '{'";
      return false;
    }
    if (format[i] != '{') {
      out += format[i];
      continue;
    }
    const std::size_t close = format.find('}', i);
    if (close == std::string::npos) {
      error = "--serial-text: a '{' without its '}'";
      return false;
    }
    const std::string inner = format.substr(i + 1, close - i - 1);
    // Stays -1 unless the field is recognised, so an unknown name and a malformed width both end
    // at the one check below.
    int width = -1;
    if (inner == "serial") {
      width = 0;
    } else if (inner.rfind("serial:0", 0) == 0 && inner.size() >= 10 && inner.size() <= 11 &&
               inner.back() == 'd') {
      // The digits between "serial:0" and the final 'd': "serial:05d" has 10 characters and gives
      // "5", "serial:012d" has 11 and gives "12".
      const std::string n = inner.substr(8, inner.size() - 9);
      if (n.find_first_not_of("0123456789") == std::string::npos) width = std::stoi(n);
    }
    if (width < 0 || width > static_cast<int>(edid::kDescriptorTextMax)) {
      error = "--serial-text: {" + inner + "} is no field; use {serial} or {serial:0Nd}";
      return false;
    }
    field(width);
    // Continues at the closing brace, which the loop's increment then steps over; otherwise it
    // would be taken for a stray '}'.
    i = close;
  }
  return true;
}

}  // namespace

// Checks the braces and widths only. Whether a text fits depends on the serial too, and
// FormatSerialText tests that.
bool CheckSerialFormat(const std::string& format, std::string& error) {
  std::string out;
  return WalkFormat(
      format, out, [](int) {}, error);
}

bool FormatSerialText(const std::string& format, long long serial, std::string& text, std::string& error) {
  std::string out;
  const bool ok = WalkFormat(
      format, out,
      [&](int width) {
        char digits[32];
        // The width is a minimum: with 5, serial 42 becomes "00042", but 123456 stays whole. The
        // length can therefore be judged only on the finished text.
        std::snprintf(digits, sizeof digits, "%0*lld", width, serial);
        out += digits;
      },
      error);
  if (!ok) return false;
  if (out.size() > edid::kDescriptorTextMax) {
    error = "serial text \"" + out + "\" has " + std::to_string(out.size()) +
            " characters; the descriptor holds " + std::to_string(edid::kDescriptorTextMax);
    return false;
  }
  // Assigned only on success, so the caller's text is untouched by a failure.
  text = out;
  return true;
}

MadeDate IsoWeek(const std::tm& day) {
  // Worked out here rather than by strftime's %V and %G, which not every
  // system's C library has. Week 1 holds the year's first Thursday.
  const auto weeksIn = [](int year) {
    // The weekday of 31 December, with Sunday as 0. A year has 53 weeks when it ends on a Thursday
    // (4), or when the year before ended on a Wednesday (3) and it so begins on a Thursday.
    const auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
    return p(year) == 4 || p(year - 1) == 3 ? 53 : 52;
  };
  const int year = day.tm_year + 1900;
  const int weekday = day.tm_wday == 0 ? 7 : day.tm_wday;  // Monday 1 to Sunday 7
  // The first and last days of a year can belong to its neighbour. Friday 1 January 2027 gives (1
  // - 5 + 10) / 7 = 0, so week 53 of 2026; Tuesday 31 December 2024 gives 374 / 7 = 53 where 2024
  // has 52, so week 1 of 2025.
  const int week = (day.tm_yday + 1 - weekday + 10) / 7;
  if (week < 1) return {weeksIn(year - 1), year - 1};
  if (week > weeksIn(year)) return {1, year + 1};
  return {week, year};
}

bool ParseMade(const std::string& text, MadeDate& made, std::string& error) {
  if (text == "auto") {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!AfxLocalTime(now, local)) {
      error = "--made auto: the system gives no date";
      return false;
    }
    made = IsoWeek(local);
    return true;
  }
  int week = 0, year = 0, used = 0;
  // %n stores how many characters were read, and comparing that with the size refuses trailing
  // text: "5/2026x" reads 6 of 7.
  if (std::sscanf(text.c_str(), "%2d/%4d%n", &week, &year, &used) != 2 ||
      used != static_cast<int>(text.size()) || week < 1 || week > 53 || year < 1990 || year > 2245) {
    error = "--made " + text + ": auto, or WW/YYYY with week 1 to 53 and year 1990 to 2245";
    return false;
  }
  made = {week, year};
  return true;
}

std::string ProductKey(const edid::Image& image) {
  const edid::BaseInfo base = edid::DecodeBase(edid::Parse(image));
  char code[8];
  // Padded to four upper-case digits, so a product has one spelling in the ledger: code 0x1F is
  // "001F".
  std::snprintf(code, sizeof code, "%04X", base.productCode);
  return base.manufacturer + ":" + code;
}

// Brings a typed key to the spelling ProductKey makes, so "del:a0a4" finds "DEL:A0A4". The key is
// left alone when the text does not have that shape.
bool ParseProductKey(const std::string& text, std::string& key) {
  if (text.size() != 8 || text[3] != ':') return false;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (i < 3 && !std::isalpha(c)) return false;
    if (i > 3 && !std::isxdigit(c)) return false;
    out += static_cast<char>(std::toupper(c));
  }
  key = out;
  return true;
}

CProductionRun::CProductionRun(CLedger& ledger, ProductionJob job, CProductionObserver& observer)
    : m_ledger(ledger), m_job(std::move(job)), m_observer(observer), m_product(ProductKey(m_job.image)) {}

// Only a look ahead: nothing is reserved, so another station can take this serial before Program
// runs.
bool CProductionRun::NextSerial(std::optional<long long>& next, std::string& error) {
  return m_ledger.PeekNextSerial(m_product, m_job.serialFrom, next, error);
}

bool CProductionRun::Edit(long long serial, const std::string& text, edid::Image& image,
                          std::string& error) const {
  edid::EdidEdits edits;
  edits.serialNumber = serial;
  if (!text.empty()) edits.serialText = text;
  edits.week = m_job.made.week;
  edits.year = m_job.made.year;
  // Each unit starts from the job's own image, so nothing of the previous unit's edits carries
  // over.
  image = m_job.image;
  return edid::ApplyEdits(image, edits, error);
}

// A rehearsal for the next serial: it makes the text and edits a throwaway image, so a bad format
// or image shows before any serial is taken or anything is sent.
bool CProductionRun::Check(std::string& error) {
  std::optional<long long> next;
  if (!NextSerial(next, error)) return false;
  if (!next) {
    error = "the ledger holds no serial for " + m_product + " yet: give --serial-from N";
    return false;
  }
  const long long serial = *next;
  std::string text;
  if (!m_job.serialTextFormat.empty() && !FormatSerialText(m_job.serialTextFormat, serial, text, error))
    return false;
  edid::Image image;
  return Edit(serial, text, image, error);
}

std::string UnrecordedFolder() {
  // A variable that is set but empty counts as unset. With neither variable the result is empty,
  // which callers take as no folder.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::string(state) + "/vexmora/unrecorded";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/state/vexmora/unrecorded";
  return {};
}

namespace {

// A record the ledger did not take, one key=value line each; the reason
// last, since it is free text.
struct CUnrecorded {
  long long id = 0, run = 0, serial = 0;
  bool ok = false;
  std::string product, sha256, time, reason;
};

std::string KeepUnrecorded(const CUnrecorded& u, std::string& error) {
  const std::string folder = UnrecordedFolder();
  std::error_code ec;
  // create_directories also succeeds for a folder that exists, so only ec is tested. It is not
  // called for an empty path.
  if (folder.empty() || (std::filesystem::create_directories(folder, ec), ec)) {
    error =
        "no folder to keep it in (" + (folder.empty() ? "set XDG_STATE_HOME or HOME" : ec.message()) + ")";
    return {};
  }
  // Run and id together name the ledger row, so two units' records do not share a file.
  const std::string path = folder + "/" + std::to_string(u.run) + "-" + std::to_string(u.id);
  std::string reason = u.reason;
  // The reader takes one line per field, so a line break in the reason would cut it short.
  for (char& c : reason)
    if (c == '\n') c = ' ';
  const std::string text = "id=" + std::to_string(u.id) + "\nrun=" + std::to_string(u.run) +
                           "\nserial=" + std::to_string(u.serial) + "\nresult=" + (u.ok ? "ok" : "failed") +
                           "\nproduct=" + u.product + "\nsha256=" + u.sha256 + "\ntime=" + u.time +
                           "\nreason=" + reason + "\n";
  if (!edid::WriteFileSafely(path, text, error)) return {};
  return path;
}

bool ReadUnrecorded(const std::string& path, CUnrecorded& u) {
  std::ifstream in(path);
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(in, line);)
    if (const auto eq = line.find('='); eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
  try {
    // A missing or unreadable number throws, and the file is then skipped as no record. The text
    // fields may be missing: they read as empty, and a missing result counts as failed.
    u.id = std::stoll(fields.at("id"));
    u.run = std::stoll(fields.at("run"));
    u.serial = std::stoll(fields.at("serial"));
  } catch (const std::exception&) {
    return false;
  }
  u.ok = fields["result"] == "ok";
  u.product = fields["product"];
  u.sha256 = fields["sha256"];
  u.time = fields["time"];
  u.reason = fields["reason"];
  return true;
}

}  // namespace

void CProductionRun::RecordLeftovers(std::vector<std::string>& notes) {
  // Set first, so the folder is gone through automatically at most once per run object, even when
  // the ledger takes none of it.
  m_leftoversDone = true;
  const std::string folder = UnrecordedFolder();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    CUnrecorded u;
    const std::string path = entry.path().string();
    if (!entry.is_regular_file(ec) || !ReadUnrecorded(path, u)) continue;
    std::string error;
    const std::string note = u.ok ? "programmed and verified" : "failed";
    const std::string reason =
        u.ok ? "recorded by a later run: the ledger did not take it when the unit was programmed"
             : u.reason + " (recorded by a later run)";
    if (m_ledger.RecordLate(u.id, u.run, u.ok, reason, u.sha256, u.time, error)) {
      // Removed only after the ledger has taken the record; until then the file is the only trace
      // of how the unit ended.
      std::filesystem::remove(path, ec);
      notes.push_back("unit " + std::to_string(u.serial) + " of " + u.product + " (" + u.time +
                      ") is recorded now as " + note + ", as the ledger did not take it then");
    } else if (!error.empty()) {
      notes.push_back("unit " + std::to_string(u.serial) + " of " + u.product +
                      " is still not recorded: " + error + " (kept in " + path + ")");
    }
  }
}

bool CProductionRun::RecordRefused(const std::string& label, std::optional<long long> serial,
                                   const std::string& reason, std::string& error) {
  return m_ledger.RecordRefused(m_product, label, serial, m_job.station, ComPortLabel(m_job.port), reason,
                                error);
}

UnitResult CProductionRun::Program(const std::optional<ScannedLabel>& label) {
  UnitResult unit;
  // A caller that wants the notes calls RecordLeftovers itself before the first unit; here they
  // are dropped.
  if (!m_leftoversDone) {
    std::vector<std::string> notes;
    RecordLeftovers(notes);
  }
  ReserveRequest request;
  request.product = m_product;
  request.serialFrom = m_job.serialFrom;
  request.station = m_job.station;
  request.port = ComPortLabel(m_job.port);
  if (label) {
    request.serial = label->serial;
    // The label's text is used as scanned, so the serial passed in is ignored. The captures are
    // references, which is enough because the request does not outlive this call.
    request.textFor = [&](long long, std::string& text, std::string&) {
      text = label->text;
      return true;
    };
  } else if (!m_job.serialTextFormat.empty()) {
    request.textFor = [&](long long serial, std::string& text, std::string& error) {
      return FormatSerialText(m_job.serialTextFormat, serial, text, error);
    };
  }
  Reservation reservation;
  switch (m_ledger.Reserve(request, reservation, unit.reason)) {
    case ReserveResult::Refused:
      unit.kind = UnitResult::Refused;
      if (label) {
        unit.serial = label->serial;
        // The label stays in the ledger's refusals; not taking that is no
        // reason to hide the refusal itself.
        std::string ignored;
        RecordRefused(label->text, label->serial, unit.reason, ignored);
      }
      return unit;
    case ReserveResult::Failed:
      unit.kind = UnitResult::LedgerError;
      return unit;
    case ReserveResult::Interrupted:
      unit.kind = UnitResult::Interrupted;
      return unit;
    case ReserveResult::Reserved:
      break;
  }
  unit.reserved = true;
  unit.serial = reservation.serial;
  unit.serialText = reservation.serialText;

  // Ends the reservation, and each return below goes through it; one that skipped it would leave
  // the row "reserved". Only Ok is recorded as ok: a port error or an interruption becomes failed,
  // with its reason.
  auto record = [&](UnitResult::Kind kind, std::string reason) {
    unit.kind = kind;
    unit.reason = std::move(reason);
    std::string error;
    if (!m_ledger.Finish(reservation.id, kind == UnitResult::Ok, unit.reason, unit.sha256, error)) {
      // The unit is what it is (programmed and verified, or failed); only
      // its record is missing, and is kept for a later run to make.
      unit.recorded = false;
      unit.ledgerError = error;
      CUnrecorded kept{reservation.id, m_ledger.RunKey(), unit.serial, kind == UnitResult::Ok,
                       m_product,      unit.sha256,       UtcNow(),    unit.reason};
      std::string why;
      unit.keptIn = KeepUnrecorded(kept, why);
      if (unit.keptIn.empty()) unit.ledgerError += "; the record could not be kept for a later run: " + why;
    }
    return unit;
  };

  edid::Image image;
  std::string error;
  if (!Edit(unit.serial, unit.serialText, image, error)) return record(UnitResult::Failed, "edit: " + error);
  // Taken before anything is sent, so the record of a failed or interrupted transfer carries the
  // hash too.
  unit.sha256 = Sha256Hex(image.bytes());

  // Declared outside the try block because the handler for a stop still reads the host's stage.
  CRunHost host(m_job, m_observer);
  CSerialPort port;
  try {
    std::string why;
    if (!image.FitsStore(&why)) return record(UnitResult::Failed, "edit: " + why);
    CEdidData sent;
    edid::SetImageBytes(sent, image);
    CDeviceCommands commands(host, port, sent);
    host.m_stage = "sending";
    const CDeviceCommands::Result result =
        m_job.target == Target::Box ? commands.WriteEdid() : commands.MonitorWriter();
    if (result != CDeviceCommands::Done)
      return record(UnitResult::Failed,
                    host.m_warning.empty() ? "the box did not take the image" : host.m_warning);
    // A monitor is not read back here: its unit is ok once the writer reports Done.
    if (m_job.target == Target::Monitor) return record(UnitResult::Ok, "");

    // What the box holds now, against what was sent.
    CEdidData back;
    // Reads into a buffer of its own, so the comparison is with what the box returned and not with
    // the bytes that were sent.
    CDeviceCommands reader(host, port, back);
    host.m_stage = "verifying";
    if (reader.ReadEdid() != CDeviceCommands::Done)
      return record(UnitResult::Failed, "verify: " + (host.m_warning.empty() ? "no answer" : host.m_warning));
    const std::size_t blocks = image.Blocks();
    // Compared before the bytes, so a wrong block count is reported as such and not as a list of
    // differing bytes.
    if (reader.AnnouncedBlocks() != static_cast<int>(blocks))
      return record(UnitResult::Failed, "verify: the box holds " + std::to_string(reader.AnnouncedBlocks()) +
                                            " block(s), " + std::to_string(blocks) + " were sent");
    int differ = 0, first = -1;
    // differ++ runs only on a mismatch, and its old value is 0 just once: if bytes 8 and 127
    // differ, differ ends at 2 and first stays 8.
    for (std::size_t i = 0; i < image.Size(); ++i)
      if (back.GetByte(static_cast<int>(i)) != image.bytes()[i] && differ++ == 0) first = static_cast<int>(i);
    if (differ)
      return record(UnitResult::Failed, "verify: " + std::to_string(differ) +
                                            " byte(s) differ from the image sent, the first at byte " +
                                            std::to_string(first));
    return record(UnitResult::Ok, "");
  } catch (CException* e) {
    return record(UnitResult::PortError, ExceptionText(e));
  } catch (const CStopped&) {
    return record(UnitResult::Interrupted, std::string("interrupted while ") + host.m_stage);
  }
}

}  // namespace production
