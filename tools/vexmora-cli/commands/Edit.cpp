// vexmora-cli edit: the structured changes of the EDID library, by name.
#include "edit/Edit.h"

#include <algorithm>

#include "CliCommands.h"
#include "FileIo.h"
#include "io/Import.h"
#include "report/Diff.h"
#include "timings/Timings.h"

namespace edidcli {

namespace {

const char kEditMore[] =
    "A change that cannot be made exits 2 and writes nothing; --dry-run prints the new timings and\n"
    "the bytes that would change.\n";

// The settings as the library takes them; the values were read by the
// parser, whose messages name the option.
bool TakeEdits(const Parsed& p, edid::EdidEdits& edits, std::ostream& err) {
  edits.dropExtensions = p.Has("--drop-extensions");
  std::string error;
  const auto refuse = [&](const std::string& option, const std::string& why) {
    err << p.Typed(option) << " " << why << "\n";
    return false;
  };
  if (p.Has("--manufacturer")) edits.manufacturer = p.Value("--manufacturer");
  edits.sets = p.Values("--set");
  if (p.Has("--product")) {
    // Also as show prints it: "A0A4 (41124)".
    long long number = 0;
    if (!edid::ParseProductCode(p.Value("--product"), number))
      return refuse("--product", p.Value("--product") + ": not a number");
    edits.productCode = number;
  }
  if (p.Has("--serial")) edits.serialNumber = p.Number("--serial", 0);
  if (p.Has("--week")) edits.week = p.Number("--week", 0);
  if (p.Has("--year")) edits.year = p.Number("--year", 0);
  if (p.Has("--name")) edits.monitorName = p.Value("--name");
  if (p.Has("--serial-string")) edits.serialText = p.Value("--serial-string");
  if (p.Has("--audio")) {
    const std::string value = p.Value("--audio");
    if (value == "on" || value == "off")
      edits.audio = value == "on";
    else
      edits.audioPreset = edid::ParseAudioPreset(value);
  }
  const auto mode = [&](const std::string& option,
                        const std::string& value) -> std::optional<edid::ModeRequest> {
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(value, error);
    if (request && request->standard) {
      error = "'" + value + "': names a mode only, without a timing standard";
      request.reset();
    }
    if (!request) refuse(option, error);
    return request;
  };
  if (p.Has("--max-mode")) {
    edits.maxMode = mode("--max-mode", p.Value("--max-mode"));
    if (!edits.maxMode) return false;
  }
  for (const std::string& value : p.Values("--remove-timing")) {
    const std::optional<edid::ModeRequest> request = mode("--remove-timing", value);
    if (!request) return false;
    edits.removeModes.push_back(*request);
  }
  if (p.Has("--vics")) {
    edits.vics = edid::ParseVicList(p.Value("--vics"), error);
    if (!edits.vics) return refuse("--vics", error);
  }
  for (const std::string& value : p.Values("--add-vic")) {
    const std::optional<edid::VicEntry> vic = edid::ParseVic(value, error);
    if (!vic) return refuse("--add-vic", error);
    edits.addVics.push_back(*vic);
  }
  for (const std::string& value : p.Values("--remove-vic")) {
    long long number = 0;
    edid::ParseNumber(value, number);
    edits.removeVics.push_back(static_cast<int>(std::min(number, 1000LL)));
  }
  if (p.Has("--range-limits")) {
    if (p.Value("--range-limits") == "auto") {
      edits.autoRangeLimits = true;
    } else {
      edits.rangeLimits = edid::ParseRangeLimits(p.Value("--range-limits"), error);
      if (!edits.rangeLimits) return refuse("--range-limits", error);
    }
  }
  if (p.Has("--speakers")) {
    edits.speakers = edid::ParseSpeakers(p.Value("--speakers"), error);
    if (!edits.speakers) return refuse("--speakers", error);
  }
  if (p.Has("--hdmi-address")) {
    edits.hdmiAddress = edid::ParseHdmiAddress(p.Value("--hdmi-address"), error);
    if (!edits.hdmiAddress) return refuse("--hdmi-address", error);
  }
  if (p.Has("--preferred")) {
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(p.Value("--preferred"), error);
    if (request) edits.preferred = edid::CalculateTiming(*request, error);
    if (!edits.preferred) return refuse("--preferred", error);
  }
  for (const std::string& value : p.Values("--add-timing")) {
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(value, error);
    std::optional<edid::Timing> timing;
    if (request) timing = edid::CalculateTiming(*request, error);
    if (!timing) return refuse("--add-timing", error);
    edits.addTimings.push_back(*timing);
  }
  return true;
}

bool IsAudioSetting(const std::string& value) {
  return value == "on" || value == "off" || edid::ParseAudioPreset(value).has_value();
}

// The timings the edit brings in, with the range limits of the edited image
// (those given, computed or widened) or, when they were widened, the ones
// they would have crossed.
std::string Preview(const edid::Image& before, const edid::Image& after, const edid::EdidEdits& e) {
  std::vector<std::pair<std::string, edid::Timing>> timings;
  const std::vector<edid::Timing> oldDtds = edid::DetailedTimings(before),
                                  newDtds = edid::DetailedTimings(after);
  if (!newDtds.empty() && (oldDtds.empty() || !(oldDtds.front() == newDtds.front())))
    timings.emplace_back("preferred timing (DTD 1)", newDtds.front());
  for (const edid::Timing& t : e.addTimings) timings.emplace_back("added timing", t);
  std::string text;
  const bool setsLimits = e.rangeLimits || e.autoRangeLimits;
  const std::optional<edid::RangeLimits> limits = edid::ReadRangeLimits(setsLimits ? after : before);
  for (const auto& [what, timing] : timings) text += what + " " + edid::TimingPreview(timing, limits);
  if (setsLimits && limits) text += "range limits " + edid::FormatRangeLimits(*limits) + " (Hz, kHz, MHz)\n";
  return text;
}

}  // namespace

const CommandDeclaration& EditDeclaration() {
  static const CommandDeclaration decl = {
      .name = "edit",
      .operands = "IN OUT SETTERS",
      .summary = "name, serial, maker, date, preferred mode, audio, timings, VICs (- is stdin/stdout)",
      .options =
          {
              {.name = "--dry-run", .help = "print what would change; write nothing"},
              {.name = "--set",
               .value = "PATH=VALUE",
               .help =
                   "a stored key of show --json (blocks.0.gamma=2.4); VALUE is JSON, a bare word a string "
                   "(repeatable)",
               .repeat = true},
              {.name = "--manufacturer", .value = "ABC", .help = "the maker's three letters"},
              {.name = "--product", .value = "N", .help = "product code (also as show prints it)"},
              {.name = "--serial",
               .value = "N",
               .help = "serial number",
               .number = true,
               .min = 0,
               .max = -1},
              {.name = "--week",
               .value = "N",
               .help = "week of manufacture",
               .number = true,
               .min = 0,
               .max = -1},
              {.name = "--year",
               .value = "N",
               .help = "year of manufacture",
               .number = true,
               .min = 0,
               .max = -1},
              {.name = "--name",
               .value = "TEXT",
               .help = "monitor name (at most 13 characters; empty removes it)"},
              {.name = "--serial-string", .value = "TEXT", .help = "serial text (the same)"},
              {.name = "--preferred",
               .value = "MODE",
               .help = "WxH[i]@HZ[,cvt|rb|rb2|gtf|dmt] (without a standard: DMT when listed, else CVT)"},
              {.name = "--audio",
               .value = "A",
               .help = "on, off, stereo, 5.1 or 7.1",
               .accepts = IsAudioSetting,
               .expects = "on, off, stereo, 5.1 or 7.1"},
              {.name = "--speakers", .value = "LIST", .help = "speaker allocation (FL/FR,LFE1,FC,...)"},
              {.name = "--drop-extensions", .help = "keep block 0 alone"},
              {.name = "--max-mode", .value = "MODE", .help = "remove every timing and VIC above WxH[i]@HZ"},
              {.name = "--vics", .value = "LIST", .help = "the VIC list (16*,4,3: * marks native)"},
              {.name = "--add-vic", .value = "N[*]", .help = "add a VIC (repeatable)", .repeat = true},
              {.name = "--remove-vic",
               .value = "N",
               .help = "remove a VIC (repeatable)",
               .number = true,
               .min = 0,
               .max = -1,
               .repeat = true},
              {.name = "--add-timing",
               .value = "MODE",
               .help = "add a timing, MODE[,std] (repeatable)",
               .repeat = true},
              {.name = "--remove-timing",
               .value = "MODE",
               .help = "remove WxH[i]@HZ (repeatable)",
               .repeat = true},
              {.name = "--range-limits",
               .value = "R",
               .help =
                   "auto or VMIN-VMAX,HMIN-HMAX,CLOCK (Hz, kHz, MHz); without it a new timing widens them"},
              {.name = "--hdmi-address", .value = "A.B.C.D", .help = "the HDMI physical address"},
          },
      .sets = kOutputOptions,
      .more = kEditMore,
  };
  return decl;
}

int CmdEdit(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(EditDeclaration(), args, p, out, err, 2, 2)) return *code;
  std::ostream& notes = Notes(p.quiet, err);
  struct {
    std::string to;
    bool dryRun;
    edid::EdidEdits edits;
  } o{p.Value("--to"), p.Has("--dry-run"), {}};
  if (!TakeEdits(p, o.edits, err)) return kExitUsage;
  if (o.edits.Empty()) {
    err << "edit: nothing to change\n" << Synopsis(EditDeclaration());
    return kExitUsage;
  }
  const std::string& in = p.operands[0];
  const std::string& outPath = p.operands[1];
  ImportResult image;
  std::string error;
  if (!ReadImage(in, kMaxReadBlocks, image, err, notes)) return kExitUsage;
  if (RefuseDisplayOutput(outPath, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (IsSameFile(in, outPath)) {
    err << outPath << ": is the input file (" << in << "); write to another file\n";
    return kExitUsage;
  }
  std::optional<EdidFormat> format = OutputFormatFor(outPath, o.to);
  if (!format)
    format = (image.format == EdidFormat::Edd || image.format == EdidFormat::Binary) ? image.format
                                                                                     : EdidFormat::Hex;
  ImportResult edited = image;
  std::vector<std::string> changes;
  if (!edid::ApplyEdits(edited.image, o.edits, error, changes)) {
    err << "edit: " << error << "; nothing written\n";
    return kExitUsage;
  }
  for (const std::string& change : changes) notes << "edit: " << change << "\n";
  if (*format == EdidFormat::Edd && edited.image.Blocks() > kImageBlocks) {
    err << outPath << ": an .edd file holds at most " << kImageBlocks << " blocks\n";
    return kExitUsage;
  }
  if (o.dryRun) {
    out << Preview(image.image, edited.image, o.edits);
    const std::vector<ByteDiff> diffs = DiffEdid(image.image, edited.image);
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
  notes << "wrote " << (outPath == "-" ? "standard output" : outPath) << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
