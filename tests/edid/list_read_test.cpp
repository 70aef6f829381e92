// The first CEA block's VIC list, speakers and HDMI address, as edid-decode
// reads them from real monitors: native marks, codes above 192, a VIC listed
// twice, and an image without a CEA block.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "edit/ListRead.h"
#include "test_data.h"

namespace {

edid::Bytes Read(const char* name) {
  std::ifstream in(SamplePath(name), std::ios::binary);
  return edid::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<edid::VicEntry> Vics(std::initializer_list<int> codes, int native = 0) {
  std::vector<edid::VicEntry> vics;
  for (int code : codes) vics.push_back({code, code == native});
  return vics;
}

TEST(EdidListRead, VicsSpeakersAndHdmiAddressOfTheFirstCeaBlock) {
  struct Case {
    const char* file;
    std::optional<std::vector<edid::VicEntry>> vics;
    std::optional<edid::SpeakerMask> speakers;
    std::optional<std::uint16_t> hdmi;
  };
  const Case cases[] = {
      {"asus-vw246-hdmi.bin", Vics({16, 5, 4, 3, 2, 1, 17, 18, 19, 20, 31}, 16), 0x000001, 0x1000},
      {"hp-vh240a.bin", Vics({16, 31, 4, 4, 3, 18, 2, 17, 1}, 16), 0x000001, 0x0000},
      {"lg-oled-c9-hdmi.bin", Vics({97, 96, 118, 117, 102, 101, 219, 218, 16, 31, 4,  19, 5,   20, 3,
                                    2,  18, 32,  33,  34,  21,  1,   93,  94, 95, 98, 99, 100, 63, 64}),
       0, 0x1000},
      {"dell-u2412m.bin", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const edid::Image image(Read(c.file));
    EXPECT_EQ(edid::ReadVics(image), c.vics);
    EXPECT_EQ(edid::ReadSpeakers(image), c.speakers);
    EXPECT_EQ(edid::ReadHdmiAddress(image), c.hdmi);
  }
}

}  // namespace
