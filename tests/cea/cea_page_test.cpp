// The CEA extension page inside the real "EDID Code" editor: its defaults,
// the list and check-box handlers, typed tags and the length overrides, with
// what OK leaves in the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "DialogEDIDCode.h"
#include "afxtest.h"
#include "cea_support.h"
#include "io/Load.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"

using namespace cea;

namespace {
// Every test starts from the same state without a valid image and reaches the page only through
// the real editor. One editor object serves all openings of a test, so a later Show meets whatever
// the earlier one left in the editor and in g_edidData.
class CeaPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fill of 0x55 differs from the 0x00 that empty fields store, so a test can tell a byte the
    // page wrote from one it left alone.
    g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x55));
    g_edidData.m_bValid = 0;
    g_edidData.ClearLengthOverrides();
    g_edidData.SetExtensionCount(-1);
    m_pDlg = std::make_unique<CEdidCodeDlg>(g_edidData);
  }

  // Shows the editor on its CEA page and runs the steps, which must end it.
  void Show(const std::function<void(CEdidBlock1Page&)>& steps) {
    bool bRan = false;
    // DoModal does not return until the dialog ends, so the steps have to be queued before it is
    // called and run while it is open. bRan catches a dialog that came back without running them,
    // which would otherwise pass with nothing checked.
    afxdrive::Later([&] {
      bRan = true;
      EXPECT_TRUE(afxdrive::Shown(*m_pDlg));
      afxdrive::ClickTab(m_pDlg->m_tabBlocks, 1);
      EXPECT_TRUE(g_pEdidBlock1Page->IsWindowVisible());
      steps(*g_pEdidBlock1Page);
      // Steps that forget to end the editor would leave DoModal waiting for ever. The failure is
      // recorded and the dialog cancelled, so that the remaining tests still run.
      if (m_pDlg->m_hWnd && m_pDlg->IsWindowVisible()) {
        ADD_FAILURE() << "the editor is still open";
        m_pDlg->EndDialog(IDCANCEL);
      }
    });
    m_pDlg->DoModal();
    EXPECT_TRUE(bRan);
  }
  void ClickOK() const { afxdrive::Click(*m_pDlg, IDC_EDID_OK); }
  void ClickCancel() const { afxdrive::Click(*m_pDlg, IDC_EDID_CANCEL); }

  std::unique_ptr<CEdidCodeDlg> m_pDlg;
  CAfxTestScript m_script;
};

// The counts are payload bytes without the tag byte. nPadding is signed: a negative value is the
// number of bytes by which the blocks overrun the budget.
struct Layout {
  int nVideo, nAudio, nPadding;
  bool bSpeaker, bVendor;
};

// Compares both what the page shows and what it has counted. Video, audio and padding fields are
// hidden when unused, while speaker and vendor fields stay visible and are only greyed. The parts
// must add up to 31, as in 7 video + 3 audio + 4 speaker + 6 vendor + 11 padding.
void ExpectLayout(CEdidBlock1Page& p, const Layout& l) {
  EXPECT_EQ(ShownCount(&p, IDC_VIDEO0, 15), l.nVideo);
  EXPECT_EQ(ShownCount(&p, IDC_AUDIO0, 15), l.nAudio);
  // An overrun shows no padding field at all, so the shown count is held at zero while m_nPadding
  // is compared with its sign.
  EXPECT_EQ(ShownCount(&p, IDC_PADDING0, 31), std::max(l.nPadding, 0));
  EXPECT_EQ(p.m_nPadding, l.nPadding);
  EXPECT_EQ(Checked(&p, IDC_SPEAKER_BLOCK), l.bSpeaker);
  EXPECT_EQ(Checked(&p, IDC_VENDOR_BLOCK), l.bVendor);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Enabled(&p, IDC_SPEAKER0 + i), l.bSpeaker);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Enabled(&p, IDC_VENDOR0 + i), l.bVendor);
  EXPECT_EQ(Budget(p), 31);
}

CString Tag(CEdidBlock1Page& p, int nID) { return Text(&p, nID); }
}  // namespace

TEST_F(CeaPageTest, FirstOpeningWithoutImageShowsDefaultsAndOkStoresThem) {
  Show([&](CEdidBlock1Page& p) {
    EXPECT_EQ(Tag(p, IDC_VIDEO_TAG), "47");
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "23");
    // One item for each length from 1 to 15; there is no item for an empty block. The item's index
    // is therefore its length less one, and index 14 is 2F.
    EXPECT_EQ(Combo(&p, IDC_VIDEO_TAG)->GetCount(), 15);
    EXPECT_EQ(ListItem(&p, IDC_AUDIO_TAG, 14), "2F");
    ExpectLayout(p, {7, 3, 11, true, true});
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(&p, IDC_VIDEO0 + i), "");
    const char* speaker[] = {"83", "", "00", "00"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(&p, IDC_SPEAKER0 + i), speaker[i]);
    const char* vendor[] = {"65", "", "", "", "", ""};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(&p, IDC_VENDOR0 + i), vendor[i]);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(&p, IDC_PADDING0 + i), "00");
    for (int k = 0; k < 95; ++k) EXPECT_EQ(Text(&p, IDC_CEA_FIELD0 + k), "") << k;
    EXPECT_EQ(Text(&p, IDC_SPEAKER_BLOCK), "Speaker Allocation Block");
    EXPECT_EQ(Text(&p, IDC_VENDOR_BLOCK), "Vendor Specific Data Block");
    ClickOK();
  });
  // Empty fields are stored as 00 rather than skipped, so no 0x55 is left in the block. The tags
  // fall where the lengths put them: video tag at 132 and 7 bytes, audio tag at 140 and 3 bytes,
  // speaker block at 144 and its 4 bytes, vendor block at 148.
  Block expected(128, 0x00);
  expected[132 - 128] = 0x47;
  expected[140 - 128] = 0x23;
  expected[144 - 128] = 0x83;
  expected[148 - 128] = 0x65;
  EXPECT_EQ(Bytes(128, 128), expected);
  EXPECT_EQ(Bytes(256, 256), Block(256, 0x55));
  // Storing the defaults does not make the image valid. The overrides stay off because 47 and 23
  // announce their own lengths.
  EXPECT_FALSE(g_edidData.IsValid());
  EXPECT_FALSE(g_edidData.m_bVideoLenOverride);
  EXPECT_FALSE(g_edidData.m_bAudioLenOverride);
}

TEST_F(CeaPageTest, ChoosingTagsShrinksTheOtherBlockWhenItNoLongerFits) {
  Show([&](CEdidBlock1Page& p) {
    Choose(&p, IDC_VIDEO_TAG, "4F");
    ExpectLayout(p, {15, 3, 3, true, true});
    Choose(&p, IDC_AUDIO_TAG, "2F");
    // The block just chosen keeps its length and the other one gives way: 15 audio + 4 + 6 is 25,
    // which leaves 6 of the 31 bytes for video. Its tag has to follow the new length, hence 46.
    ExpectLayout(p, {6, 15, 0, true, true});
    EXPECT_EQ(Tag(p, IDC_VIDEO_TAG), "46");
    // The shrunk block gets a real list item, not just new text: length 6 is index 5.
    EXPECT_EQ(Combo(&p, IDC_VIDEO_TAG)->GetCurSel(), 5);
    // Both blocks on and audio 7 or more: the longest video block leaves audio 6.
    Choose(&p, IDC_AUDIO_TAG, "27");
    Choose(&p, IDC_VIDEO_TAG, "4F");
    ExpectLayout(p, {15, 6, 0, true, true});
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "26");
    ClickCancel();
  });
}

TEST_F(CeaPageTest, CheckBoxesGiveBytesToThePaddingAndTakeThemBackFromAudio) {
  Show([&](CEdidBlock1Page& p) {
    Choose(&p, IDC_VIDEO_TAG, "4F");
    ExpectLayout(p, {15, 3, 3, true, true});
    Type(&p, IDC_SPEAKER0 + 1, "0F");
    Type(&p, IDC_SPEAKER0 + 2, "44");
    Click(&p, IDC_SPEAKER_BLOCK);
    // Unchecking hands the 4 speaker bytes to the padding, 3 + 4 = 7, and leaves both payloads
    // alone.
    ExpectLayout(p, {15, 3, 7, false, true});
    EXPECT_EQ(Text(&p, IDC_SPEAKER0 + 2), "44");  // greyed, text kept
    Choose(&p, IDC_AUDIO_TAG, "2F");
    // Without the speaker block there is more room: 31 - 15 audio - 6 vendor leaves video 10, so
    // its tag becomes 4A.
    ExpectLayout(p, {10, 15, 0, false, true});
    EXPECT_EQ(Tag(p, IDC_VIDEO_TAG), "4A");
    Click(&p, IDC_SPEAKER_BLOCK);
    // With no padding left, the 4 bytes come from audio, 15 - 4 = 11, and video is not touched.
    ExpectLayout(p, {10, 11, 0, true, true});
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "2B");
    // Checking the box again puts 00 back in the third byte, where 44 had been typed, but keeps
    // the typed 0F in the second. A block with 01 in that third byte is not recognised as a
    // speaker block on load, so the reset matters.
    const char* speaker[] = {"83", "0F", "00", "00"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(&p, IDC_SPEAKER0 + i), speaker[i]);
    ClickCancel();
  });
}

TEST_F(CeaPageTest, BothBlocksOffWithTheLongestTagsLeaveOnePaddingByte) {
  Show([&](CEdidBlock1Page& p) {
    Click(&p, IDC_SPEAKER_BLOCK);
    Click(&p, IDC_VENDOR_BLOCK);
    ExpectLayout(p, {7, 3, 21, false, false});
    Choose(&p, IDC_VIDEO_TAG, "4F");
    Choose(&p, IDC_AUDIO_TAG, "2F");
    // 15 + 15 is 30, so even the longest tags cannot overrun the budget while both boxes are off.
    ExpectLayout(p, {15, 15, 1, false, false});
    for (int i = 0; i < 15; ++i) Type(&p, IDC_VIDEO0 + i, "A1");
    for (int i = 0; i < 15; ++i) Type(&p, IDC_AUDIO0 + i, "B2");
    // Fields 0 to 3 are left empty and come out as the four leading zeros below; fields 4 to 93
    // are the 90 descriptor bytes.
    for (int k = 4; k < 94; ++k) Type(&p, IDC_CEA_FIELD0 + k, "D3");
    Type(&p, IDC_PADDING0, "E4");
    Type(&p, IDC_CEA_CHECKSUM, "F5");
    ClickOK();
  });
  // Gives the order in the block: 4 header bytes, 1 + 15 video, 1 + 15 audio, 90 descriptor bytes,
  // 1 padding byte and the checksum, 128 in all. Padding comes after the descriptors, not before
  // them.
  Block expected = {0x00, 0x00, 0x00, 0x00, 0x4F};
  expected.insert(expected.end(), 15, 0xA1);
  expected.push_back(0x2F);
  expected.insert(expected.end(), 15, 0xB2);
  expected.insert(expected.end(), 90, 0xD3);
  expected.push_back(0xE4);
  expected.push_back(0xF5);
  EXPECT_EQ(Bytes(128, 128), expected);
}

TEST_F(CeaPageTest, CheckingABlockAsLargeAsThePaddingReselectsTheAudioItem) {
  Show([&](CEdidBlock1Page& p) {
    Click(&p, IDC_VENDOR_BLOCK);
    Choose(&p, IDC_AUDIO_TAG, "2E");
    ExpectLayout(p, {7, 14, 6, true, false});
    // Typed lower case is shown in capitals. The text alone changes: the audio block keeps its 14
    // bytes although 2A would announce 10.
    Type(&p, IDC_AUDIO_TAG, "2a");
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "2A");
    Click(&p, IDC_VENDOR_BLOCK);
    // The boundary case: the vendor block needs 6 bytes and the padding has exactly 6, so audio
    // loses nothing. Its item is still selected anew from the count of 14, which replaces the
    // typed 2A with 2E.
    ExpectLayout(p, {7, 14, 0, true, true});
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "2E");
    EXPECT_EQ(Text(&p, IDC_VENDOR0), "65");
    ClickCancel();
  });
}

// A typed tag changes only the tag byte; a tag that does not announce its
// block records the length with the image so that the next opening agrees.
TEST_F(CeaPageTest, TypedVideoTags) {
  struct Case {
    const char* pszTyped;
    BYTE byTag;
    bool bOverride;
    int nReopenedVideo;
  };
  // 50 does not begin with 4, so the old length of 7 is recorded and used again. 4A does, so its
  // low digit is believed at the next opening and the block grows to 10 bytes.
  const Case cases[] = {{"50", 0x50, true, 7}, {"4A", 0x4A, false, 10}};
  const Block ext = MakeExt({0x02, 0x03, 0x20, 0x00, 0x47, 1,    2,    3,    4,    5,    6,    7,    0x23,
                             8,    9,    10,   0x83, 0x01, 0x00, 0x00, 0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTyped);
    PutImage(ext);
    Show([&](CEdidBlock1Page& p) {
      EXPECT_EQ(Combo(&p, IDC_VIDEO_TAG)->GetCurSel(), -1);  // the load selects no item
      Type(&p, IDC_VIDEO_TAG, c.pszTyped);
      ClickOK();
    });
    Block expected = ext;
    expected[4] = c.byTag;
    EXPECT_EQ(Bytes(128, 128), expected);
    EXPECT_EQ(g_edidData.m_bVideoLenOverride, c.bOverride);
    if (c.bOverride) {
      EXPECT_EQ(g_edidData.m_nVideoLen, 7);
    }
    Show([&](CEdidBlock1Page& p) {
      EXPECT_EQ(Tag(p, IDC_VIDEO_TAG), c.pszTyped);
      // With 7 video bytes the audio tag is read from ext[12], which is 23. With 10 it is read
      // from ext[15], a former audio payload byte, and shows 0A: the stored bytes stay put and
      // only their reading shifts.
      EXPECT_EQ(p.m_nVideoCount, c.nReopenedVideo);
      // The audio tag sits right after the video payload.
      EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), Hex(ext[static_cast<size_t>(5 + c.nReopenedVideo)]));
      ClickCancel();
    });
  }
}

TEST_F(CeaPageTest, OneCharacterEmptyAndLongTagsSetTheOverrideByTheirFirstCharacter) {
  struct Case {
    const char* pszTyped;
    BYTE byTag;
    bool bOverride;
  };
  // The byte and the override are decided separately. One character or none gives 05 or 00, while
  // three characters leave the byte at 47. The override looks at the first character alone, so 4AB
  // leaves it off and 5AB turns it on although the stored byte is the same 47.
  const Case cases[] = {
      {"5", 0x05, true}, {"", 0x00, true}, {"2B", 0x2B, true}, {"4AB", 0x47, false}, {"5AB", 0x47, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTyped);
    PutImage(MakeExt({0x02, 0x03, 0x20, 0x00, 0x47}));
    Show([&](CEdidBlock1Page& p) {
      Type(&p, IDC_VIDEO_TAG, c.pszTyped);
      ClickOK();
    });
    EXPECT_EQ(g_edidData.GetByte(132), c.byTag);
    EXPECT_EQ(g_edidData.m_bVideoLenOverride, c.bOverride);
  }
}

TEST_F(CeaPageTest, NonStandardLengthSurvivesAnEddSaveAndLoad) {
  // Video has 3 payload bytes and audio 2. The low digits of the tags typed below are both 0, so a
  // reopening that trusted the tags would show neither payload.
  const Block ext = MakeExt({0x02, 0x03, 0x20, 0x00, 0x43, 1, 2, 3, 0x22, 4, 5});
  PutImage(ext);
  Show([&](CEdidBlock1Page& p) {
    Type(&p, IDC_VIDEO_TAG, "50");
    Type(&p, IDC_AUDIO_TAG, "70");
    ClickOK();
  });
  const TestFolder dir;
  const std::string path = (dir / "override.edd").string();
  ASSERT_TRUE(g_edidData.SaveFile(path.c_str()));
  // A fresh read from the box, then the file loaded as Load does.
  g_edidData.ClearLengthOverrides();
  // The recorded lengths are wiped along with the store, so the 3 and 2 found after loading can
  // only have come from the file.
  g_edidData.m_nVideoLen = g_edidData.m_nAudioLen = 0;
  g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0));
  g_edidData.ClearLengthOverrides();
  ASSERT_TRUE(g_edidData.LoadFile(path.c_str()));
  EXPECT_TRUE(g_edidData.m_bVideoLenOverride);
  EXPECT_TRUE(g_edidData.m_bAudioLenOverride);
  Show([&](CEdidBlock1Page& p) {
    EXPECT_EQ(Tag(p, IDC_VIDEO_TAG), "50");
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "70");
    EXPECT_EQ(p.m_nVideoCount, 3);
    EXPECT_EQ(p.m_nAudioCount, 2);
    EXPECT_EQ(Text(&p, IDC_VIDEO0 + 2), "03");
    EXPECT_EQ(Text(&p, IDC_AUDIO0 + 1), "05");
    ClickCancel();
  });
}

// After a non-standard tag, a standard one tells the length again: the next
// opening lays the block out by the new tag, not by the old recorded length.
TEST_F(CeaPageTest, AStandardTagClearsAnOlderOverride) {
  const Block ext = MakeExt({0x02, 0x03, 0x20, 0x00, 0x47, 1, 2, 3, 4, 5, 6, 7, 0x23, 8, 9, 10});
  PutImage(ext);
  Show([&](CEdidBlock1Page& p) {
    Type(&p, IDC_VIDEO_TAG, "50");
    Type(&p, IDC_AUDIO_TAG, "30");
    ClickOK();
  });
  ASSERT_TRUE(g_edidData.m_bVideoLenOverride);
  ASSERT_TRUE(g_edidData.m_bAudioLenOverride);
  Show([&](CEdidBlock1Page& p) {
    // The count comes from the recorded length, since the low digit of the stored tag 50 is 0.
    EXPECT_EQ(p.m_nVideoCount, 7);
    Choose(&p, IDC_VIDEO_TAG, "43");
    Choose(&p, IDC_AUDIO_TAG, "22");
    ClickOK();
  });
  EXPECT_FALSE(g_edidData.m_bVideoLenOverride);
  EXPECT_FALSE(g_edidData.m_bAudioLenOverride);
  EXPECT_EQ(g_edidData.GetByte(132), 0x43);
  // Three video bytes instead of seven move the audio tag from 140 to 136, that is 132 + 1 + 3.
  EXPECT_EQ(g_edidData.GetByte(136), 0x22);
  const Block stored = Bytes(128, 128);
  // A third opening has only the tags to go by. Storing it unedited must give the same bytes,
  // which shows that the tags and the layout agree.
  Show([&](CEdidBlock1Page& p) {
    EXPECT_EQ(p.m_nVideoCount, 3);
    EXPECT_EQ(p.m_nAudioCount, 2);
    EXPECT_EQ(Tag(p, IDC_AUDIO_TAG), "22");
    ClickOK();
  });
  EXPECT_EQ(Bytes(128, 128), stored);
}

TEST_F(CeaPageTest, AnUncheckedBoxStaysGreyOnTheNextDefaultOpening) {
  Show([&](CEdidBlock1Page& p) {
    Click(&p, IDC_VENDOR_BLOCK);
    ClickOK();
  });
  // The first OK does not make the image valid, so the defaults come up again instead of a loaded
  // block. The box keeps its state all the same, and the 6 vendor bytes go to the padding: 11 + 6
  // = 17.
  Show([&](CEdidBlock1Page& p) {
    ExpectLayout(p, {7, 3, 17, true, false});
    EXPECT_EQ(Text(&p, IDC_VENDOR0), "65");
    ClickOK();
  });
  // The vendor block is skipped: the descriptors follow the speaker block.
  EXPECT_EQ(Bytes(144, 5), (Block{0x83, 0x00, 0x00, 0x00, 0x00}));
}

// The note names what the groups miss in block 1 as held: erased memory
// behind a base block that announces no extension is shown, and so named.
TEST_F(CeaPageTest, MisfitNoteNamesWhatTheGroupsMiss) {
  // The third byte, 1A, is the descriptor offset 26, which is just what the groups need: 4 header
  // + 8 video + 4 audio + 4 speaker + 6 vendor. Change a block length here and the offset must
  // change with it, or the block no longer fits the groups.
  const Block pageLayout = MakeExt({0x02, 0x03, 0x1A, 0x00, 0x47, 1,    2,    3,    4, 5,  6,    7,    0x23,
                                    8,    9,    10,   0x83, 0x01, 0x00, 0x00, 0x65, 3, 12, 0x00, 0x10, 0x00});
  // In the case without an audio tag, the block's own offset gives 128 + 26 = 154. The groups
  // still take the 83 at byte 140 as a tag with 3 payload bytes and so put the descriptors at 144.
  struct Case {
    const char* pszName;
    Block ext;
    int nExtensions;  // byte 126 of the base block
    const char* pszNote;
  } const cases[] = {
      {"the page's layout", pageLayout, 1, ""},
      {"DisplayID", MakeExt({0x70, 0x20}), 1,
       "Block 1 is no CTA-861 extension (its tag is 70): the groups of this page do not name its bytes."},
      {"erased memory", Block(128, 0xFF), 0,
       "Block 1 is no CTA-861 extension (its tag is ff): the groups of this page do not name its bytes."},
      {"no audio tag", MakeExt({0x02, 0x03, 0x1A, 0x00, 0x47, 1, 2, 3, 4, 5, 6, 7, 0x83, 0x01, 0x00, 0x00}),
       1,
       "This block does not follow the page's groups: byte 140 (83) is no audio tag; its descriptors start "
       "at "
       "byte 154, the groups' at byte 144. The group labels do not name the bytes they show."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    PutImage(c.ext);
    // Must follow PutImage, which fills the base block. Only the announced number changes: the
    // image still holds two blocks, and the note goes by what is held.
    g_edidData.SetByte(126, static_cast<BYTE>(c.nExtensions));
    ASSERT_EQ(g_edidData.m_byBlockCount, 2);
    // The note is worked out from the image alone, so no editor is opened. An empty text means
    // that the block fits the groups.
    EXPECT_EQ(CEdidBlock1Page::LayoutMisfit(g_edidData), c.pszNote);
  }
}

// OK after a look leaves the image as it was, header settings and block
// count included, and a block laid out otherwise than the page's groups is
// said so on the page.
TEST_F(CeaPageTest, OkWithoutEditsChangesNothingAndAMisfitLayoutIsSaidSo) {
  struct Case {
    const char* pszSample;  // empty: the page's own layout
    int nBlocks;
    bool bNote;
  };
  // The one-block sample has no extension to misread and so gets no note.
  const Case cases[] = {{"dell-p2415q-hdmi2.0.bin", 2, true},
                        {"auo-b135qan01-displayid2.bin", 2, true},
                        {"dell-e1909w-vga.bin", 1, false},
                        {"", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.pszSample ? c.pszSample : "the page's layout");
    if (*c.pszSample) {
      std::string error;
      ASSERT_NE(edid::LoadImageFile(SamplePath(c.pszSample).string(), g_edidData, error),
                edid::LoadKind::Refused)
          << error;
    } else {
      PutImage(MakeExt({0x02, 0x03, 0x1A, 0x00, 0x47, 1,    2,    3,    4, 5,  6,    7,    0x23,
                        8,    9,    10,   0x83, 0x01, 0x00, 0x00, 0x65, 3, 12, 0x00, 0x10, 0x00}));
    }
    ASSERT_EQ(g_edidData.m_byBlockCount, c.nBlocks);
    // Taken after loading and before the editor opens. It spans all 512 bytes, so a stray write to
    // the base block or beyond the extension is noticed too.
    const Block before = Bytes(0, 512);
    Show([&](CEdidBlock1Page& p) {
      EXPECT_EQ(Shown(&p, IDC_CEA_LAYOUT_NOTE), c.bNote);
      if (c.bNote) {
        EXPECT_NE(Text(&p, IDC_CEA_LAYOUT_NOTE).str().find("do not name"), std::string::npos);
      }
      ClickOK();
    });
    EXPECT_EQ(Bytes(0, 512), before);
    EXPECT_EQ(g_edidData.m_byBlockCount, c.nBlocks);
    EXPECT_FALSE(g_edidData.m_bVideoLenOverride);
    EXPECT_FALSE(g_edidData.m_bAudioLenOverride);
    // Saved, the header keeps no length settings.
    const TestFolder dir;
    const std::string path = (dir / "look.edd").string();
    ASSERT_TRUE(g_edidData.SaveFile(path.c_str()));
    const std::string file = ReadAll(path);
    ASSERT_GE(file.size(), 3u);
    // Byte 0 of the file is the block count, byte 1 the override flags and byte 2 the two lengths.
    // A look at a misfit block must not leave a length behind, as it would change how the file is
    // laid out when next loaded.
    EXPECT_EQ(file[0], static_cast<char>(c.nBlocks));
    EXPECT_EQ(file[1], 0);
    EXPECT_EQ(file[2], 0);
  }
}

// An edit on a misfit block still stores what the fields show, where they
// show it: the byte typed, and nothing else moved.
TEST_F(CeaPageTest, AnEditOnAMisfitBlockStoresOnlyThatByte) {
  std::string error;
  ASSERT_NE(edid::LoadImageFile(SamplePath("dell-p2415q-hdmi2.0.bin").string(), g_edidData, error),
            edid::LoadKind::Refused);
  Block expected = Bytes(0, 512);
  Show([&](CEdidBlock1Page& p) {
    // The checksum is the last byte of the block, 128 + 127 = 255, wherever the groups put the
    // rest. It is stored as typed and not worked out again from the other bytes.
    Type(&p, IDC_CEA_CHECKSUM, "5A");
    ClickOK();
  });
  expected[255] = 0x5A;
  EXPECT_EQ(Bytes(0, 512), expected);
}
