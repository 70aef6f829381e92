// Feeds arbitrary bytes to everything vexmora-cli reads: the format detection
// (raw, hexadecimal text, C array, xxd dump, .edd, xrandr, Xorg log, wxEDID,
// Quantum Data XML, base64) and each parser, with the choice of a second EDID, then the
// decoders behind show, check and diff and their JSON forms, what
// `displays` says of a display that gives those bytes, the list edits of
// edit, the model and its JSON document both ways, and its mode requests, also behind a long run of blanks.
// Nothing may crash or escape as an exception, a refusal always says why, and what is taken reads back the
// same after a round trip through hexadecimal text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "edit/Edit.h"
#include "io/Displays.h"
#include "io/Import.h"
#include "model/Model.h"
#include "report/Check.h"
#include "report/Diff.h"
#include "report/Fields.h"
#include "report/Json.h"
#include "report/Summary.h"
#include "timings/Timings.h"

using namespace edid;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A mode request is taken or refused with a reason; a timing it gives fits a
// descriptor or is refused too. The blanks make a text far longer than the
// fuzzer builds: a matcher that recurses per character runs out of stack.
void CheckModeRequest(const std::string& content) {
  for (const std::string& text : {content, std::string(1 << 17, ' ') + content}) {
    std::string error;
    const std::optional<ModeRequest> request = ParseModeRequest(text, error);
    if (!request) {
      Check(!error.empty() && error.size() < 300, "a refused mode says why, briefly");
      continue;
    }
    const std::optional<Timing> timing = CalculateTiming(*request, error);
    if (!timing || !EncodeDescriptor(*timing, error))
      Check(!error.empty(), "a mode without a timing says why");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  CheckModeRequest(content);
  ImportResult image;
  std::string error;

  // A connected display giving these bytes: listed, with its EDID's fields
  // only when they read as an EDID, a reason when not.
  DisplayConnector connector;
  connector.card = "card0";
  connector.connector = "HDMI-A-1";
  connector.status = "connected";
  connector.edid = content;
  const std::vector<DisplayInfo> displays = DescribeDisplays({connector});
  Check(displays.size() == 1, "one display");
  Check(displays[0].hasEdid == DecodeEdid("input", content, kMaxReadBlocks, image, error),
        "a display's EDID is taken as an input's is");
  Check(displays[0].hasEdid != !displays[0].problem.empty(), "fields or a reason");
  Check(!FormatDisplays(displays).empty(), "a listing");
  for (const char c : DisplaysJson(displays))
    Check(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "JSON text is escaped");
  if (displays[0].hasEdid) Check(!DisplayChoice(displays[0]).empty(), "a choice to show");
  // The second EDID of a text that holds several: taken with a note, or
  // refused saying why.
  {
    ImportResult second;
    std::string why;
    if (DecodeEdid("input#2", content, kMaxReadBlocks, second, why, 1))
      Check(second.note.rfind("input#2: ", 0) == 0, "a second EDID comes with a note naming the others");
    else
      Check(why.rfind("input#2: ", 0) == 0, "a refused choice names the input and says why");
  }
  try {
    if (!DecodeEdid("input", content, kMaxReadBlocks, image, error)) {
      Check(error.rfind("input: ", 0) == 0, "a refusal names the input and says why");
      return 0;
    }
  } catch (...) {
    Check(false, "the readers raise nothing");
  }
  const Image& whole = image.image;
  const Bytes& bytes = whole.bytes();
  Check(!bytes.empty() && whole.Trailing() == 0, "whole blocks");
  Check(whole.Blocks() <= kMaxReadBlocks, "at most the blocks a reader takes");

  // The decoders behind show, check and diff, text and JSON.
  Check(!Summarize(whole).empty(), "a summary");
  const std::vector<CheckFinding> findings = CheckEdid(whole);
  Check(!FormatFindings(findings).empty(), "findings");
  for (const CheckFinding& f : findings) {
    Check(!f.code.empty(), "every finding has a code");
    Check(f.offset < 128 && f.offset + f.length <= 128, "a finding's bytes lie in its block");
  }
  // The decode tree of every block kind, with the findings beside its fields.
  const std::vector<DecodedBlock> tree = DecodeFields(whole, findings);
  Check(tree.size() == whole.Blocks(), "a decoded block per block");
  for (const DecodedBlock& block : tree)
    for (const DecodedSection& section : block.sections)
      for (const DecodedField& field : section.fields)
        Check(field.offset >= 0 && field.length >= 0 && field.offset + field.length <= 128,
              "a field's bytes lie in its block");
  Check(!FormatFields(tree).empty(), "the tree as text");
  Check(DiffEdid(whole, whole).empty(), "an image equals itself");
  Bytes changedBytes = bytes;
  changedBytes[size % changedBytes.size()] ^= 0x5A;
  const Image changed(changedBytes);
  const std::vector<ByteDiff> diffs = DiffEdid(whole, changed);
  Check(diffs.size() == 1 && !diffs[0].field.empty(), "one changed byte, named");
  const Image shorter(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(kBlockSize)));
  const std::vector<ByteDiff> missing = DiffEdid(shorter, whole);
  if (bytes.size() > kBlockSize)
    Check(!missing.empty() && !FormatDiffs(missing).empty(), "a missing block differs");
  const std::string json = ShowJson("input", FormatName(image.format), whole) + CheckJson("input", findings) +
                           DiffJson("a", "b", whole.Size(), changed.Size(), diffs);
  for (const char c : json) Check(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "JSON text is escaped");

  // The model holds every byte, and so does its JSON document.
  Check(Encode(Parse(whole)) == whole, "the model encodes the bytes it was parsed from");
  Image fromJson;
  std::vector<std::string> warnings;
  Check(ReadShowJson(ShowJson("input", "", whole), fromJson, warnings, error) && fromJson == whole &&
            warnings.empty(),
        "show --json reads back to the same bytes, with nothing changed to warn about");
  Image set = whole;
  // A field set to the value it has changes no byte, a wrong checksum
  // included; one that changes its block leaves the checksum right.
  if (SetFields(set, {"blocks.0.week=7"}, error))
    Check(set == whole || ChecksumOk(set.Block(0)), "a set block's checksum is right");

  // What was taken reads back the same through hexadecimal text.
  ImportResult again;
  Check(ParseEdidContent(FormatHexText(whole), again, error), "hexadecimal text reads back");
  Check(again.image == whole, "the same bytes after a round trip");

  // The list edits read every block they rewrite: each is made with whole
  // blocks and right checksums, or refused with the image untouched.
  std::vector<EdidEdits> edits(6);
  edits[0].maxMode = ModeName{1280, 720, 60, false, {}};
  edits[1].removeVics = {16};
  edits[1].addVics = {{97, false}};
  edits[2].autoRangeLimits = true;
  edits[3].audioPreset = AudioPreset::Surround51;
  edits[4].hdmiAddress = 0x1200;
  edits[4].speakers = 0x000F;
  edits[5].removeDtds = {2};
  edits[5].preferredDtd = 3;
  edits[5].addTimings = {Timing{148500, 1920, 88, 44, 148, 0, 1080, 4, 5, 36, 0, false, true, true, 0, 0}};
  for (const EdidEdits& e : edits) {
    Image edited = whole;
    std::string why;
    if (!ApplyEdits(edited, e, why)) {
      Check(edited == whole && !why.empty(), "a refused edit leaves the image and says why");
      continue;
    }
    Check(edited.Size() == whole.Size(), "an edit keeps the blocks");
    for (std::size_t n = 0; n < edited.Blocks(); ++n)
      Check(ChecksumOk(edited.Block(n)), "an edit leaves right checksums");
  }
  return 0;
}
