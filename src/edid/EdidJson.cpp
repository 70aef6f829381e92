#include "EdidJson.h"

#include <cstdio>
#include <sstream>

namespace edid {

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string TimingJson(const std::optional<DetailedTiming>& timing) {
  if (!timing) return "null";
  return "{\"hActive\": " + std::to_string(timing->hActive) +
         ", \"vActive\": " + std::to_string(timing->vActive) +
         ", \"interlaced\": " + Bool(timing->interlaced) +
         ", \"pixelClockMHz\": " + Number(timing->pixelClockMHz) +
         ", \"refreshHz\": " + Number(timing->refreshHz) + "}";
}

std::string ValueOrNull(int value) { return value < 0 ? "null" : std::to_string(value); }

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::NotConformant:
      return "\"not conformant\"";
    case Severity::Unparsable:
      return "\"unparsable\"";
    default:
      return "null";
  }
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string ShowJson(const std::string& source, const std::string& format, const Bytes& image) {
  std::ostringstream out;
  const std::size_t blocks = BlockCount(image);
  out << "{\"source\": " << JsonString(source)
      << ", \"format\": " << (format.empty() ? "null" : JsonString(format)) << ", \"blocks\": [";
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    out << (n ? ", " : "") << "{\"index\": " << n;
    if (n == 0) {
      const BaseInfo base = DecodeBase(b);
      const ExtensionClaim claim = ClaimedExtensions(image);
      out << ", \"type\": \"base\", \"version\": " << base.version << ", \"revision\": " << base.revision
          << ", \"manufacturer\": " << JsonString(base.manufacturer)
          << ", \"productCode\": " << base.productCode << ", \"serialNumber\": " << base.serialNumber
          << ", \"week\": " << base.week << ", \"year\": " << base.year
          << ", \"digital\": " << Bool(base.digital) << ", \"preferred\": " << TimingJson(base.preferred)
          << ", \"monitorName\": " << JsonString(base.monitorName)
          << ", \"serialText\": " << JsonString(base.serialText)
          << ", \"extensionCount\": " << base.extensionCount
          << ", \"eeodbCount\": " << (claim.eeodb ? std::to_string(*claim.eeodb) : "null");
    } else if (IsCeaBlock(b)) {
      const CeaInfo cea = DecodeCea(b);
      out << ", \"type\": \"CEA-861\", \"revision\": " << cea.revision << ", \"dtdOffset\": " << cea.dtdOffset
          << ", \"dataBlocks\": [";
      for (std::size_t i = 0; i < cea.dataBlocks.size(); ++i) {
        const CeaDataBlock& db = cea.dataBlocks[i];
        out << (i ? ", " : "") << "{\"offset\": " << db.offset
            << ", \"name\": " << JsonString(DataBlockName(db)) << ", \"tag\": " << db.tag
            << ", \"length\": " << db.length << ", \"overruns\": " << Bool(db.overruns) << "}";
      }
      out << "]";
    } else {
      out << ", \"type\": " << JsonString(ExtensionName(b));
    }
    out << ", \"checksum\": " << static_cast<int>(b[127]) << ", \"checksumOk\": " << Bool(ChecksumOk(b))
        << "}";
  }
  out << "]}\n";
  return out.str();
}

std::string CheckJson(const std::string& source, const std::vector<CheckFinding>& findings) {
  std::ostringstream out;
  out << "{\"source\": " << JsonString(source) << ", \"ok\": " << Bool(AllOk(findings))
      << ", \"findings\": [";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const CheckFinding& f = findings[i];
    out << (i ? ", " : "") << "{\"block\": " << ValueOrNull(f.block) << ", \"ok\": " << Bool(f.ok)
        << ", \"severity\": " << SeverityName(f.severity) << ", \"text\": " << JsonString(f.text) << "}";
  }
  out << "]}\n";
  return out.str();
}

std::string DiffJson(const std::string& a, const std::string& b, std::size_t sizeA, std::size_t sizeB,
                     const std::vector<ByteDiff>& diffs) {
  std::ostringstream out;
  out << "{\"a\": " << JsonString(a) << ", \"b\": " << JsonString(b) << ", \"sizeA\": " << sizeA
      << ", \"sizeB\": " << sizeB << ", \"equal\": " << Bool(diffs.empty()) << ", \"differences\": [";
  for (std::size_t i = 0; i < diffs.size(); ++i) {
    const ByteDiff& d = diffs[i];
    out << (i ? ", " : "") << "{\"offset\": " << d.offset << ", \"block\": " << d.offset / kBlockSize
        << ", \"byte\": " << d.offset % kBlockSize << ", \"old\": " << ValueOrNull(d.oldValue)
        << ", \"new\": " << ValueOrNull(d.newValue) << ", \"field\": " << JsonString(d.field) << "}";
  }
  out << "]}\n";
  return out.str();
}

}  // namespace edid
