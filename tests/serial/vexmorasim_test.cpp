// The simulated box, driven through a plain CSerialPort as the program does.
#include <filesystem>
#include <fstream>

#include "serial_fixture.h"
#include "test_data.h"

namespace {

class VexmoraSimTest : public SimPortTest {
 protected:
  void Send(std::initializer_list<BYTE> bytes) {
    const VexmoraSim::Bytes b(bytes);
    EXPECT_EQ(port.Write(b.data(), static_cast<DWORD>(b.size())), b.size());
  }
  // A read request: the extension count and what came of the image.
  VexmoraSim::Bytes ReadImage(int& count) {
    Send({0x52});
    count = ReadByte();
    VexmoraSim::Bytes image;
    // A count of 1 asks for 256 bytes. A count of -1, no answer at all, skips the loop, and a
    // missing byte ends it early, so a cut-off image comes back short.
    for (int i = 0; count >= 0 && i < (count + 1) * 128; ++i) {
      const int b = ReadByte();
      if (b < 0) break;
      image.push_back(static_cast<BYTE>(b));
    }
    return image;
  }
  void WriteImage(BYTE command, const VexmoraSim::Bytes& image) {
    // The size goes as the number of blocks after the first: 256 bytes send 1, 128 send 0. The
    // image must therefore be a whole number of blocks and not empty.
    const BYTE request[2] = {command, static_cast<BYTE>(image.size() / 128 - 1)};
    port.Write(request, 2);
    for (BYTE b : image) port.Write(&b, 1);
  }
};

// An EDID block is valid when its 128 bytes, checksum included, add up to a multiple of 256. The
// caller must pass a whole block.
bool ChecksumOk(const BYTE* block) {
  unsigned sum = 0;
  for (int i = 0; i < 128; ++i) sum += block[i];
  return sum % 256 == 0;
}

TEST(VexmoraSimImage, DefaultImageIsARealisticTwoBlockEdid) {
  const VexmoraSim::Bytes image = VexmoraSim::DefaultImage();
  ASSERT_EQ(image.size(), 256u);
  const VexmoraSim::Bytes header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
  EXPECT_EQ(image[18], 1);  // EDID 1.3
  EXPECT_EQ(image[19], 3);
  EXPECT_TRUE(image[20] & 0x80);  // digital input
  EXPECT_EQ(image[126], 1);       // one extension
  // The first detailed timing: 148.5 MHz, 1920 x 1080.
  EXPECT_EQ(image[54] | image[55] << 8, 14850);
  // The low eight bits have their own byte and the top four sit in the high half of a shared one:
  // 1920 is 0x780, so 0x80 | 0x70 << 4.
  EXPECT_EQ(image[56] | (image[58] & 0xF0) << 4, 1920);
  EXPECT_EQ(image[59] | (image[61] & 0xF0) << 4, 1080);
  bool named = false;
  // The four 18-byte descriptors start at 54, 72, 90 and 108. A zero clock marks one that is no
  // timing, and tag 0xFC marks the monitor's name.
  for (int d = 54; d < 126; d += 18) named |= image[d] == 0 && image[d + 3] == 0xFC;
  EXPECT_TRUE(named);

  const BYTE* cea = image.data() + 128;
  EXPECT_EQ(cea[0], 0x02);
  EXPECT_EQ(cea[1], 0x03);
  // A block's first byte holds its type in the top three bits and its length in the low five. 0x47
  // is type 2 with 7 bytes, so the next header is at 4 + 1 + 7 = 12; the same sum leads to 16, 20
  // and finally 26.
  EXPECT_EQ(cea[4], 0x47);   // video, 7 codes
  EXPECT_EQ(cea[12], 0x23);  // audio, one descriptor
  EXPECT_EQ(cea[16], 0x83);  // speakers
  EXPECT_EQ(cea[18], 0x00);
  EXPECT_EQ(cea[19], 0x00);
  EXPECT_EQ(cea[20], 0x65);  // vendor block with the HDMI identifier
  EXPECT_EQ(cea[21], 0x03);
  EXPECT_EQ(cea[22], 0x0C);
  EXPECT_EQ(cea[23], 0x00);
  EXPECT_EQ(cea[2], 26);  // descriptors follow the data blocks
  EXPECT_TRUE(ChecksumOk(image.data()));
  EXPECT_TRUE(ChecksumOk(cea));
}

TEST_F(VexmoraSimTest, ProbeAndReadAnswerAsTheBoxDoes) {
  OpenPlain();
  Send({0x53});
  EXPECT_EQ(ReadByte(), 0x31);
  int count = -1;
  EXPECT_EQ(ReadImage(count), VexmoraSim::DefaultImage());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sim.Received(), (VexmoraSim::Bytes{0x53, 0x52}));
}

TEST_F(VexmoraSimTest, WriteStoresTheImageAndMonitorWriteStoresItForTheMonitorToo) {
  OpenPlain(19200);
  VexmoraSim::Bytes image = VexmoraSim::DefaultImage();
  image[200] = 0xAB;
  WriteImage(0x57, image);
  // The image is compared only once the store is reported. The count runs over both write
  // commands, so the second write below waits for 2.
  ASSERT_TRUE(sim.WaitStored(1, 20000));
  EXPECT_EQ(sim.Image(), image);

  VexmoraSim::Bytes monitor(128, 0x5A);
  WriteImage(0x4D, monitor);
  ASSERT_TRUE(sim.WaitStored(2, 20000));
  EXPECT_EQ(sim.MonitorImage(), monitor);
  EXPECT_EQ(sim.Image(), monitor);  // the box keeps what it programmed

  const auto edd = std::filesystem::temp_directory_path() / "vexmora-monitor.edd";
  ASSERT_TRUE(sim.SaveMonitorEdd(edd.string()));
  std::ifstream in(edd, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A header of 16 bytes and a line end makes 18. The 128 bytes follow at eight a line: 16 lines
  // of 16 digits and a line end, 16 * 18 = 288.
  ASSERT_EQ(text.size(), 18u + 288u);
  EXPECT_EQ(text[0], 1);
  EXPECT_EQ(text.substr(16, 20), "\r\n5a5a5a5a5a5a5a5a\r\n");
  VexmoraSim reloaded;
  ASSERT_TRUE(reloaded.LoadFile(edd.string()));
  EXPECT_EQ(reloaded.Image(), monitor);
  std::filesystem::remove(edd);
}

TEST_F(VexmoraSimTest, StartsFromARealMonitorEdid) {
  const std::string sample = SamplePath("dell-u2312hm.bin").string();
  std::ifstream in(sample, std::ios::binary);
  const VexmoraSim::Bytes raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(raw.size(), 128u);
  std::string error;
  ASSERT_TRUE(sim.LoadFile(sample, &error)) << error;
  OpenPlain();
  int count = -1;
  EXPECT_EQ(ReadImage(count), raw);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(sim.LoadFile(SamplePath("README.md").string(), &error));
}

TEST_F(VexmoraSimTest, MisbehavesOnCue) {
  OpenPlain();
  sim.SetReadyByte(0x30);
  Send({0x53});
  EXPECT_EQ(ReadByte(), 0x30);

  sim.SetNeverAnswer(true);
  Send({0x53});
  EXPECT_EQ(ReadByte(), -1);
  sim.SetNeverAnswer(false);

  // The count byte is not among the ten: it still arrives, and the image stops after ten bytes.
  sim.SetSilentAfter(10);
  int count = -1;
  EXPECT_EQ(ReadImage(count).size(), 10u);
  EXPECT_EQ(count, 1);
  sim.SetSilentAfter(-1);

  // The count set here overrides the stored image's own, so two stored blocks are sent as one here
  // and as four below.
  sim.SetExtensionCount(0);
  VexmoraSim::Bytes image = ReadImage(count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(image.size(), 128u);
  sim.SetExtensionCount(3);
  image = ReadImage(count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(image.size(), 512u);
  EXPECT_EQ(image[300], 0xFF);  // beyond the stored blocks

  sim.SetExtensionCount(-1);
  sim.SetCorruptWrite(5);
  const VexmoraSim::Bytes sent = VexmoraSim::DefaultImage();
  WriteImage(0x57, sent);
  ASSERT_TRUE(sim.WaitStored(1, 20000));
  VexmoraSim::Bytes expected = sent;
  expected[5] ^= 0xFF;
  EXPECT_EQ(sim.Image(), expected);
}

TEST_F(VexmoraSimTest, BusyPortRefusesTheProgram) {
  ASSERT_TRUE(sim.SetBusy(true));
  EXPECT_EQ(RaisedCode([&] { OpenPlain(); }), ERROR_BUSY);
  EXPECT_FALSE(port.IsOpen());
  ASSERT_TRUE(sim.SetBusy(false));
  OpenPlain();
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(VexmoraSimTest, SurvivesManyOpensAndCloses) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    OpenPlain();
    Send({0x53});
    ASSERT_EQ(ReadByte(), 0x31);
    port.PurgeInput();
    port.PurgeOutput();
    port.Flush();
    port.Close();
  }
  EXPECT_EQ(sim.Received().size(), 20u);
}

TEST_F(VexmoraSimTest, AHalfSentImageIsGivenUp) {
  OpenPlain();
  const BYTE request[2] = {0x57, 0x01};
  port.Write(request, 2);
  port.Write(request, 2);  // four bytes of 256, then nothing
  // The pause outlasts the simulator's wait for the rest, so the probe after it is answered as a
  // command instead of being taken as image data.
  SleepEx(1300, FALSE);
  Send({0x53});
  EXPECT_EQ(ReadByte(), 0x31);
  EXPECT_EQ(sim.StoredCount(), 0);
}

}  // namespace
