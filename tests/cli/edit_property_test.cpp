// Every edit keeps an EDID sound: on the real samples and on random valid
// images, each edit's output decodes by our decoder and by edid-decode with
// no failure the input did not have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "edid_decode.h"
#include "edit/Edit.h"
#include "report/Check.h"
#include "test_data.h"
#include "test_edits.h"
#include "test_files.h"
#include "timings/ModeList.h"

namespace fs = std::filesystem;
using namespace edid;

namespace {

Timing Mode(const std::string& text) {
  std::string error;
  const std::optional<ModeRequest> request = ParseModeRequest(text, error);
  const std::optional<Timing> timing = request ? CalculateTiming(*request, error) : std::nullopt;
  if (!timing) throw std::runtime_error(text + ": " + error);
  return *timing;
}

ModeName Name(const std::string& text) {
  std::string error;
  return *ParseModeRequest(text, error);
}

struct NamedEdit {
  const char* name;
  EdidEdits edits;
};

std::vector<NamedEdit> Edits() {
  std::vector<NamedEdit> edits;
  const auto add = [&](const char* name, auto fill) {
    EdidEdits e;
    fill(e);
    edits.push_back({name, e});
  };
  add("--preferred 2560x1440@60,rb", [](EdidEdits& e) { e.preferred = Mode("2560x1440@60,rb"); });
  add("--add-timing 1280x720@50", [](EdidEdits& e) { e.addTimings = {Mode("1280x720@50")}; });
  add("--max-mode 1920x1080@60", [](EdidEdits& e) { e.maxMode = Name("1920x1080@60"); });
  add("--max-mode 1280x720@60", [](EdidEdits& e) { e.maxMode = Name("1280x720@60"); });
  // Below 60 Hz: 640x480 at 60 Hz, which every CTA-861 sink lists, stays.
  add("--max-mode 3840x2160@30", [](EdidEdits& e) { e.maxMode = Name("3840x2160@30"); });
  add("--range-limits auto", [](EdidEdits& e) { e.autoRangeLimits = true; });
  // A video format preference block names VICs the trim takes out.
  add("--max-mode 1920x1080@60 --range-limits auto", [](EdidEdits& e) {
    e.maxMode = Name("1920x1080@60");
    e.autoRangeLimits = true;
  });
  add("--add-vic 16", [](EdidEdits& e) { e.addVics = {{16, false}}; });
  add("--add-vic 31", [](EdidEdits& e) { e.addVics = {{31, false}}; });
  // Listed 4:2:0-only by some samples.
  add("--add-vic 97", [](EdidEdits& e) { e.addVics = {{97, false}}; });
  add("--remove-timing 1920x1080@60", [](EdidEdits& e) { e.removeModes = {Name("1920x1080@60")}; });
  add("--remove-vic 3", [](EdidEdits& e) { e.removeVics = {3}; });
  // VIC 95 has HDMI VIC 1 for a twin.
  add("--remove-vic 95", [](EdidEdits& e) { e.removeVics = {95}; });
  add("--speakers FL/FR,LFE1,FC", [](EdidEdits& e) { e.speakers = 0x07; });
  add("--hdmi-address 2.1.0.0", [](EdidEdits& e) { e.hdmiAddress = 0x2100; });
  add("--name X --serial-text Y", [](EdidEdits& e) {
    e.monitorName = "PROPERTY";
    e.serialText = "42";
  });
  add("--audio 5.1", [](EdidEdits& e) { e.audioPreset = AudioPreset::Surround51; });
  add("--preferred-dtd 2", [](EdidEdits& e) { e.preferredDtd = 2; });
  add("remove DTD 2", [](EdidEdits& e) { e.removeDtds = {2}; });
  add("--remove-timing 1280x720@60", [](EdidEdits& e) { e.removeModes = {Name("1280x720@60")}; });
  return edits;
}

// A valid two-block image of random content: EDID 1.4, a DMT preferred
// timing, established and standard timings, CVT codes or not, wide range
// limits, a name, and a
// CEA-861 block with VICs, audio, speakers, an HDMI block and timings.
Bytes RandomImage(std::mt19937& rng) {
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Bytes b(256, 0);
  const std::uint8_t header[] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  b[8] = 0x49;  // "RND"
  b[9] = 0xC4;
  b[10] = static_cast<std::uint8_t>(pick(256));
  b[16] = static_cast<std::uint8_t>(1 + pick(52));
  b[17] = static_cast<std::uint8_t>(20 + pick(15));
  b[18] = 1;
  b[19] = 4;
  b[20] = 0xA5;  // digital, 8 bits, DisplayPort
  b[21] = 60;
  b[22] = 34;
  b[23] = 120;
  b[24] = 0x02;
  const std::uint8_t chroma[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
  std::copy(std::begin(chroma), std::end(chroma), b.begin() + 25);
  b[35] = static_cast<std::uint8_t>(rng() & 0x2F);  // DMT modes only
  b[36] = static_cast<std::uint8_t>(rng() & 0xCF);
  static const std::uint8_t kCodes[][2] = {{0x81, 0x80}, {0x95, 0x00}, {0xA9, 0x40}, {0xB3, 0x00},
                                           {0xD1, 0xC0}, {0x81, 0xC0}, {0x71, 0x4F}, {0x61, 0x40}};
  for (int k = 0; k < 8; ++k) {
    const bool used = k < pick(9);
    b[38 + 2 * k] = used ? kCodes[k][0] : 1;
    b[39 + 2 * k] = used ? kCodes[k][1] : 1;
  }
  static const char* const kPreferred[] = {"1920x1080@60", "2560x1440@60,rb", "1680x1050@60",
                                           "3840x2160@60,rb"};
  std::string error;
  const Descriptor dtd = *EncodeDescriptor(Mode(kPreferred[pick(4)]), error);
  std::copy(dtd.begin(), dtd.end(), b.begin() + 54);
  const std::uint8_t limits[18] = {0,  0,    0,    0xFD, 0,    24,   144,  15,   255,
                                   60, 0x01, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  std::copy(std::begin(limits), std::end(limits), b.begin() + 72);
  const std::uint8_t name[18] = {0,   0,   0,    0xFC, 0,    'R',  'A',  'N',  'D',
                                 'O', 'M', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  std::copy(std::begin(name), std::end(name), b.begin() + 90);
  b[108 + 3] = 0x10;
  b[126] = 1;

  std::uint8_t* c = b.data() + 128;
  c[0] = 2;
  c[1] = 3;
  c[3] = static_cast<std::uint8_t>(0xC0 | 1);
  std::vector<std::uint8_t> blocks;
  static const int kVics[] = {16, 4, 3, 2, 1, 31, 19, 17, 18, 5, 20, 32, 34, 97, 95, 93};
  const int nVics = 1 + pick(8);
  blocks.push_back(static_cast<std::uint8_t>(0x40 | nVics));
  std::set<int> used;
  for (int k = 0; k < nVics; ++k) {
    int vic = kVics[pick(16)];
    while (used.count(vic)) vic = kVics[pick(16)];
    used.insert(vic);
    blocks.push_back(static_cast<std::uint8_t>(vic));
  }
  blocks.insert(blocks.end(), {0x23, 0x09, 0x07, 0x07, 0x83, 0x01, 0x00, 0x00});
  if (pick(2)) blocks.insert(blocks.end(), {0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});
  std::copy(blocks.begin(), blocks.end(), c + 4);
  c[2] = static_cast<std::uint8_t>(4 + blocks.size());
  int at = c[2];
  static const char* const kExtra[] = {"1280x720@60", "1920x1080@50", "1024x768@60"};
  for (int k = pick(3); k > 0; --k, at += 18) {
    const Descriptor extra = *EncodeDescriptor(Mode(kExtra[pick(3)]), error);
    std::copy(extra.begin(), extra.end(), c + at);
  }
  // Half take CVT 3-byte codes in place of the dummy descriptor: 2560x1440,
  // 1920x1080 and 1280x720, each at a few rates with one preferred.
  if (pick(2)) {
    static const std::uint8_t kCvt[][3] = {{0xCF, 0x24, 0x28}, {0x1B, 0x24, 0x4E}, {0x67, 0x14, 0x3F}};
    b[108 + 3] = 0xF8;
    b[108 + 5] = 0x01;
    for (int k = 0, n = 1 + pick(3); k < n; ++k) std::copy(kCvt[k], kCvt[k] + 3, b.begin() + 108 + 6 + 3 * k);
  }
  FixChecksums(b.data(), 2);
  return b;
}

// DELL U2312HM with its name in descriptor 1 and no detailed timing: a
// timing added after a display descriptor is out of order.
Bytes NameFirst() {
  const std::string raw = ReadAll(SamplePath("dell-u2312hm.bin"));
  Bytes b(raw.begin(), raw.begin() + kBlockSize);
  std::copy(b.begin() + 90, b.begin() + 108, b.begin() + 54);
  std::fill(b.begin() + 90, b.begin() + 108, 0);
  b[93] = 0x10;
  FixChecksums(b.data(), 1);
  return b;
}

// DELL U2312HM with 1280x720 and 1024x768 timings in descriptors 2 and 3:
// a timing taken out of descriptor 2 leaves no gap before the other.
Bytes ThreeTimings() {
  const std::string raw = ReadAll(SamplePath("dell-u2312hm.bin"));
  Bytes b(raw.begin(), raw.begin() + kBlockSize);
  std::string error;
  for (const auto& [at, mode] : {std::pair{72, "1280x720@60"}, std::pair{90, "1024x768@60"}}) {
    const Descriptor dtd = *EncodeDescriptor(Mode(mode), error);
    std::copy(dtd.begin(), dtd.end(), b.begin() + at);
  }
  FixChecksums(b.data(), 1);
  return b;
}

// The lines of edid-decode's "Failures:" list, without the block headings,
// and its warnings about native timings.
std::set<std::string> OracleFailures(const fs::path& file) {
  std::istringstream in(RunEdidDecode("-c '" + file.string() + "'"));
  std::set<std::string> failures;
  bool inList = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Failures:") inList = true;
    // Of the warnings, the native timings are what the edits keep in step.
    if (line.find("native progressive timings") != std::string::npos) failures.insert(line);
    if (line.rfind("EDID conformity", 0) == 0) inList = false;
    // The lines under a failure carry the numbers an edit changes (rates
    // beside the new limits); the failure itself is what counts.
    // A descriptor's number moves when one is added or removed before it.
    if (inList && line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0)
      failures.insert(std::regex_replace(line, std::regex("#[0-9]+"), "#N"));
  }
  return failures;
}

std::set<std::string> OurFaults(const Bytes& image) {
  std::set<std::string> codes;
  for (const CheckFinding& f : CheckEdid(edid::Image(image)))
    if (!f.ok && f.severity != Severity::Warning)
      codes.insert(f.code + " in block " + std::to_string(f.block));
  return codes;
}

// New failures the edit cannot avoid, each with its reason.
struct Known {
  const char* sample;
  const char* edit;
  const char* failure;
};
constexpr Known kKnown[] = {
    // The DisplayID block names the 5K panel's native resolution; the edit
    // makes another mode the CTA-861 block's native one (an SVD list that
    // was empty takes VIC 16 as its first, native, entry).
    {"lg-hdr-5k.bin", "--preferred 2560x1440@60,rb", "Mismatch between CTA-861 and DisplayID native"},
    {"lg-hdr-5k.bin", "--max-mode 1920x1080@60", "Mismatch between CTA-861 and DisplayID native"},
    {"lg-hdr-5k.bin", "--max-mode 1920x1080@60 --range-limits auto",
     "Mismatch between CTA-861 and DisplayID native"},
    {"lg-hdr-5k.bin", "--remove-timing 1920x1080@60", "Mismatch between CTA-861 and DisplayID native"},
    {"lg-hdr-5k.bin", "--add-vic 16", "Mismatch between CTA-861 and DisplayID native"},
    // edid-decode reads descriptors 3 and 4 as SPWG data only while
    // descriptor 2 holds a timing; the 1280x800 panel keeps none at 720p or
    // at 30 Hz.
    {"lg-display-lgd4601-v1-19.bin", "--max-mode 1280x720@60", "Alphanumeric Data String: Non-printable"},
    {"lg-display-lgd4601-v1-19.bin", "--max-mode 3840x2160@30", "Alphanumeric Data String: Non-printable"},
    {"lg-display-lgd4601-v1-19.bin", "remove DTD 2", "Alphanumeric Data String: Non-printable"},
    // VIC 31 (1080p50) is native beside 1080p60 and a native 720p DTD: with
    // the 720p timing gone, edid-decode names the natives left multiple
    // rather than a mix of resolutions.
    {"acer-h6517st-badck.bin", "remove DTD 2", "Multiple native progressive timings"},
    {"acer-h6517st-badck.bin", "--remove-timing 1280x720@60", "Multiple native progressive timings"},
    {"thomson-tcl-smart-tv.bin", "remove DTD 2", "Multiple native progressive timings"},
};

bool IsKnown(const std::string& sample, const std::string& edit, const std::string& failure) {
  return std::any_of(std::begin(kKnown), std::end(kKnown), [&](const Known& k) {
    return sample == k.sample && edit == k.edit && failure.find(k.failure) != std::string::npos;
  });
}

std::string Written(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(EditProperty, EveryEditDecodesWithNoNewFailure) {
  const fs::path dir = fs::temp_directory_path() / ("vexmora-property-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::pair<std::string, Bytes>> inputs;
  for (const fs::path& p : SampleFiles()) {
    const std::string raw = ReadAll(p);
    Bytes b(raw.begin(), raw.end());
    b.resize(b.size() / kBlockSize * kBlockSize);
    if (b.size() > 4 * kBlockSize) continue;
    inputs.emplace_back(p.filename().string(), b);
  }
  inputs.emplace_back("name in descriptor 1", NameFirst());
  inputs.emplace_back("three timings", ThreeTimings());
  std::mt19937 rng(28);
  for (int k = 0; k < 12; ++k) inputs.emplace_back("random " + std::to_string(k), RandomImage(rng));

  int applied = 0;
  for (const auto& [name, image] : inputs) {
    const fs::path in = dir / "in.bin";
    WriteAll(in, Written(image));
    const std::set<std::string> oracleBefore = OracleFailures(in);
    const std::set<std::string> oursBefore = OurFaults(image);
    for (const NamedEdit& edit : Edits()) {
      SCOPED_TRACE(name + ": " + edit.name);
      Bytes out = image;
      std::string error;
      if (!ApplyEditsTo(out, edit.edits, error)) continue;  // a refusal leaves the image as it was
      ++applied;
      for (const std::string& fault : OurFaults(out)) EXPECT_TRUE(oursBefore.count(fault)) << fault;
      const fs::path file = dir / "out.bin";
      WriteAll(file, Written(out));
      for (const std::string& failure : OracleFailures(file))
        EXPECT_TRUE(oracleBefore.count(failure) || IsKnown(name, edit.name, failure))
            << "NEW " << name << " | " << edit.name << " |" << failure;
      if (edit.edits.autoRangeLimits) {
        for (const CheckFinding& f : CheckEdid(edid::Image(out)))
          EXPECT_FALSE(f.code == "out-of-range" && !f.ok) << f.text;
      }
    }
  }
  fs::remove_all(dir);
  EXPECT_GT(applied, 300);
}
