/*
 * Builds the text summary of an image in one pass over its blocks. Block 0 is decoded as the base
 * EDID; later ones get their kind's name and, for CEA extensions, a list of data blocks. Each
 * block ends with its checksum line, and an image without blocks gives an empty string.
 */
#include "EdidSummary.h"

#include <cstdio>
#include <sstream>

namespace edid {

std::string Summarize(const Bytes& image) {
  std::ostringstream out;
  const std::size_t blocks = BlockCount(image);
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    if (n == 0) {
      const BaseInfo base = DecodeBase(b);
      char line[160];
      out << "Block 0: base EDID " << base.version << "." << base.revision << "\n";
      out << "  Manufacturer:   " << base.manufacturer << "\n";
      std::snprintf(line, sizeof line, "  Product code:   %04X (%u)\n", base.productCode, base.productCode);
      out << line;
      std::snprintf(line, sizeof line, "  Serial number:  %u\n", base.serialNumber);
      out << line;
      out << "  Made:           ";
      // Week 0xFF marks the year as a model year, and 0 means that no week is given.
      if (base.week == 0xFF)
        out << "model year " << base.year << "\n";
      else if (base.week == 0)
        out << base.year << "\n";
      else
        out << "week " << base.week << " of " << base.year << "\n";
      out << "  Input:          " << (base.digital ? "digital" : "analog") << "\n";
      out << "  Preferred:      ";
      if (base.preferred) {
        std::snprintf(line, sizeof line, "%dx%d%s @ %.2f Hz (%.2f MHz)\n", base.preferred->hActive,
                      base.preferred->vActive, base.preferred->interlaced ? "i" : "",
                      base.preferred->refreshHz, base.preferred->pixelClockMHz);
        out << line;
      } else {
        out << "none\n";
      }
      out << "  Monitor name:   " << (base.monitorName.empty() ? "(none)" : base.monitorName) << "\n";
      out << "  Serial string:  " << (base.serialText.empty() ? "(none)" : base.serialText) << "\n";
      out << "  Extensions:     " << base.extensionCount;
      // The counts in the base block and in HF-EEODB are claims, while the number present comes
      // from the image itself, so they can differ. The subtraction below cannot wrap, since the
      // loop body runs only with at least one block.
      const ExtensionClaim claim = ClaimedExtensions(image);
      if (claim.eeodb) out << " (HF-EEODB: " << *claim.eeodb << ")";
      out << ", " << blocks - 1 << " present\n";
    } else {
      out << "Block " << n << ": " << ExtensionName(b);
      if (IsCeaBlock(b)) {
        const CeaInfo cea = DecodeCea(b);
        out << " revision " << cea.revision << "\n";
        out << "  DTD offset:     " << cea.dtdOffset << "\n";
        out << "  Data blocks:";
        if (cea.dataBlocks.empty()) out << " none";
        out << "\n";
        for (const CeaDataBlock& db : cea.dataBlocks) {
          // The offset counts from the start of the extension block, not of the image.
          out << "    @" << db.offset << " " << DataBlockName(db) << " tag " << db.tag << ", length "
              << db.length;
          if (db.overruns) out << " (runs past the descriptor offset)";
          out << "\n";
        }
      } else {
        out << "\n";
      }
    }
    out << "  Checksum:       " << Hex2(b[127]) << (ChecksumOk(b) ? " ok" : " WRONG") << "\n";
  }
  return out.str();
}

}  // namespace edid
