// The CEA page's reading of an image by position, on one page window built
// once: which blocks it recognises where, and that loading and storing
// gives back every byte of the block and touches nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "afxtest.h"
#include "cea_support.h"
#include "test_data.h"

using namespace cea;

namespace {
const AfxDlgItem kNoItems[1] = {{AfxCtl::Static, IDC_STATIC, "", 0, 0, 1, 1, 0}};
const AfxDlgTemplate kHost = {1, "Host",          0, 0,       510, 370, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                              0, "MS Sans Serif", 8, kNoItems};

class CeaLayoutTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pHost = new CDialog(&kHost);
    ASSERT_TRUE(s_pHost->CreateIndirect(&kHost));
    s_pPage = new CEdidBlock1Page(g_edidData);
    ASSERT_TRUE(s_pPage->Create(CEdidBlock1Page::IDD, s_pHost));
    s_pPage->ShowWindow(SW_SHOW);
    s_pHost->ShowWindow(SW_SHOW);
  }
  static void TearDownTestSuite() {
    s_pPage->DestroyWindow();
    s_pHost->DestroyWindow();
    delete s_pPage;
    delete s_pHost;
  }
  // Loads the image into the page, stores it back and checks that nothing
  // moved. The checksum field is typed over, so the store writes every
  // field; the page then shows the image as it came.
  static void RoundTrip() {
    Block before = Bytes(0, 512);
    const BYTE byChecksum = before[255];
    s_pPage->ExchangeImage(FALSE);
    before[255] ^= 0x5A;
    s_pPage->SetDlgItemText(IDC_CEA_CHECKSUM, Hex(before[255]));
    EXPECT_TRUE(s_pPage->ExchangeImage(TRUE));
    EXPECT_EQ(Bytes(0, 512), before);
    g_edidData.SetByte(255, byChecksum);
    s_pPage->ExchangeImage(FALSE);
  }

  static CDialog* s_pHost;
  static CEdidBlock1Page* s_pPage;
  CAfxTestScript m_script;
};
CDialog* CeaLayoutTest::s_pHost = nullptr;
CEdidBlock1Page* CeaLayoutTest::s_pPage = nullptr;

std::vector<Block> SampleExtensions() {
  std::vector<Block> blocks;
  for (const auto& path : SampleFiles()) {
    std::ifstream in(path, std::ios::binary);
    const Block all((std::istreambuf_iterator<char>(in)), {});
    for (size_t at = 128; at + 128 <= all.size() && at < 512; at += 128)
      blocks.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                          all.begin() + static_cast<std::ptrdiff_t>(at + 128));
  }
  return blocks;
}
}  // namespace

TEST_F(CeaLayoutTest, OptionalBlocksAreRecognisedByPosition) {
  struct Case {
    const char* pszName;
    std::vector<BYTE> head;
    int nVideo, nAudio;
    bool bSpeaker, bVendor;
    int nFirstDescriptor;  // image byte that "Third Detailed Timing" starts with
  };
  const Case cases[] = {
      {"speaker then vendor",
       {0x02, 0x03, 0x1C, 0x00, 0x42, 1, 2, 0x21, 3, 0x83, 0x0F, 0x00, 0x00, 0x65},
       2,
       1,
       true,
       true,
       147},
      {"speaker with 01 in its third byte, vendor at its place",
       {0x02, 0x03, 0x1C, 0x00, 0x42, 1, 2, 0x21, 3, 0x83, 0x0F, 0x01, 0x00, 0x65},
       2,
       1,
       false,
       false,
       137},
      {"no speaker, vendor after audio",
       {0x02, 0x03, 0x1C, 0x00, 0x42, 1, 2, 0x21, 3, 0x65, 0x03, 0x0C},
       2,
       1,
       false,
       true,
       143},
      {"vendor before speaker",
       {0x02, 0x03, 0x1C, 0x00, 0x42, 1, 2, 0x21, 3, 0x65, 0x03, 0x0C, 0, 0x10, 0, 0x83},
       2,
       1,
       false,
       true,
       143},
      {"tag 40: no video payload",
       {0x02, 0x03, 0x1C, 0x00, 0x40, 0x23, 1, 2, 3, 0x83, 0, 0, 0},
       0,
       3,
       true,
       false,
       141},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    PutImage(MakeExt(c.head));
    RoundTrip();
    CEdidBlock1Page* p = s_pPage;
    EXPECT_EQ(p->m_nVideoCount, c.nVideo);
    EXPECT_EQ(p->m_nAudioCount, c.nAudio);
    EXPECT_EQ(ShownCount(p, IDC_VIDEO0, 15), c.nVideo);
    EXPECT_EQ(Checked(p, IDC_SPEAKER_BLOCK), c.bSpeaker);
    EXPECT_EQ(Checked(p, IDC_VENDOR_BLOCK), c.bVendor);
    EXPECT_EQ(Enabled(p, IDC_SPEAKER0), c.bSpeaker);
    EXPECT_EQ(Enabled(p, IDC_VENDOR0), c.bVendor);
    if (!c.bSpeaker) {
      EXPECT_EQ(Text(p, IDC_SPEAKER0), "");
    }
    if (c.bVendor) {
      EXPECT_EQ(Text(p, IDC_VENDOR0), "65");
    }
    EXPECT_EQ(Text(p, IDC_CEA_FIELD0 + 4), Hex(g_edidData.GetByte(c.nFirstDescriptor)));
    EXPECT_EQ(Text(p, IDC_CEA_CHECKSUM), "CC");
    EXPECT_EQ(Budget(*p), 31);
    const int nPadding = std::max(0, p->m_nPadding);
    EXPECT_EQ(ShownCount(p, IDC_PADDING0, 31), nPadding);
  }
  // The tag is shown as it stands, with no item chosen.
  PutImage(MakeExt({0x02, 0x03, 0x1C, 0x00, 0x40}));
  s_pPage->ExchangeImage(FALSE);
  EXPECT_EQ(Text(s_pPage, IDC_VIDEO_TAG), "40");
}

// 15 + 15 + 4 + 6 bytes: nine more than the budget.
TEST_F(CeaLayoutTest, AnOverrunKeepsInsideTheBlockUntilAChoiceBringsItBack) {
  std::vector<BYTE> head = {0x02, 0x03, 0x04, 0x00, 0x4F};
  head.insert(head.end(), 15, 0x01);
  head.push_back(0x2F);
  head.insert(head.end(), 15, 0x02);
  head.insert(head.end(), {0x83, 0x01, 0x00, 0x00, 0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});
  PutImage(MakeExt(head));
  RoundTrip();
  CEdidBlock1Page* p = s_pPage;
  EXPECT_EQ(p->m_nPadding, -9);
  EXPECT_EQ(ShownCount(p, IDC_PADDING0, 31), 0);
  // The descriptors start at 174; those that would reach 255 and beyond stay empty.
  EXPECT_EQ(Text(p, IDC_CEA_FIELD0 + 4), Hex(g_edidData.GetByte(174)));
  EXPECT_EQ(Text(p, IDC_CEA_FIELD0 + 4 + 80), Hex(g_edidData.GetByte(254)));
  EXPECT_EQ(Text(p, IDC_CEA_FIELD0 + 4 + 81), "");
  EXPECT_EQ(Text(p, IDC_CEA_CHECKSUM), "CC");

  Choose(p, IDC_VIDEO_TAG, "45");
  EXPECT_EQ(p->m_nPadding, 1);
  EXPECT_EQ(Budget(*p), 31);
  PutImage(MakeExt(head));
  p->ExchangeImage(FALSE);
  Click(p, IDC_SPEAKER_BLOCK);  // off: padding -5
  EXPECT_EQ(p->m_nPadding, -5);
  Click(p, IDC_SPEAKER_BLOCK);  // on again: audio covers 9
  EXPECT_EQ(p->m_nPadding, 0);
  EXPECT_EQ(p->m_nAudioCount, 6);
  EXPECT_EQ(Budget(*p), 31);
}

TEST_F(CeaLayoutTest, LoadAndStoreLeaveEverySampleBlockAsItWas) {
  const std::vector<Block> blocks = SampleExtensions();
  ASSERT_GT(blocks.size(), 40u);
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    PutImage(blocks[i]);
    RoundTrip();
  }
}

// Random blocks, with tags, optional blocks and recorded lengths planted often
// enough that every layout, overruns included, comes up.
// The Windows build sets each field through the system, which under Wine
// takes a hundred times as long; it checks the first blocks of the same
// sequence, and the shares of each layout it must meet are those blocks'.
#ifdef _WIN32
constexpr int kRandomBlocks = 100, kMinOverruns = 1, kMinSpeakers = 17, kMinVendors = 17;
#else
constexpr int kRandomBlocks = 3000, kMinOverruns = 101, kMinSpeakers = 501, kMinVendors = 501;
#endif

TEST_F(CeaLayoutTest, LoadAndStoreLeaveRandomBlocksAsTheyWere) {
  std::mt19937 rng(20240611);
  auto byte = [&] { return static_cast<BYTE>(rng() & 0xFF); };
  auto chance = [&](int nPercent) { return static_cast<int>(rng() % 100) < nPercent; };
  int nOverruns = 0, nSpeakers = 0, nVendors = 0;
  for (int n = 0; n < kRandomBlocks; ++n) {
    Block b(128);
    for (BYTE& x : b) x = byte();
    int at = 4;
    if (chance(70)) b[static_cast<size_t>(at)] = static_cast<BYTE>(0x40 | (b[4] & 0x0F));
    at += 1 + (b[4] & 0x0F);
    if (chance(70))
      b[static_cast<size_t>(at)] = static_cast<BYTE>(0x20 | (b[static_cast<size_t>(at)] & 0x0F));
    at += 1 + (b[static_cast<size_t>(at)] & 0x0F);
    if (chance(50)) {
      b[static_cast<size_t>(at)] = 0x83;
      b[static_cast<size_t>(at + 2)] = 0;
      b[static_cast<size_t>(at + 3)] = 0;
      at += 4;
    }
    if (chance(50)) b[static_cast<size_t>(at)] = 0x65;
    PutImage(b);
    for (int i = 0; i < 256; ++i) g_edidData.SetByte(256 + i, byte());
    if (chance(20)) {
      g_edidData.m_bVideoLenOverride = 1;
      g_edidData.m_nVideoLen = static_cast<int>(rng() % 16);
    }
    if (chance(20)) {
      g_edidData.m_bAudioLenOverride = 1;
      g_edidData.m_nAudioLen = static_cast<int>(rng() % 16);
    }
    RoundTrip();
    if (HasFailure()) {
      ADD_FAILURE() << "block " << n;
      return;
    }
    nOverruns += s_pPage->m_nPadding < 0;
    nSpeakers += s_pPage->m_bSpeaker;
    nVendors += s_pPage->m_bVendor;
    // The lengths the first store recorded lay the block out the same way again.
    RoundTrip();
  }
  EXPECT_GE(nOverruns, kMinOverruns);
  EXPECT_GE(nSpeakers, kMinSpeakers);
  EXPECT_GE(nVendors, kMinVendors);
}
