// vexmora-cli edit: argument handling for the structured changes of the EDID
// library.
#include <algorithm>

#include "CliCommands.h"
#include "edit/Edit.h"
#include "io/Import.h"
#include "report/Diff.h"
#include "timings/Timings.h"

namespace edidcli {

namespace {

const char kEditUsage[] =
    "usage: vexmora-cli edit [-q] [--to edd|bin|hex] [--dry-run] IN OUT SETTERS   (- is stdin/stdout)\n"
    "  --manufacturer ABC  --product N  --serial N  --week N  --year N\n"
    "  --name TEXT  --serial-string TEXT     (at most 13 characters; empty removes it)\n"
    "  --preferred WxH[i]@HZ[,cvt|rb|rb2|gtf|dmt]   (without a standard: DMT when listed, else CVT)\n"
    "  --audio on|off|stereo|5.1|7.1  --speakers LIST (FL/FR,LFE1,FC,...)  --drop-extensions\n"
    "  --max-mode WxH[i]@HZ   (removes every timing and VIC above it)\n"
    "  --vics LIST (16*,4,3: * marks native)  --add-vic N[*]  --remove-vic N\n"
    "  --add-timing MODE[,std]  --remove-timing WxH[i]@HZ   (both repeatable)\n"
    "  --range-limits auto|VMIN-VMAX,HMIN-HMAX,CLOCK   (Hz, kHz, MHz; without it a new timing outside\n"
    "                   the limits widens them)\n"
    "  --hdmi-address A.B.C.D\n"
    "  --set PATH=VALUE   (repeatable: a stored key of show --json, as blocks.0.gamma=2.4; VALUE is JSON,\n"
    "                   a bare word a string)\n"
    "A change that cannot be made exits 2 and writes nothing; --dry-run prints the new timings and the "
    "bytes that would change.\n";

// The parsed command line. Most setters go straight into edits, but preferred and addTimings stay
// as text here, because CmdEdit still has to calculate a timing from each before edits can hold
// it.
struct EditOptions {
  Args operands;
  std::string to;
  bool dryRun = false;
  std::optional<std::string> preferred;
  std::vector<std::string> addTimings;
  edid::EdidEdits edits;
};

// The options before "--"; what follows it are operands.
bool TakeEditOptions(const Common& common, EditOptions& o, std::ostream& err) {
  const Args& args = common.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" is an operand, since it stands for stdin or stdout. Operands may stand between
    // options; their order alone tells IN from OUT.
    if (arg == "-" || arg.size() < 2 || arg[0] != '-') {
      o.operands.push_back(arg);
      continue;
    }
    if (arg == "--dry-run") {
      o.dryRun = true;
      continue;
    }
    if (arg == "--drop-extensions") {
      o.edits.dropExtensions = true;
      continue;
    }
    std::string value;
    // Both --week=5 and --week 5 work. The split is at the first '=', so --set=blocks.0.gamma=2.4
    // gives the option --set and the value blocks.0.gamma=2.4. In the separate form the next
    // argument is taken as it is, even when it begins with a dash. Options without a value must
    // therefore be handled above this point, or they would swallow the argument after them.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      err << arg << " needs a value\n";
      return false;
    }
    long long number = 0;
    // Fills number from value and prints the message itself on failure, so a caller only has to
    // return false.
    const auto numeric = [&]() {
      if (edid::ParseNumber(value, number)) return true;
      err << arg << " " << value << ": not a number\n";
      return false;
    };
    if (arg == "--to") {
      o.to = value;
      // Only tests that the name is known, so a bad one fails before any file is read. CmdEdit
      // picks the format later, when it has the output path too.
      if (!OutputFormatFor("", value)) {
        err << "--to " << value << ": unknown format (edd, bin or hex)\n";
        return false;
      }
    } else if (arg == "--set") {
      o.edits.sets.push_back(value);
    } else if (arg == "--manufacturer") {
      o.edits.manufacturer = value;
    } else if (arg == "--product") {
      // Also as show prints it: "A0A4 (41124)".
      if (!edid::ParseProductCode(value, number)) {
        err << arg << " " << value << ": not a number\n";
        return false;
      }
      o.edits.productCode = number;
    } else if (arg == "--serial") {
      if (!numeric()) return false;
      o.edits.serialNumber = number;
    } else if (arg == "--week" || arg == "--year") {
      if (!numeric()) return false;
      (arg == "--week" ? o.edits.week : o.edits.year) = number;
    } else if (arg == "--name") {
      o.edits.monitorName = value;
    } else if (arg == "--serial-string") {
      o.edits.serialText = value;
    } else if (arg == "--preferred") {
      o.preferred = value;
    } else if (arg == "--audio") {
      if (value == "on" || value == "off") {
        // on and off set a flag, while a preset such as 5.1 goes to a field of its own.
        o.edits.audio = value == "on";
      } else if (const auto preset = edid::ParseAudioPreset(value)) {
        o.edits.audioPreset = preset;
      } else {
        err << "--audio " << value << ": on, off, stereo, 5.1 or 7.1\n";
        return false;
      }
    } else if (arg == "--max-mode" || arg == "--remove-timing") {
      std::string error;
      std::optional<edid::ModeRequest> mode = edid::ParseModeRequest(value, error);
      // The mode parser also accepts a trailing standard, as --preferred needs. Here 1920x1080@60
      // passes but 1920x1080@60,cvt does not: the mode is cleared so that the check below reports
      // it like a parse error.
      if (mode && mode->standard) {
        error = "'" + value + "': names a mode only, without a timing standard";
        mode.reset();
      }
      if (!mode) {
        err << arg << " " << error << "\n";
        return false;
      }
      if (arg == "--max-mode")
        o.edits.maxMode = *mode;
      else
        o.edits.removeModes.push_back(*mode);
    } else if (arg == "--add-timing") {
      o.addTimings.push_back(value);
    } else if (arg == "--vics" || arg == "--add-vic" || arg == "--remove-vic") {
      std::string error;
      if (arg == "--vics") {
        o.edits.vics = edid::ParseVicList(value, error);
        // The optional doubles as the success flag: when it is empty, error holds the reason. The
        // range limits, speakers and HDMI address below follow the same pattern.
        if (!o.edits.vics) {
          err << arg << " " << error << "\n";
          return false;
        }
      } else if (arg == "--add-vic") {
        const std::optional<edid::VicEntry> vic = edid::ParseVic(value, error);
        if (!vic) {
          err << arg << " " << error << "\n";
          return false;
        }
        o.edits.addVics.push_back(*vic);
      } else {
        if (!numeric()) return false;
        // Large numbers are cut to 1000 before the cast, so 4294967297 becomes 1000 instead of
        // being narrowed to an int, where it could turn into 1.
        o.edits.removeVics.push_back(static_cast<int>(std::min(number, 1000LL)));
      }
    } else if (arg == "--range-limits") {
      if (value == "auto") {
        o.edits.autoRangeLimits = true;
      } else {
        std::string error;
        o.edits.rangeLimits = edid::ParseRangeLimits(value, error);
        if (!o.edits.rangeLimits) {
          err << arg << " " << error << "\n";
          return false;
        }
      }
    } else if (arg == "--speakers") {
      std::string error;
      o.edits.speakers = edid::ParseSpeakers(value, error);
      if (!o.edits.speakers) {
        err << arg << " " << error << "\n";
        return false;
      }
    } else if (arg == "--hdmi-address") {
      std::string error;
      o.edits.hdmiAddress = edid::ParseHdmiAddress(value, error);
      if (!o.edits.hdmiAddress) {
        err << arg << " " << error << "\n";
        return false;
      }
    } else {
      err << "unknown option " << arg << "\n";
      return false;
    }
  }
  // The tail is appended last, so in "IN -- -x.bin" the operands are IN and then -x.bin, a name
  // that would otherwise be taken for an option.
  o.operands.insert(o.operands.end(), common.tail.begin(), common.tail.end());
  return true;
}

// The timings the edit brings in, with the range limits of the edited image
// (those given, computed or widened) or, when they were widened, the ones
// they would have crossed.
std::string Preview(const edid::Bytes& before, const edid::Bytes& after, const edid::EdidEdits& e) {
  std::vector<std::pair<std::string, edid::Timing>> timings;
  const std::vector<edid::Timing> oldDtds = edid::DetailedTimings(before),
                                  newDtds = edid::DetailedTimings(after);
  // Goes by the images, not by the options: DTD 1 is listed when it differs from the old one or
  // when there was none before. A --preferred equal to the present first timing thus adds no line.
  if (!newDtds.empty() && (oldDtds.empty() || !(oldDtds.front() == newDtds.front())))
    timings.emplace_back("preferred timing (DTD 1)", newDtds.front());
  for (const edid::Timing& t : e.addTimings) timings.emplace_back("added timing", t);
  std::string text;
  const bool setsLimits = e.rangeLimits || e.autoRangeLimits;
  // Without a range option the timings are held against the old limits. If an added 120 Hz timing
  // widened a 75 Hz maximum, the new limits would already include it and the preview could not
  // show what it crossed.
  const std::optional<edid::RangeLimits> limits = edid::ReadRangeLimits(setsLimits ? after : before);
  for (const auto& [what, timing] : timings) text += what + " " + edid::TimingPreview(timing, limits);
  if (setsLimits && limits) text += "range limits " + edid::FormatRangeLimits(*limits) + " (Hz, kHz, MHz)\n";
  return text;
}

}  // namespace

// Works in stages: parse the options, calculate the timings, read the input, check the output
// path, apply the edits to a copy, then preview or write. Each failure returns before
// WriteEdidFile is reached, so a refused edit leaves the output untouched.
int CmdEdit(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kEditUsage;
    return kExitOk;
  }
  std::ostream& notes = Notes(common, err);
  EditOptions o;
  if (!TakeEditOptions(common, o, err) || o.operands.size() != 2) {
    err << kEditUsage;
    return kExitUsage;
  }
  if (o.preferred) {
    std::string error;
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(*o.preferred, error);
    // Calculated only when the text parsed, so error still holds the parser's message otherwise.
    // The one check below then covers both kinds of failure.
    if (request) o.edits.preferred = edid::CalculateTiming(*request, error);
    if (!o.edits.preferred) {
      err << "--preferred " << error << "\n";
      return kExitUsage;
    }
  }
  for (const std::string& mode : o.addTimings) {
    std::string error;
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(mode, error);
    std::optional<edid::Timing> timing;
    if (request) timing = edid::CalculateTiming(*request, error);
    if (!timing) {
      err << "--add-timing " << error << "\n";
      return kExitUsage;
    }
    o.edits.addTimings.push_back(*timing);
  }
  // Must come after the two timing steps above. Until they have run, a command with --preferred as
  // its sole setter would look empty and be refused.
  if (o.edits.Empty()) {
    err << "edit: nothing to change\n" << kEditUsage;
    return kExitUsage;
  }
  const std::string& in = o.operands[0];
  const std::string& outPath = o.operands[1];
  EdidImage image;
  std::string error;
  if (!ReadEdidFile(in, kMaxReadBlocks, image, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (RefuseDisplayOutput(outPath, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (IsSameFile(in, outPath)) {
    err << outPath << ": is the input file (" << in << "); write to another file\n";
    return kExitUsage;
  }
  // --to and the output name are asked first. When they settle nothing, an Edd or Binary input
  // keeps its format and any other input is written as Hex.
  std::optional<EdidFormat> format = OutputFormatFor(outPath, o.to);
  if (!format)
    format = (image.format == EdidFormat::Edd || image.format == EdidFormat::Binary) ? image.format
                                                                                     : EdidFormat::Hex;
  // Edits go to a copy because the dry run compares it with the unchanged image.
  EdidImage edited = image;
  std::vector<std::string> changes;
  if (!edid::ApplyEdits(edited.bytes, o.edits, error, changes)) {
    err << "edit: " << error << "; nothing written\n";
    return kExitUsage;
  }
  for (const std::string& change : changes) notes << "edit: " << change << "\n";
  // Counts the blocks after the edits, since these can change the number: --drop-extensions may
  // bring an image within the limit. Standing before the dry run, it makes a preview fail just as
  // the real write would.
  if (*format == EdidFormat::Edd && BlockCount(edited.bytes) > kImageBlocks) {
    err << outPath << ": an .edd file holds at most " << kImageBlocks << " blocks\n";
    return kExitUsage;
  }
  // The preview goes to out and the remark that nothing was written goes to the notes, so the
  // output can be piped on its own.
  if (o.dryRun) {
    out << Preview(image.bytes, edited.bytes, o.edits);
    const std::vector<ByteDiff> diffs = DiffEdid(image.bytes, edited.bytes);
    if (diffs.empty()) {
      out << "no byte changes\n";
    } else {
      out << "offset block    byte      old->new  field\n" << FormatDiffs(diffs);
      out << diffs.size() << " byte(s) would change\n";
    }
    notes << outPath << " not written (--dry-run)\n";
    return kExitOk;
  }
  if (!WriteEdidFile(outPath, edited, *format, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  // Goes to the notes and not to out, because with "-" as the output path standard output carries
  // the image itself.
  notes << "wrote " << (outPath == "-" ? "standard output" : outPath) << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
