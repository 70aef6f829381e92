#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "io/ImageFile.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Exposes the file object so a test can see that it was closed.
struct ProbeImage : CEdidData {
  using CEdidData::m_file;
};

// Builds the 16 raw header bytes. Byte 0 is the block count, byte 1 has the video override in bit
// 0 and the audio override in bit 1, and byte 2 packs the lengths, video in the low half: 0x53
// means video 3 and audio 5.
std::string Header(std::initializer_list<int> first, int fill = 0) {
  std::string h(16, static_cast<char>(fill));
  int i = 0;
  for (int b : first) h[i++] = static_cast<char>(b);
  return h;
}

// The writer's layout, built here with printf so the writer is checked
// against something other than itself.
std::string Canonical(const std::string& header, const BYTE* data, int blocks) {
  std::string text = header + "\r\n";
  for (int i = 0; i < blocks * 128; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", data[i]);
    text += pair;
    // Eight pairs and a line end make 18 characters a line; the offsets in the tests build on
    // that.
    if (i % 8 == 7) text += "\r\n";
  }
  return text;
}

void FillPattern(CEdidData& image, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 0; i < CEdidData::kMaxBlocks * CEdidData::kBlockSize; ++i)
    image.SetByte(i, static_cast<BYTE>(rng()));
}

class EddFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("edd-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, since the folder name can repeat.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  CString Path(const char* name) const { return CString((dir / name).string()); }
  fs::path dir;
};

TEST_F(EddFile, WriterLayoutByteForByte) {
  CEdidData image;
  FillPattern(image, 1);
  const BYTE base[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  image.SetStore(edid::Bytes(base, base + 8));
  image.SetExtensionCount(1);
  image.m_bVideoLenOverride = 1;
  image.m_nVideoLen = 3;
  image.m_nAudioLen = 5;
  ASSERT_EQ(image.SaveFile(Path("a.edd")), TRUE);
  EXPECT_EQ(image.IsValid(), TRUE);

  const std::string file = ReadAll(dir / "a.edd");
  ASSERT_EQ(file.size(), 594u);
  EXPECT_EQ(file.substr(0, 16), Header({0x02, 0x01, 0x53}));
  EXPECT_EQ(file.substr(16, 2), "\r\n");
  EXPECT_EQ(file.substr(18, 18), "00ffffffffffff00\r\n");
  char byte128[3];
  std::snprintf(byte128, sizeof byte128, "%02x", image.GetByte(128));
  EXPECT_EQ(file.substr(306, 2), byte128);
  EXPECT_EQ(file, Canonical(Header({0x02, 0x01, 0x53}), image.GetStore().data(), 2));
  // The header in memory took the flags and lengths too.
  EXPECT_EQ(image.m_byHeader[1], 0x01);
  EXPECT_EQ(image.m_byHeader[2], 0x53);
}

TEST_F(EddFile, SizeFollowsBlockCountAndAnySaveMakesValid) {
  for (int blocks : {0, 1, 2, 4}) {
    CEdidData image;
    FillPattern(image, static_cast<unsigned>(blocks));
    image.SetExtensionCount(blocks - 1);
    ASSERT_EQ(image.SaveFile(Path("n.edd")), TRUE);
    EXPECT_EQ(image.IsValid(), TRUE);
    const std::string file = ReadAll(dir / "n.edd");
    EXPECT_EQ(file.size(), 18u + 288u * static_cast<unsigned>(blocks));
    EXPECT_EQ(file, Canonical(Header({blocks}), image.GetStore().data(), blocks));
  }
}

TEST_F(EddFile, ReaderIsLenientAboutCaseSpacingAndTheSecondCharacter) {
  CEdidData source;
  FillPattern(source, 7);
  source.SetExtensionCount(1);
  ASSERT_EQ(source.SaveFile(Path("canon.edd")), TRUE);
  const std::string canon = ReadAll(dir / "canon.edd");
  const std::string header = canon.substr(0, 16);

  std::string upper = canon;
  std::transform(upper.begin() + 16, upper.end(), upper.begin() + 16,
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string spaced = header + "junk: ";  // no hexadecimal digit in the noise
  for (int i = 0; i < 256; ++i) {
    spaced += canon.substr(18 + (i / 8) * 18 + (i % 8) * 2, 2);
    spaced += i % 5 == 0 ? "\n" : " ; ";
  }
  spaced += "trailing text after the last pair: 123";

  for (const std::string& variant : {upper, spaced}) {
    WriteAll(dir / "v.edd", variant);
    CEdidData image;
    ASSERT_EQ(image.LoadFile(Path("v.edd")), TRUE);
    EXPECT_EQ(image.m_byBlockCount, 2);
    EXPECT_EQ(0, std::memcmp(image.GetStore().data(), source.GetStore().data(), 256));
  }

  // A digit followed by a space: the space is the pair's low digit (adds nothing).
  WriteAll(dir / "odd.edd", Header({1}) + "a 1" + std::string(254, '0'));
  CEdidData image;
  ASSERT_EQ(image.LoadFile(Path("odd.edd")), TRUE);
  EXPECT_EQ(image.GetByte(0), 0xA0);
  EXPECT_EQ(image.GetByte(1), 0x10);
}

TEST_F(EddFile, OneBlockFilePadsTheSecondBlock) {
  CEdidData source;
  FillPattern(source, 3);
  source.SetExtensionCount(0);
  ASSERT_EQ(source.SaveFile(Path("one.edd")), TRUE);
  CEdidData image;
  ASSERT_EQ(image.LoadFile(Path("one.edd")), TRUE);
  EXPECT_EQ(image.m_byBlockCount, 1);
  EXPECT_EQ(0, std::memcmp(image.GetStore().data(), source.GetStore().data(), 128));
  for (int i = 128; i < 256; ++i) ASSERT_EQ(image.GetByte(i), 0xFF) << i;
  EXPECT_EQ(image.GetByte(511), 0xFF);  // behind the image the store reads as erased
}

TEST_F(EddFile, ShortFileLeavesThePartialState) {
  ProbeImage image;
  image.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x77));
  image.m_bValid = 1;
  WriteAll(dir / "short.edd", Header({2, 0x03, 0x53}) + "\r\n0102030405060708\r\n0a0b");
  EXPECT_EQ(image.LoadFile(Path("short.edd")), FALSE);
  EXPECT_EQ(image.IsValid(), FALSE);
  EXPECT_EQ(image.m_byBlockCount, 2);
  EXPECT_EQ(image.m_bVideoLenOverride + image.m_bAudioLenOverride, 2);
  EXPECT_EQ(image.m_nVideoLen, 3);
  EXPECT_EQ(image.m_nAudioLen, 5);
  const BYTE expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 0x0a, 0x0b, 0x77};
  EXPECT_EQ(0, std::memcmp(image.GetStore().data(), expected, sizeof expected));
  EXPECT_EQ(image.m_file.IsOpen(), FALSE);

  // One block, cut short: the padding happens all the same.
  WriteAll(dir / "short1.edd", Header({1}) + "ff");
  EXPECT_EQ(image.LoadFile(Path("short1.edd")), FALSE);
  EXPECT_EQ(image.GetByte(0), 0xFF);
  EXPECT_EQ(image.GetByte(1), 0x02);
  EXPECT_EQ(image.GetByte(200), 0xFF);
}

TEST_F(EddFile, FileShorterThanTheHeaderReplacesOnlyWhatItHolds) {
  CEdidData image;
  std::memset(image.m_byHeader, 0x44, 16);
  // The explicit size is needed because the first byte is zero and would end the string.
  WriteAll(dir / "h3.edd", std::string("\x00\x02\x21", 3));
  EXPECT_EQ(image.LoadFile(Path("h3.edd")), TRUE);  // count 0 needs no data
  EXPECT_EQ(image.m_byBlockCount, 0);
  EXPECT_EQ(image.m_bAudioLenOverride, 1);
  EXPECT_EQ(image.m_nVideoLen, 1);
  EXPECT_EQ(image.m_nAudioLen, 2);
  EXPECT_EQ(image.m_byHeader[3], 0x44);
  EXPECT_EQ(image.m_byHeader[15], 0x44);

  WriteAll(dir / "h1.edd", std::string("\x01", 1));
  // A count of 1 needs 128 data bytes and the file has none, so the load fails after taking over
  // the count.
  EXPECT_EQ(image.LoadFile(Path("h1.edd")), FALSE);
  EXPECT_EQ(image.m_byBlockCount, 1);
  // This byte comes from the three-byte file loaded before; a one-byte file replaces byte 0 alone.
  EXPECT_EQ(image.m_byHeader[1], 0x02);

  WriteAll(dir / "empty.edd", "");
  EXPECT_EQ(image.LoadFile(Path("empty.edd")), FALSE);  // count 1 still stands
}

TEST_F(EddFile, UnopenableFilesFailAndChangeNothingElse) {
  CEdidData image;
  FillPattern(image, 9);
  image.SetExtensionCount(1);
  ASSERT_EQ(image.SaveFile(Path("held.edd")), TRUE);
  const std::string held = ReadAll(dir / "held.edd");
  BYTE before[512];
  std::memcpy(before, image.GetStore().data(), 512);

  EXPECT_EQ(image.LoadFile(Path("missing.edd")), FALSE);
  EXPECT_EQ(image.IsValid(), FALSE);
  EXPECT_EQ(image.m_byBlockCount, 2);
  EXPECT_EQ(0, std::memcmp(before, image.GetStore().data(), 512));

  // A file another program holds open cannot be opened, for reading or writing.
  CFile other;
  ASSERT_EQ(other.Open(Path("held.edd"), CFile::modeReadWrite | CFile::shareExclusive), TRUE);
  image.m_bValid = 1;
  EXPECT_EQ(image.LoadFile(Path("held.edd")), FALSE);
  EXPECT_EQ(image.IsValid(), FALSE);
  image.m_bValid = 1;
  EXPECT_EQ(image.SaveFile(Path("held.edd")), FALSE);
  EXPECT_EQ(image.IsValid(), FALSE);
  other.Close();
  EXPECT_EQ(ReadAll(dir / "held.edd"), held);

  EXPECT_EQ(image.SaveFile(Path("no-such-folder/x.edd")), FALSE);
  EXPECT_EQ(image.SaveFile(CString(dir.string())), FALSE);  // a folder
  EXPECT_EQ(image.LoadFile(CString(dir.string())), FALSE);
  EXPECT_EQ(image.IsValid(), FALSE);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "stray files left";
}

TEST_F(EddFile, HeaderAndFlagsCarriedThroughLoadAndSave) {
  // Raw header bytes that happen to be digits and line ends stay raw.
  std::string header = Header({2, 0x83, 0x53});
  const char raw[] = "0a\r\n9F\x00\xff zzz";  // 12 characters and the string end
  std::memcpy(header.data() + 3, raw, 13);
  CEdidData source;
  FillPattern(source, 11);
  const std::string canon = Canonical(header, source.GetStore().data(), 2);
  // The same data written loosely: uppercase, odd breaks, trailing noise.
  std::string loose = header;
  for (int i = 0; i < 256; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", source.GetByte(i));
    loose += pair;
    loose += i % 3 ? "" : "\n";
  }
  loose += "\r\nend of file\r\n";
  WriteAll(dir / "loose.edd", loose);

  CEdidData image;
  image.m_bVideoLenOverride = 0;
  ASSERT_EQ(image.LoadFile(Path("loose.edd")), TRUE);
  EXPECT_EQ(image.m_bVideoLenOverride, 1);
  EXPECT_EQ(image.m_bAudioLenOverride, 1);
  EXPECT_EQ(image.m_nVideoLen, 3);
  EXPECT_EQ(image.m_nAudioLen, 5);
  ASSERT_EQ(image.SaveFile(Path("out.edd")), TRUE);
  EXPECT_EQ(ReadAll(dir / "out.edd"), canon);
  ASSERT_EQ(image.SaveFile(Path("out.edd")), TRUE);
  EXPECT_EQ(ReadAll(dir / "out.edd"), canon) << "a second save writes the same header";

  // A clear bit leaves its flag alone; clearing the overrides keeps the lengths.
  WriteAll(dir / "noflags.edd", Header({0, 0x00, 0x21}) + "\r\n");
  ASSERT_EQ(image.LoadFile(Path("noflags.edd")), TRUE);
  EXPECT_EQ(image.m_bVideoLenOverride, 1);
  image.ClearLengthOverrides();
  EXPECT_EQ(image.m_bVideoLenOverride + image.m_bAudioLenOverride, 0);
  EXPECT_EQ(image.m_nVideoLen, 1);
  EXPECT_EQ(image.m_nAudioLen, 2);
}

TEST_F(EddFile, BlockCountAboveFourIsRefused) {
  for (int count : {5, 255}) {
    CEdidData image;
    FillPattern(image, 5);
    image.SetExtensionCount(1);
    image.m_bValid = 1;
    BYTE before[512];
    std::memcpy(before, image.GetStore().data(), 512);
    CEdidData big;
    FillPattern(big, 6);
    WriteAll(dir / "big.edd",
             Canonical(Header({count, 0x03, 0x77}), big.GetStore().data(), 4) + std::string(1000, 'e'));
    EXPECT_EQ(image.LoadFile(Path("big.edd")), FALSE);
    EXPECT_EQ(image.IsValid(), FALSE);
    EXPECT_EQ(image.m_byBlockCount, 2);
    EXPECT_EQ(image.m_byHeader[0], 2);
    EXPECT_EQ(image.m_bVideoLenOverride, 0);
    EXPECT_EQ(image.m_nVideoLen, 0);
    EXPECT_EQ(0, std::memcmp(before, image.GetStore().data(), 512));
  }
}

TEST_F(EddFile, ReadErrorRaisesNamingNoFileAndClosesTheFile) {
  // Reading a process's own memory at address 0 fails with EIO.
  ProbeImage image;
  try {
    image.LoadFile("/proc/self/mem");
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::hardIO);
    EXPECT_EQ(e->m_lOsError, EIO);
    char text[200];
    EXPECT_EQ(e->GetErrorMessage(text, sizeof text), TRUE);
    EXPECT_STREQ(text, "A hardware I/O error was reported while accessing an unnamed file.");
    // The exception is caught by pointer, so the handler has to release it.
    e->Delete();
  }
  EXPECT_EQ(image.m_file.IsOpen(), FALSE);
}

// A save that runs out of space keeps the old file and names the target.
TEST_F(EddFile, FailedSaveKeepsTheOldFile) {
  const fs::path mnt = dir / "small";
  fs::create_directories(mnt);
  const std::string mount = "mount -t tmpfs -o size=64k,mode=0755 tmpfs '" + mnt.string() + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  // Unmounts whenever the test is left, also through a failed ASSERT, and before TearDown deletes
  // the folder. The image is declared later and so destroyed earlier, which closes its file before
  // the unmount.
  struct Unmount {
    std::string cmd;
    ~Unmount() { [[maybe_unused]] const int rc = std::system(cmd.c_str()); }
  } unmount{"umount '" + mnt.string() + "'"};

  ProbeImage image;
  FillPattern(image, 21);
  image.SetExtensionCount(0);
  const CString target((mnt / "image.edd").string());
  ASSERT_EQ(image.SaveFile(target), TRUE);
  const std::string old = ReadAll(mnt / "image.edd");
  {
    // The inner scope closes the filler, and so flushes it, before the free space is measured.
    std::ofstream filler(mnt / "filler", std::ios::binary);
    const std::string chunk(4096, 'x');
    // 64 chunks of 4096 bytes are four times the size of the mount, so the stream fails and ends
    // the loop early.
    for (int i = 0; i < 64 && filler; ++i) filler.write(chunk.data(), chunk.size());
  }
  ASSERT_LT(fs::space(mnt).available, 4096u) << "the tmpfs did not fill";

  // Four blocks instead of one, so new content in the target could not be mistaken for the old.
  image.SetExtensionCount(3);
  try {
    image.SaveFile(target);
    FAIL() << "the save did not fail";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::diskFull);
    EXPECT_EQ(e->m_lOsError, ENOSPC);
    char text[300];
    e->GetErrorMessage(text, sizeof text);
    EXPECT_EQ(std::string(text), "Disk full while accessing " + target.str() + ".");
    e->Delete();
  }
  EXPECT_EQ(ReadAll(mnt / "image.edd"), old);
  // The flag was set by the first save. A save that raises leaves it alone, whereas one that
  // cannot open its file clears it.
  EXPECT_EQ(image.IsValid(), TRUE) << "the command stopped before the flag";
  EXPECT_EQ(image.m_file.IsOpen(), FALSE);
  for (const auto& entry : fs::directory_iterator(mnt))
    EXPECT_TRUE(entry.path().filename() == "image.edd" || entry.path().filename() == "filler")
        << entry.path();
}

TEST_F(EddFile, SaveThroughALinkReplacesTheFileItPointsAt) {
  CEdidData image;
  FillPattern(image, 4);
  image.SetExtensionCount(0);
  ASSERT_EQ(image.SaveFile(Path("real.edd")), TRUE);
  fs::create_symlink(dir / "real.edd", dir / "link.edd");
  // A second block makes the new file longer, 594 bytes instead of 306, so its size shows which
  // file received the save.
  image.SetExtensionCount(1);
  ASSERT_EQ(image.SaveFile(Path("link.edd")), TRUE);
  // The link has to remain a link; replacing it with a plain file would leave real.edd with the
  // old content.
  EXPECT_TRUE(fs::is_symlink(dir / "link.edd"));
  EXPECT_EQ(ReadAll(dir / "real.edd").size(), 594u);
}

}  // namespace
