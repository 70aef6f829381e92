// Programming units one after another: each gets the next serial the ledger
// gives (or its scanned label's), its week and year of manufacture, and is
// sent through the box's own commands, verified and recorded. The tool and
// the window run the same steps; each supplies an observer.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Ledger.h"
#include "model/Frame.h"
#include "model/Image.h"

namespace production {

using edid::Bytes;

// A label as a barcode scanner types it: the line, trimmed, is the serial
// text; the last run of digits in it is the serial number. Only printable
// ASCII fits the descriptor; a refusal shows any other byte as \xNN and
// leaves the trimmed line in label.text.
struct ScannedLabel {
  std::string text;
  long long serial = 0;
};
bool ParseLabel(const std::string& line, ScannedLabel& label, std::string& error);

// FMT with {serial} or {serial:0Nd} (N digits, zeros in front) replaced; no
// other braces. Longer than the descriptor's 13 characters is an error.
bool CheckSerialFormat(const std::string& format, std::string& error);
bool FormatSerialText(const std::string& format, long long serial, std::string& text, std::string& error);

// The week and year of manufacture: "auto" is today's ISO week and year,
// else WW/YYYY.
struct MadeDate {
  int week = 0;
  int year = 0;
};
bool ParseMade(const std::string& text, MadeDate& made, std::string& error);
// The ISO 8601 week and week-numbering year of a day.
MadeDate IsoWeek(const std::tm& day);

// The product a ledger counts serials for: the maker's three letters and the
// product code in hexadecimal, "DEL:A0A4".
std::string ProductKey(const edid::Image& image);
// "del:a0a4" and "DEL:A0A4" alike; false for anything else.
bool ParseProductKey(const std::string& text, std::string& key);

enum class Target {
  Box,     // written into the box (0x57) and read back
  Monitor  // the box programs the connected monitor (0x4D)
};

struct ProductionJob {
  edid::Image image;
  std::optional<long long> serialFrom;
  std::string serialTextFormat;  // empty: the serial text is left as the image has it
  MadeDate made;
  Target target = Target::Box;
  std::string station;
  int port = 1;  // COM n
  int baud = 9600;
};

class CProductionObserver {
 public:
  virtual ~CProductionObserver() = default;
  // Bytes of the transfer under way ("sending", "verifying"); total 0 when it ends.
  virtual void Progress(const char* /*stage*/, int /*done*/, int /*total*/) {}
  // Asked between the bytes of a transfer: true cuts the unit short.
  virtual bool StopRequested() { return false; }
};

struct UnitResult {
  enum Kind {
    Ok,
    Failed,       // recorded as failed: the reason says why
    Refused,      // nothing sent, nothing recorded: the serial or label is taken, or no serial can be given
    PortError,    // the port could not be used; recorded as failed
    Interrupted,  // stopped in the middle (recorded as failed), or while waiting for the ledger
    LedgerError   // the ledger could not be written: nothing was sent
  };
  Kind kind = Failed;
  bool reserved = false;  // the ledger gave the unit its serial
  // Sent (and for Ok verified) but the ledger did not take the record: the
  // error, and the file that keeps the record for the next run.
  bool recorded = true;
  std::string ledgerError, keptIn;
  long long serial = 0;
  std::string serialText;
  std::string reason;
  std::string sha256;
};

class CProductionRun {
 public:
  CProductionRun(CLedger& ledger, ProductionJob job, CProductionObserver& observer);

  const std::string& Product() const { return m_product; }
  const ProductionJob& Job() const { return m_job; }
  // The serial the next unit would get without a label; nullopt when the
  // ledger has none for the product and the job names no first one.
  bool NextSerial(std::optional<long long>& next, std::string& error);
  // Whether the job's edits can be made for the next serial: checked before
  // the first unit, so a text that does not fit is refused before anything
  // is sent.
  bool Check(std::string& error);
  // One unit: reserved, edited, sent, verified and recorded.
  UnitResult Program(const std::optional<ScannedLabel>& label = std::nullopt);
  // A label refused before anything was sent, in the ledger's list of
  // refusals (the text as shown, the serial when it had one).
  bool RecordRefused(const std::string& label, std::optional<long long> serial, const std::string& reason,
                     std::string& error);
  // Records the units an earlier run programmed but could not record in
  // this ledger; one line for each, to show. Program does it once by itself.
  void RecordLeftovers(std::vector<std::string>& notes);

 private:
  bool Edit(long long serial, const std::string& text, edid::Image& image, std::string& error) const;

  CLedger& m_ledger;
  ProductionJob m_job;
  CProductionObserver& m_observer;
  std::string m_product;
  bool m_leftoversDone = false;
};

// Where a record the ledger did not take is kept until a run records it:
// $XDG_STATE_HOME/vexmora/unrecorded ($HOME/.local/state/... without it).
std::string UnrecordedFolder();

}  // namespace production
