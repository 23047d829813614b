// The ten option-byte editor windows over the shared option-byte image, offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "LanguagSX.h"
#include "OpbEditorPick.h"
#include "OpbFG0AxCfg.h"
#include "OpbFH0xCfg.h"
#include "OpbFR0xCfg.h"
#include "OpbFT0xCfg.h"
#include "OpbLC0xCfg.h"
#include "OpbLD5xCfg.h"
#include "OpbLE0xCfg.h"
#include "OpbLF0xCfg.h"
#include "OpbLH0xCfg.h"
#include "OptionA0Cfg.h"
#include "UiTestSupport.h"

namespace {

// One series served by each editor.
struct TServed {
    TOpbEditor Editor;
    uint8_t Series;
};
// Ten pairs, one per editor, each with one series that editor serves. The tests that cover every
// editor loop over this table.
constexpr TServed Served[] = {{TOpbEditor::A0, serFM33A0},      {TOpbEditor::LC0x, serFM33LC0},
                              {TOpbEditor::LE0x, serFM33LE0},   {TOpbEditor::FT0x, serFM33FT0},
                              {TOpbEditor::LF0x, serFM33LF0},   {TOpbEditor::FR0x, serFM33FR0},
                              {TOpbEditor::FG0Ax, serFM33FG0A}, {TOpbEditor::FH0x, serFM33FH0},
                              {TOpbEditor::LD5x, serFM33LD5},   {TOpbEditor::LH0x, serFM33LH0}};

// Builds all the editors anew for each test over a reset shared state with English texts. The
// tests drive the editors offscreen through Qt test clicks and key presses and read the shared
// image in CfgBuf.
class OptionByteEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        SetLangFlag(1);
        // Editors are built without a parent. The last test checks that the global window
        // variables point at these objects.
        cfgLD5 = std::make_unique<TCfgLD5xxFrm>(nullptr);
        opbLH0 = std::make_unique<TOpbLH0xForm>(nullptr);
        opbA0 = std::make_unique<TOpBA0Form>(nullptr);
        opbLC0 = std::make_unique<TOpBLC0xForm>(nullptr);
        opbLE0 = std::make_unique<TOpBLE0xForm>(nullptr);
        opbFT0 = std::make_unique<TOpBFT0xForm>(nullptr);
        opbLF0 = std::make_unique<TOpBLF0xForm>(nullptr);
        opbFR0 = std::make_unique<TOpBFR0xForm>(nullptr);
        opbFG0A = std::make_unique<TOpBFG0AxForm>(nullptr);
        opbFH0 = std::make_unique<TOpBFH0xForm>(nullptr);
    }
    // Shared globals are reset so that the next test starts from the same state.
    void TearDown() override { ResetSharedState(); }

    // A chip of the series with its default option bytes, option bytes editable.
    void Choose(uint8_t series, const std::string& name = "FM33TEST", uint16_t flashKB = 512) {
        // InitOpbDefaults builds the image from the series, chip name and flash size, so these are
        // set before it is called.
        ChipName = name;
        ChipSeriesCode = series;
        FlashSizeKB = flashKB;
        InitOpbDefaults();
        OpbEditable = 1;
    }

    static TOpbEditorForm& Show(TOpbEditorForm& form) {
        // Hiding first makes a second Show a real new showing, so the editor reloads from the
        // image as it does when opened again.
        if (form.isVisible()) form.hide();
        form.show();
        return form;
    }

    // The item index chosen in each drop-down row, in row order.
    static std::vector<int> Selections(const TOpbEditorForm& form) {
        std::vector<int> items;
        for (int row = 0; row < form.RowCount(); ++row)
            items.push_back(form.RowBox(row)->ItemIndex());
        return items;
    }

    static std::vector<std::string> Items(const TComboBox* box) {
        std::vector<std::string> items;
        for (int i = 0; i < box->ItemCount(); ++i)
            items.push_back(box->Item(i));
        return items;
    }

    // Copies the whole image, so before/after comparisons also cover the locks and the bytes no
    // control shows.
    static std::array<uint8_t, TOpbImage::Size> Image() {
        std::array<uint8_t, TOpbImage::Size> image;
        std::copy_n(CfgBuf, TOpbImage::Size, image.begin());
        return image;
    }

    // Sets bytes 0 to 7: option bytes at 0, 1, 4 and 5, with their complements at 2, 3, 6 and 7.
    static void SetFirst8(const std::array<uint8_t, 8>& bytes) {
        std::copy(bytes.begin(), bytes.end(), CfgBuf);
    }

    // Catches the message dialogs the editors raise; the bad-lock test reads them.
    TDialogRecorder dialogs;
    std::unique_ptr<TCfgLD5xxFrm> cfgLD5;
    std::unique_ptr<TOpbLH0xForm> opbLH0;
    std::unique_ptr<TOpBA0Form> opbA0;
    std::unique_ptr<TOpBLC0xForm> opbLC0;
    std::unique_ptr<TOpBLE0xForm> opbLE0;
    std::unique_ptr<TOpBFT0xForm> opbFT0;
    std::unique_ptr<TOpBLF0xForm> opbLF0;
    std::unique_ptr<TOpBFR0xForm> opbFR0;
    std::unique_ptr<TOpBFG0AxForm> opbFG0A;
    std::unique_ptr<TOpBFH0xForm> opbFH0;
};

TEST_F(OptionByteEditor, EveryShowingReloadsTitleSelectionsAndLockTextsFromTheImage) {
    Choose(serFM33FG0A, "FM33FG0A6T");
    SetFirst8({0xAA, 0x33, 0x55, 0xCC, 0xAF, 0x55, 0x50, 0xAA});
    CfgBuf[8] = 0x34;
    CfgBuf[9] = 0x12;
    // Lock words are four bytes each from offset 8, low byte first, and the untouched default
    // bytes show as 0xFF. So bytes 8 and 9 set to 0x34 and 0x12 show as 0xFFFF1234, and byte 20,
    // lock D's low byte, shows as 0xFFFFFF78.
    CfgBuf[8 + 3 * 4] = 0x78;
    TOpBFG0AxForm& f = *opbFG0A;
    Show(f);
    EXPECT_EQ(f.Caption(), "Chip Config Setup - FM33FG0A6T");
    EXPECT_EQ(Selections(f), (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(f.ComBoxBDVEN->Text(), "Else: DDisable backdoor code verify");
    EXPECT_EQ(f.EditLockA->Text(), "0xFFFF1234");
    EXPECT_EQ(f.EditLockD->Text(), "0xFFFFFF78");
    // Cancel between the showings, so the second showing starts from a hidden window.
    QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);

    ChipName = "FM33FG0A7T";
    // New bytes and a new chip name: the same form must show both without counting a change.
    SetFirst8({0x5A, 0x12, 0, 0, 0xFF, 0x00, 0, 0});
    CfgBuf[8] = 0x00;
    Show(f);
    EXPECT_EQ(f.Caption(), "Chip Config Setup - FM33FG0A7T");
    EXPECT_EQ(Selections(f), (std::vector<int>{0, 1, 1, 1, 1, 1}));
    // Byte 8 is cleared while byte 9 is still 0x12.
    EXPECT_EQ(f.EditLockA->Text(), "0xFFFF1200");
    EXPECT_EQ(f.OpbChanged, 0);
}

TEST_F(OptionByteEditor, OkWithoutAChangeWritesTheListedFormsAndLeavesOpbWriteEn) {
    Choose(serFM33FG0A);
    SetFirst8({0x5A, 0x12, 0x00, 0x00, 0xAF, 0x55, 0x50, 0xAA});
    TOpBFG0AxForm& f = *opbFG0A;
    QTest::mouseClick(Show(f).BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    // No control changed, so OpbWriteEn stays 0 even though OK rewrites bytes. 0x5A and 0x12
    // become the values of the items shown, 0x0A and 0x00, and bytes 2 and 3 become their
    // complements 0xF5 and 0xFF. Bytes 4 to 7 already held value and complement.
    EXPECT_EQ(OpbWriteEn, 0);
    const std::array<uint8_t, 8> expected{0x0A, 0x00, 0xF5, 0xFF, 0xAF, 0x55, 0x50, 0xAA};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), CfgBuf));
}

// Every drop-down and every shown lock edit of every editor counts as a change, and OK writes it.
TEST_F(OptionByteEditor, OkAfterTheOperatorChangedAnyControlWritesItAndRaisesOpbWriteEn) {
    for (const TServed& served : Served) {
        Choose(served.Series);
        TOpbEditorForm& f = *OpbEditorForSeries(served.Series);
        const TOpbEditorDef& def = OpbEditorDef(served.Editor, served.Series);
        for (int row = 0; row < f.RowCount(); ++row) {
            OpbWriteEn = 0;
            Show(f);
            // The next item, wrapping to 0 after the last, so that every row really changes.
            const int item = (f.RowBox(row)->ItemIndex() + 1) % f.RowBox(row)->ItemCount();
            ASSERT_TRUE(ChooseByKeys(*f.RowBox(row), item)) << f.RowBox(row)->objectName().toStdString();
            QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
            const TOpbField& field = def.Fields[row];
            EXPECT_EQ(OpbWriteEn, 1) << field.Control;
            // The shared image must now show the chosen item in that row, and every option byte
            // must still have its complement.
            EXPECT_EQ(OpbShownItem(field, SharedOpbImage()), item) << field.Control;
            for (const auto& [opb, complement] : {std::pair{0, 2}, {1, 3}, {4, 6}, {5, 7}})
                EXPECT_EQ(CfgBuf[complement], static_cast<uint8_t>(~CfgBuf[opb])) << field.Control;
        }
        for (int i = 0; i < f.LockCount(); ++i) {
            // Lock rows hidden at this flash size are skipped.
            if (!OpbLockShown(def.Locks[i], i, FlashSizeKB)) continue;
            OpbWriteEn = 0;
            Show(f);
            TypeOver(*f.LockEdit(i), "0x12345678");
            QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
            EXPECT_EQ(OpbWriteEn, 1) << int(served.Series) << " lock " << i;
            EXPECT_EQ(OpbLoadLock(def.Locks[i], SharedOpbImage()), 0x12345678u);
            // Showing again reloads the word from the image.
            EXPECT_EQ(Show(f).LockEdit(i)->Text(), "0x12345678");
            f.hide();
        }
    }
}

// A lock text counts as a change when it names another word than the image held at the showing:
// a text typed and typed back again, or the same word written otherwise, is none.
TEST_F(OptionByteEditor, ALockCountsAsChangedOnlyWhenItsWordDiffersFromTheShownOne) {
    Choose(serFM33FG0A);
    TOpBFG0AxForm& f = *opbFG0A;
    // Each case types its texts in order over lock A, which shows 0xFFFFFFFF. Only the word of the
    // last text is compared with the shown word, so lower case with a trailing blank, or -1 taken
    // as all 32 bits set, are the same word.
    struct {
        std::vector<const char*> Typed;
        uint8_t Changed;
    } const cases[] = {{{"0x12345678", "0xFFFFFFFF"}, 0},
                       {{"0xffffffff "}, 0},
                       {{"-1"}, 0},
                       {{"0x12345678"}, 1},
                       {{"0xFFFFFFFF", "0xFFFFFFFE"}, 1}};
    for (const auto& c : cases) {
        OpbWriteEn = 0;
        Show(f);
        ASSERT_EQ(f.EditLockA->Text(), "0xFFFFFFFF");
        for (const char* text : c.Typed)
            TypeOver(*f.EditLockA, text);
        EXPECT_EQ(f.OpbChanged, c.Changed) << c.Typed.back();
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(OpbWriteEn, c.Changed) << c.Typed.back();
        // Back to the defaults, so that the next case shows 0xFFFFFFFF again.
        InitOpbDefaults();
    }
}

TEST_F(OptionByteEditor, CancelAfterChangingEveryControlChangesNothing) {
    Choose(serFM33FG0A);
    const auto before = Image();
    TOpBFG0AxForm& f = *opbFG0A;
    Show(f);
    for (int row = 0; row < f.RowCount(); ++row)
        ASSERT_TRUE(ChooseByKeys(*f.RowBox(row), 1 - f.RowBox(row)->ItemIndex())) << row;
    for (int i = 0; i < f.LockCount(); ++i)
        TypeOver(*f.LockEdit(i), "0");
    EXPECT_EQ(f.OpbChanged, 1);
    QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    // Cancel leaves the image unchanged byte for byte and OpbWriteEn at 0.
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(OpbWriteEn, 0);
}

TEST_F(OptionByteEditor, ReadOnlyOptionBytesDisableEveryControlAndOkLeavesTheImageAsItIs) {
    for (const TServed& served : Served) {
        Choose(served.Series);
        CfgBuf[TOpbImage::Opb4] = 0x3C; // a value no item names
        // Lock bytes 8 to 27 get distinct values, so any rewrite would show.
        for (int i = 8; i < 28; ++i)
            CfgBuf[i] = static_cast<uint8_t>(i);
        OpbEditable = 0;
        const auto before = Image();
        TOpbEditorForm& f = Show(*OpbEditorForSeries(served.Series));
        for (int row = 0; row < f.RowCount(); ++row)
            EXPECT_FALSE(f.RowBox(row)->Enabled()) << int(served.Series) << " row " << row;
        for (int i = 0; i < f.LockCount(); ++i)
            EXPECT_FALSE(f.LockEdit(i)->Enabled()) << int(served.Series) << " lock " << i;
        EXPECT_TRUE(f.BitBtnOK->Enabled());
        EXPECT_TRUE(f.BitBtnCancel->Enabled());
        // OK stays usable in read-only mode but writes nothing, not even over the Opb4 value that
        // no item names.
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(Image(), before) << int(served.Series);
        EXPECT_EQ(OpbWriteEn, 0);
    }
}

TEST_F(OptionByteEditor, TheCustomerPartsFixedOptionBytesSurviveTheirEditorsOk) {
    Choose(serFM33FR0, "FM33FR053-KELMA");
    OpbEditable = 0;
    const auto before = Image();
    // This chip name gives defaults with Opb4 at 0xAF. With the editor read-only, OK keeps the
    // image as those defaults.
    ASSERT_EQ(CfgBuf[TOpbImage::Opb4], 0xAF);
    QTest::mouseClick(Show(*opbFR0).BitBtnOK, Qt::LeftButton);
    EXPECT_EQ(Image(), before);
}

TEST_F(OptionByteEditor, DropDownItemsFollowTheLanguageOfEachShowingWhileLabelsStay) {
    Choose(serFM33FH0);
    const auto before = Image();
    TOpBFH0xForm& f = *opbFH0;
    Show(f);
    // English items at the first showing.
    EXPECT_EQ(Items(f.ComBoxACLK),
              (std::vector<std::string>{"0x33: Dsiable ACLOCK", "0x00: Enabled ACLOCK"}));
    EXPECT_EQ(f.ComBoxDBRDPC->Item(0), "0xA: Disable Read Out Protection(Code Flash)");
    QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
    // A language switch takes effect at the next showing: the items come back in Chinese, while
    // the row labels, lock labels and caption keep the text they already had.
    SetLangFlag(0);
    Show(f);
    EXPECT_EQ(Items(f.ComBoxACLK), (std::vector<std::string>{"0x33: 禁止ACLOCK", "0x00: 使能ACLOCK"}));
    EXPECT_EQ(f.ComBoxDBRDPD->Item(1), "0x0: 使能调试接口保护（读保护启用）(Data Flash)");
    EXPECT_EQ(Items(f.ComBoxIWDTEN), (std::vector<std::string>{"其他：关闭IWDT", "0x55：使能IWDT"}));
    EXPECT_EQ(f.RowLabel(1)->Caption(), "DBRDPEN:_D ");
    EXPECT_EQ(f.LockLabel(0)->Caption(), "Lock 1： ");
    EXPECT_EQ(f.Caption(), "Chip Config Setup - FM33TEST");
    // OK after the switch still leaves the image unchanged.
    QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    EXPECT_EQ(Image(), before);
}

TEST_F(OptionByteEditor, TheA0EditorPicksItsBootItemsBySeries) {
    Choose(serFM33G0);
    CfgBuf[TOpbImage::Opb5] = 0x55;
    TOpBA0Form& f = *opbA0;
    Show(f);
    // For serFM33G0 the A0 editor shows 0x55 as an item of its own, and OK keeps that byte.
    EXPECT_EQ(f.ComBoxBOTCFG->Text(), "0x55: Enable Bootswap");
    QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    EXPECT_EQ(CfgBuf[TOpbImage::Opb5], 0x55);
    // The same byte under serFM33A0: the box shows the 0x00 item for it, and OK writes 0x00 with
    // complement 0xFF.
    ChipSeriesCode = serFM33A0;
    Show(f);
    EXPECT_EQ(f.ComBoxBOTCFG->Text(), "0x00: Boot From RAM(If BOOT0=Low)");
    QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    EXPECT_EQ(CfgBuf[TOpbImage::Opb5], 0x00);
    EXPECT_EQ(CfgBuf[TOpbImage::NotOpb5], 0xFF);
}

TEST_F(OptionByteEditor, ABadLockTextGivesTheConversionErrorKeepsTheWindowOpenAndLeavesTheImage) {
    Choose(serFM33FG0A);
    const auto before = Image();
    TOpBFG0AxForm& f = *opbFG0A;
    Show(f);
    // ACLK and lock A are changed first, so the failing OK shows that none of the changes is
    // written.
    ASSERT_TRUE(ChooseByKeys(*f.ComBoxACLK, 1));
    TypeOver(*f.EditLockA, "0x1");
    TypeOver(*f.EditLockB, "4294967296"); // ten keys, the most a lock box takes; past 32 bits
    QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    // One error dialog carries the conversion text. The window stays open, and the image and
    // OpbWriteEn are untouched.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "'4294967296' is not a valid integer value");
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(OpbWriteEn, 0);
    // Corrected, the same OK goes through.
    TypeOver(*f.EditLockB, "-1");
    QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(CfgBuf[TOpbImage::Opb1], 0x00);
    EXPECT_EQ(CfgBuf[TOpbImage::Lock1], 0x01);
    EXPECT_EQ(OpbWriteEn, 1);
}

TEST_F(OptionByteEditor, LockRowsShowByFlashSizeAndHiddenWordsPassThrough) {
    struct {
        uint16_t SizeKB;
        std::vector<bool> Shown;
    } const cases[] = {{128, {true, false, false, false}},
                       {196, {true, true, false, false}},
                       {384, {true, true, true, false}},
                       {512, {true, true, true, true}}};
    // Lock rows appear one by one as the flash grows: one row at 128 KiB, two at 196, three at 384
    // and four at 512, with each label following its edit.
    for (const auto& c : cases) {
        Choose(serFM33FG0A, "FM33TEST", c.SizeKB);
        // The byte at LockOfs(4) must survive OK whichever rows are shown.
        CfgBuf[TOpbImage::LockOfs(4)] = 0x44;
        TOpBFG0AxForm& f = *opbFG0A;
        Show(f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.LockEdit(i)->Visible(), c.Shown[i]) << c.SizeKB << " lock " << i + 1;
            EXPECT_EQ(f.LockLabel(i)->Visible(), c.Shown[i]) << c.SizeKB << " lock " << i + 1;
        }
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        EXPECT_EQ(CfgBuf[TOpbImage::LockOfs(4)], 0x44);
    }
    // The A0 editor hides lock B for serFM33L0 but shows it for serFM33A0, and the LF0x editor
    // hides both lock B and its label.
    Choose(serFM33L0);
    Show(*opbA0);
    EXPECT_FALSE(opbA0->EditLockB->Visible());
    Choose(serFM33A0);
    Show(*opbA0);
    EXPECT_TRUE(opbA0->EditLockB->Visible());
    Choose(serFM33LF0);
    Show(*opbLF0);
    EXPECT_FALSE(opbLF0->EditLockB->Visible());
    EXPECT_FALSE(opbLF0->LockLabel(1)->Visible());
    EXPECT_EQ(opbLF0->RowLabel(3)->Caption(), "BTSWPEN: ");
}

TEST_F(OptionByteEditor, TheLE0xEditorErasesBytes12To15AtEveryShowingEvenWhenCancelled) {
    Choose(serFM33LE0);
    // Bytes 8 to 19 set to 0x11 cover the first lock word, the second word at 12 to 15, and one
    // more word.
    for (int i = 8; i < 20; ++i)
        CfgBuf[i] = 0x11;
    TOpBLE0xForm& f = *opbLE0;
    // The LE0x editor has one lock row and sets bytes 12 to 15 to 0xFF when shown. Cancelling does
    // not undo this, and the bytes around them keep 0x11.
    Show(f);
    EXPECT_EQ(f.LockCount(), 1);
    QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
    for (int i = 8; i < 20; ++i)
        EXPECT_EQ(CfgBuf[i], i >= 12 && i < 16 ? 0xFF : 0x11) << i;
}

TEST_F(OptionByteEditor, TheWatchdogEditorsCarryTheirChineseToolTips) {
    // The FR0x and LH0x editors carry the same Chinese hints on rows 0 and 3, on the first lock
    // label and on row 3's box.
    for (TOpbEditorForm* f :
         {static_cast<TOpbEditorForm*>(opbFR0.get()), static_cast<TOpbEditorForm*>(opbLH0.get())}) {
        EXPECT_EQ(f->RowLabel(0)->Hint(), "芯片读保护控制，用于芯片加密防外部读写");
        EXPECT_EQ(f->RowLabel(3)->Hint(), "IWDT功能选择");
        EXPECT_EQ(f->LockLabel(0)->Hint(), "芯片写保护设置（用于程序内部自写控制）");
        EXPECT_EQ(f->RowBox(3)->Hint(),
                  "关闭1WDT，则IWDT功能不起作用，若使能IWDT，则IWDT功能上电后就激活开始工作");
    }
}

TEST_F(OptionByteEditor, EachWindowVariableNamesItsLiveEditor) {
    // The global window variables point at the fixture's editors. serFM33LR0 is served by the FR0x
    // editor, and serFM33M0 by none.
    EXPECT_EQ(OpBA0Form, opbA0.get());
    EXPECT_EQ(CfgLD5xxFrm, cfgLD5.get());
    EXPECT_EQ(OpbLH0xForm, opbLH0.get());
    EXPECT_EQ(OpbEditorForSeries(serFM33LR0), opbFR0.get());
    EXPECT_EQ(OpbEditorForSeries(serFM33M0), nullptr);
    // Destroying an editor clears its global variable, and the series lookup then finds no editor.
    opbFG0A.reset();
    EXPECT_EQ(OpBFG0AxForm, nullptr);
    EXPECT_EQ(OpbEditorForSeries(serFM33FG0A), nullptr);
}

} // namespace
