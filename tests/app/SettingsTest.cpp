// The settings collection into the job settings and control flag bytes, the program range, and
// the serial-number and count controls.
#include <algorithm>
#include <cstring>
#include <functional>

#include "ChipChoice.h"
#include "Crc16.h"
#include "DefFlags.h"
#include "FrameCodec.h"
#include "IntText.h"
#include "MainWindowFixture.h"
#include "SerialRuns.h"
#include "StepStarters.h"
#include "StrFmt.h"

namespace {

class Settings : public MainWindow {
  protected:
    // The previous window is destroyed and the shared globals are reset, so each case of a loop
    // starts from a fresh window. Clearing the recorded messages leaves only the boxes the test
    // itself causes.
    TQuorinVyrPrg& StartWithChip(int seriesRow = SeriesFM33LC0) {
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        ChooseChip(w, seriesRow);
        dialogs.Messages.clear();
        return w;
    }

    // Shows the page of the job settings with a click on its tab and clicks the box on it as asked.
    static void ShowAndClick(TQuorinVyrPrg& w, TTabSheet* page, TCheckBox& box, bool checked) {
        // An ASSERT failing here returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(ClickTab(*w.PageControlSet, page));
        ASSERT_TRUE(ClickChecked(box, checked));
    }

    // A line counts when it contains the needle anywhere, so a prefix such as "Chip Code Flash End
    // Address" counts every range line.
    int CountLines(const std::string& needle) const {
        const auto lines = LogLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        }));
    }
};

TEST_F(Settings, DesignValuesAfterAChipChoiceCollectIntoTheDocumentedSettings) {
    const struct {
        int series;
        uint8_t prg, run;
    } cases[] = {
        {SeriesFM33LC0, 0x10, 0x00}, // 3.3 V after the choice, no EEP area
        {SeriesFM33FR0, 0x50, 0x00}, // the chip button checks the data-flash erase
        {SeriesFM33FH0, 0x50, 0x08}, // FM33FH parts keep RunCfgFlags bit 3
    };
    for (const auto& c : cases) {
        TQuorinVyrPrg& w = StartWithChip(c.series);
        w.CollectCtrlCfg();
        SCOPED_TRACE(ChipName);
        EXPECT_EQ(SnStep, 1);
        EXPECT_EQ(SnStart, 0u);
        EXPECT_EQ(SnAddr, 0xFFF0u);
        EXPECT_EQ(InStbTime, 17);
        EXPECT_EQ(OutStbTime, 17);
        EXPECT_EQ(VddOnTime, 10);
        EXPECT_EQ(PwDnTime, 10);
        EXPECT_EQ(RtmTime, 50);
        EXPECT_EQ(AutoStartEn, 15);
        EXPECT_EQ(CountCtrl, 0);
        EXPECT_EQ(SnEnable, 0);
        EXPECT_EQ(SnLen, 4);
        EXPECT_EQ(SnBigEndian, 1);
        EXPECT_EQ(SnOnline, 0);
        EXPECT_EQ(PrgCfgFlags, c.prg) << "bit 4: the option bytes are written, from the first collection on";
        EXPECT_EQ(RunCfgFlags, c.run);
        EXPECT_EQ(EraseCfgFlags, 0) << "the chip-name change unchecked ChkBoxChip";
        EXPECT_EQ(SnCfgFlags, 0x74);
        // FlashSizeKB * 4 pages means 256-byte pages, consistent with 0x51 pages ending at 0x50FF
        // elsewhere.
        EXPECT_EQ(FlashPageCnt, FlashSizeKB * 4) << "the whole chip";
        EXPECT_EQ(OpbWriteEn, 1) << "the burn-date stamp";
        // The checksum and the 16-bit accumulator cover the 128 bytes of CfgBuf.
        EXPECT_EQ(CfgChk16, CalcFrmChk16(CfgBuf, 0, 127));
        EXPECT_EQ(CfgAcc16, static_cast<uint16_t>(CalcAcc32(CfgBuf, 0, 127)));
        const auto lines = LogLines();
        ASSERT_GE(lines.size(), 2u);
        // The summary is the next-to-last log line and is followed by a blank line. 74 is
        // SnCfgFlags, printed as fixed text.
        EXPECT_EQ(lines[lines.size() - 2],
                  StrFmt("> Control Setting(Hex): %02X,%02X,74,%02X; %02X,%02X,00,00; %04X,%04X,0100,%04X.",
                         ChipSeriesCode, ChipPartIdx, c.prg, c.run, SeriesCfgFlags, CfgChk16, CfgAcc16,
                         EepSize));
        EXPECT_EQ(lines.back(), "");
    }
}

// Each case starts from a fresh chip choice, so only its own control differs from the defaults.
// The expected bytes are those after one more collection.
TEST_F(Settings, EachControlSetsItsOwnBitOfTheControlFlagBytes) {
    const struct {
        const char* what;
        std::function<void(TQuorinVyrPrg&)> set;
        uint8_t sn, prg, run, erase, chip;
    } cases[] = {
        {"5.0V", [](TQuorinVyrPrg& w) { ASSERT_TRUE(ClickRadio(*w.RadioGpVolt, 1)); }, 0x74, 0x01, 0, 0, 0},
        {"3.3V clears both voltage bits", [](TQuorinVyrPrg&) { PrgCfgFlags = 0x03; }, 0x74, 0x00, 0, 0, 0},
        {"Reset and Shut, then HiZ",
         [](TQuorinVyrPrg& w) {
             // The earlier collection with item 2 leaves no bits behind: after item 1 only bit 0
             // of RunCfgFlags is set.
             ASSERT_TRUE(ClickTab(*w.PageControlSet, w.TabSheetSG));
             ASSERT_TRUE(ClickRadio(*w.RadioGrpRST, 2));
             w.CollectCtrlCfg();
             ASSERT_TRUE(ClickRadio(*w.RadioGrpRST, 1));
         },
         0x74, 0, 0x01, 0, 0},
        {"run the chip after programming",
         [](TQuorinVyrPrg& w) { ShowAndClick(w, w.TabSheetSG, *w.CheckBoxRun, true); }, 0x74, 0, 0x04, 0, 0},
        {"keep the supply on", [](TQuorinVyrPrg& w) { ShowAndClick(w, w.TabSheetSG, *w.ChkBoxVDD, false); },
         0x74, 0, 0x10, 0, 0},
        {"run then shut", [](TQuorinVyrPrg& w) { ShowAndClick(w, w.TabSheetSG, *w.ChkBoxRunSHT, true); },
         0x74, 0, 0x80, 0, 0},
        {"bit 3 is left alone", [](TQuorinVyrPrg&) { RunCfgFlags = 0x0B; }, 0x74, 0, 0x08, 0, 0},
        {"anti piggyback", [](TQuorinVyrPrg& w) { ShowAndClick(w, w.TabSheet2, *w.ChkBoxBlkEr, true); }, 0x74,
         0, 0, 0x01, 0},
        {"program by file size", [](TQuorinVyrPrg& w) { ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true)); },
         0x74, 0, 0, 0x10, 0},
        {"little endian serial number",
         [](TQuorinVyrPrg& w) {
             // 0x74 becomes 0x54, so only bit 5 (0x20) follows the order box. Unchecking the
             // number afterwards does not restore it.
             ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true)); // the order box is enabled with the number
             ASSERT_TRUE(ClickChecked(*w.SNOrderChk, false));
             ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, false));
         },
         0x54, 0, 0, 0, 0},
        {"MM32F013 part", [](TQuorinVyrPrg&) { ChipName = "MM32F013C6"; }, 0x74, 0, 0, 0x02, 0x01},
        {"option bytes loaded", [](TQuorinVyrPrg&) { CfgLoaded = 1; }, 0x74, 0, 0, 0, 0},
        {"the collection after a stamp", [](TQuorinVyrPrg& w) { w.CollectCtrlCfg(); }, 0x74, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TQuorinVyrPrg& w = StartWithChip();
        c.set(w);
        w.CollectCtrlCfg();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SnCfgFlags, c.sn);
        EXPECT_EQ(PrgCfgFlags, c.prg | 0x10) << "bit 4 in every collection: the stamp sets OpbWriteEn";
        EXPECT_EQ(RunCfgFlags, c.run);
        EXPECT_EQ(EraseCfgFlags, c.erase);
        EXPECT_EQ(ChipCfgFlags, c.chip);
    }
}

// The times are typed; a number outside a box's range counts as the nearest end of the range.
TEST_F(Settings, TypedTimesAreCollectedInTheirUnitsByIntegerDivision) {
    // The expected values fit these limits and divisors: in and out 300 to 1500 and 300 to 2000,
    // divided by 30; VDD 100 to 2000, power-down 10 to 1000 and RTM 100 to 2000, divided by 10.
    // For example, 539 / 30 = 17, 9999 is cut to 2000 and gives 66, and 7 is raised to 300 and
    // gives 10.
    const struct {
        const char *in, *out, *vdd, *pwdn, *rtm;
        uint8_t inT, outT, vddT, pwdnT;
        uint16_t rtmT;
    } cases[] = {
        {"1500", "2000", "2000", "1000", "2000", 50, 66, 200, 100, 200},
        {"300", "300", "100", "10", "100", 10, 10, 10, 1, 10},
        {"539", "569", "109", "19", "119", 17, 18, 10, 1, 11},
        {"5000", "9999", "2001", "1001", "65535", 50, 66, 200, 100, 200},
        {"7", "0", "99", "9", "1", 10, 10, 10, 1, 10},
    };
    // One window serves all cases. Each case retypes all five boxes, switching to the page of each
    // box first, so no earlier value remains.
    TQuorinVyrPrg& w = StartWithChip();
    for (const auto& c : cases) {
        ASSERT_TRUE(ClickTab(*w.PageControlSet, w.TabSheet2));
        TypeOver(*w.SpinEditIn, c.in);
        TypeOver(*w.SpinEditOut, c.out);
        ASSERT_TRUE(ClickTab(*w.PageControlSet, w.TabSheetSG));
        TypeOver(*w.SpinEditVddTim, c.vdd);
        TypeOver(*w.SpinEditPwDnTim, c.pwdn);
        TypeOver(*w.SpinEditRTM, c.rtm);
        w.CollectCtrlCfg();
        EXPECT_EQ(InStbTime, c.inT) << c.in;
        EXPECT_EQ(OutStbTime, c.outT) << c.out;
        EXPECT_EQ(VddOnTime, c.vddT) << c.vdd;
        EXPECT_EQ(PwDnTime, c.pwdnT) << c.pwdn;
        EXPECT_EQ(RtmTime, c.rtmT) << c.rtm;
    }
    ShowAndClick(w, w.TabSheet2, *w.ChkBoxAuto, false);
    w.CollectCtrlCfg();
    EXPECT_EQ(AutoStartEn, 0);
}

TEST_F(Settings, ATypedCountLimitIsCollectedAndZeroSwitchesTheLimitOff) {
    TQuorinVyrPrg& w = StartWithChip();
    ShowAndClick(w, w.TabSheet2, *w.CheckBoxCtrl, true);
    EXPECT_TRUE(w.SpinEditNum->Enabled());
    // Checking the box sets CountCtrl to 15 before any collection. A typed 1234567890 is cut to
    // the nine-digit 999999999.
    EXPECT_EQ(CountCtrl, 15);
    for (const auto& [typed, limit] : {std::pair{"500", 500u}, std::pair{"1234567890", 999999999u}}) {
        TypeOver(*w.SpinEditNum, typed);
        w.CollectCtrlCfg();
        EXPECT_EQ(CountCtrl, 15) << typed;
        EXPECT_EQ(CountLimit, limit) << typed;
    }
    // A zero limit is collected by unchecking the box and disabling the number box.
    TypeOver(*w.SpinEditNum, "0");
    w.CollectCtrlCfg();
    EXPECT_FALSE(w.CheckBoxCtrl->Checked());
    EXPECT_EQ(CountCtrl, 0);
    EXPECT_FALSE(w.SpinEditNum->Enabled());
}

TEST_F(Settings, TheProgramRangeFollowsTheFileSizeBoxOnlyWhenItChanged) {
    TQuorinVyrPrg& w = StartWithChip();
    // The zero byte at 0x5000 lies in 256-byte page 0x50, so the range becomes 0x51 pages ending
    // at 0x50FF.
    FlashBuf[0x5000] = 0x00;
    DataLoaded = 1;
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    w.CollectCtrlCfg();
    EXPECT_EQ(FlashPageCnt, 0x51);
    EXPECT_EQ(FlashEndAdr, 0x50FFu);
    EXPECT_EQ(CountLines("Chip Code Flash End Address  = 0x000050FF."), 1) << "checksums recomputed";
    // Without a change of the box, a second collection logs no new range line.
    w.CollectCtrlCfg();
    EXPECT_EQ(CountLines("Chip Code Flash End Address"), 1) << "no recompute without a change";
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, false));
    w.CollectCtrlCfg();
    EXPECT_EQ(FlashPageCnt, FlashSizeKB * 4);
    EXPECT_EQ(FlashEndAdr, FlashSizeKB * 1024u - 1);
    // After the box is unchecked, the CRC (CCITT, seed 0xFFFF) covers the whole chip of
    // FlashSizeKB * 1024 bytes.
    EXPECT_EQ(FlashCrc16, CalcCrc16Ccitt(FlashBuf, 0xFFFF, FlashSizeKB * 1024u));
}

TEST_F(Settings, ASerialNumberBeyondTheFileRangeWidensItToTheWholeChip) {
    const struct {
        uint32_t addrBelowEnd; // 0: the first address after the range
        bool keepsRange;
    } cases[] = {{0, false}, {1, false}, {3, false}, {4, true}}; // its 4 bytes inside the range, or the chip
    for (const auto& c : cases) {
        TQuorinVyrPrg& w = StartWithChip();
        FlashBuf[0x5000] = 0x00;
        ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
        w.CollectCtrlCfg();
        ASSERT_EQ(FlashPageCnt, 0x51);
        ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
        TypeOver(*w.AddrEdit, QString::fromStdString(StrFmt("0x%08X", 0x5100u - c.addrBelowEnd)));
        w.CollectCtrlCfg();
        EXPECT_EQ(w.ChkBoxChip->Checked(), c.keepsRange);
        EXPECT_EQ(FlashPageCnt, c.keepsRange ? 0x51 : FlashSizeKB * 4);
        // Widening unchecks the file-size box and clears bit 4 of EraseCfgFlags with it.
        EXPECT_EQ(EraseCfgFlags & 0x10, c.keepsRange ? 0x10 : 0);
        EXPECT_EQ(SnEnable, 15);
        EXPECT_EQ(SnAddr, 0x5100u - c.addrBelowEnd);
        // The byte is put back to 0xFF before the next case.
        FlashBuf[0x5000] = 0xFF;
    }
}

TEST_F(Settings, ASerialNumberInTheEepAreaSwitchesDataFlashProgrammingOn) {
    TQuorinVyrPrg& w = StartWithChip(SeriesFM33FR0);
    w.CollectCtrlCfg();
    const int ranges = CountLines("Chip Code Flash End Address");
    // The data-flash erase box is unchecked first, to show that the address in the EEP area checks
    // it again.
    ASSERT_TRUE(ClickChecked(*w.ChkBoxErsDF, false));
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    TypeOver(*w.AddrEdit, "0xA0000010");
    w.CollectCtrlCfg();
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked());
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_EQ(EepPrgEn, 1);
    EXPECT_EQ(PrgCfgFlags & 0x60, 0x60);
    EXPECT_EQ(CountLines("Chip Code Flash End Address"), ranges + 1) << "the range was recomputed";
}

TEST_F(Settings, ASerialNumberInTheEepAreaOfAChipWithoutOneIsRefusedWithABox) {
    TQuorinVyrPrg& w = StartWithChip(SeriesFM33LC0);
    // An image marked loaded and unit 0 marked linked make the button press go as far as the
    // settings check. The refusal then comes from the address alone.
    DataLoaded = 1;
    DevLinked[0] = 1;
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    TypeOver(*w.AddrEdit, "0xA0000010");
    ClickWithMouse(w.AutoSpdBtn);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text,
              "The S/N Address lies in Data Flash, but the chip has no Data Flash!");
    EXPECT_EQ(UnitBusy[0], 0) << "nothing started";
    EXPECT_EQ(PendCmd[0], pcInit);
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked());
    EXPECT_EQ(EepPrgEn, 0);
    EXPECT_EQ(CountLines("Control Setting"), 0);
    // a code-flash address of the same chip is taken
    TypeOver(*w.AddrEdit, "0x00000010");
    w.CollectCtrlCfg();
    EXPECT_EQ(SnAddr, 0x10u);
}

TEST_F(Settings, ASerialNumberNotWhollyInsideTheChipsFlashIsRefusedWithABoxBeforeAnythingChanges) {
    const struct {
        int series;
        uint32_t addr;
        bool taken;
    } cases[] = {
        // FM33LC022N: 128 KiB of code flash, no data flash
        {SeriesFM33LC0, 0x0001FFFC, true},
        {SeriesFM33LC0, 0x0001FFFE, false}, // half a number beyond the flash
        {SeriesFM33LC0, 0x00020000, false},
        {SeriesFM33LC0, 0x1FFFFC00, false}, // the option bytes
        {SeriesFM33LC0, 0x9FFFFFFE, false},
        // FM33FR0510: data flash 0xA0000000..0xA0001FFF
        {SeriesFM33FR0, 0xA0001FFC, true},
        {SeriesFM33FR0, 0xA0001FFE, false},
        {SeriesFM33FR0, 0xA0002000, false},
        {SeriesFM33FR0, 0x9FFFFFFE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StrFmt("0x%08X", c.addr));
        TQuorinVyrPrg& w = StartWithChip(c.series);
        DataLoaded = 1;
        DevLinked[0] = 1;
        ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
        TypeOver(*w.AddrEdit, QString::fromStdString(StrFmt("0x%08X", c.addr)));
        ClickWithMouse(w.AutoSpdBtn);
        if (c.taken) {
            EXPECT_TRUE(dialogs.Messages.empty());
            EXPECT_EQ(SnAddr, c.addr);
            EXPECT_EQ(CountLines("Control Setting"), 1);
            continue;
        }
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, "Address Out of Chip!");
        EXPECT_EQ(UnitBusy[0], 0) << "nothing started";
        EXPECT_EQ(PendCmd[0], pcInit);
        // A refused address leaves SnAddr as it was, and no burn date or settings line is
        // produced.
        EXPECT_NE(SnAddr, c.addr);
        EXPECT_EQ(OpbWriteEn, 0) << "no burn date";
        EXPECT_EQ(CountLines("Control Setting"), 0);
    }
}

TEST_F(Settings, ABadAddressTextStopsTheCollectionBeforeAnythingChanges) {
    TQuorinVyrPrg& w = StartWithChip();
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true)); // the address box is enabled with the number
    TypeOver(*w.AddrEdit, "0xZZ");
    // The 5 V choice is made but not collected. PrgCfgFlags is still 0 afterwards, showing that
    // the address is read before any flag byte is written.
    ASSERT_TRUE(ClickRadio(*w.RadioGpVolt, 1));
    EXPECT_THROW(w.CollectCtrlCfg(), platform::EConvertError);
    EXPECT_EQ(PrgCfgFlags, 0);
    EXPECT_EQ(OpbWriteEn, 0);
    EXPECT_EQ(CountLines("Control Setting"), 0);
}

TEST_F(Settings, ABadStepOrStartTextStopsTheCollectionBeforeTheStamp) {
    // Both boxes are tested in turn through a pointer to member, each emptied on a fresh window.
    for (TEdit* TQuorinVyrPrg::*box : {&TQuorinVyrPrg::GainEdit, &TQuorinVyrPrg::SNEdit1}) {
        TQuorinVyrPrg& w = StartWithChip();
        ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true)); // the boxes are enabled with the number
        TypeOver(*(w.*box), "");
        ShowAndClick(w, w.TabSheet2, *w.ChkBoxAuto, false);
        try {
            w.CollectCtrlCfg();
            ADD_FAILURE() << "no conversion error";
        } catch (const platform::EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
        // AutoStartEn is already 0 when the conversion fails: the auto-start step runs before the
        // texts are read, while the stamp and the log line never happen.
        EXPECT_EQ(AutoStartEn, 0) << "the steps before the texts took effect";
        EXPECT_EQ(OpbWriteEn, 0) << "no burn date";
        EXPECT_EQ(CountLines("Control Setting"), 0);
    }
}

TEST_F(Settings, ACommandWithABadNumberEndsInTheErrorReportInTheWindowsLanguageAndSendsNothing) {
    const struct {
        TMenuItem* TQuorinVyrPrg::*language;
        const char* text;
    } cases[] = {
        {&TQuorinVyrPrg::English1, "'12a' is not a valid integer value"},
        {&TQuorinVyrPrg::Chinese1, "'12a' 不是有效的整数值"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TQuorinVyrPrg& w = StartWithChip();
        // The language is chosen through its menu item. The error text then follows that language,
        // as the Chinese case shows.
        ASSERT_TRUE(ChooseItem(w.*c.language));
        DataLoaded = 1;
        DevLinked[0] = 1;
        ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true)); // the address box is enabled with the number
        TypeOver(*w.AddrEdit, "12a");
        dialogs.Messages.clear();
        ClickWithMouse(w.AutoSpdBtn);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, c.text);
        EXPECT_EQ(dialogs.Messages[0].Type, mtError);
        EXPECT_EQ(UnitBusy[0], 0);
        EXPECT_EQ(PendCmd[0], pcInit);
    }
}

TEST_F(Settings, TheSerialNumberSwitchEnablesItsControlsAndKeepsTheirTexts) {
    TQuorinVyrPrg& w = StartWithChip();
    QWidget* const controls[] = {w.AddrEdit, w.SNEdit1, w.GainEdit, w.SNOrderChk, w.ChkBoxPCSN};
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    for (QWidget* c : controls)
        EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(SnEnable, 15);
    TypeOver(*w.SNEdit1, "0x00000010");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxPCSN, true));
    ASSERT_TRUE(ClickChecked(*w.ChkBoxSNDP, true));
    // 0x00000010 is shown as 16 once the decimal display is checked.
    EXPECT_EQ(w.SNEdit1->Text(), "16");
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, false));
    for (QWidget* c : controls)
        EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(w.ChkBoxPCSN->Checked());
    EXPECT_FALSE(w.ChkBoxSNDP->Checked());
    EXPECT_EQ(w.SNEdit1->Text(), "0x00000010") << "back in hexadecimal";
    // The address box keeps the default 0xFFF0 in its hex form.
    EXPECT_EQ(w.AddrEdit->Text(), "0x0000FFF0");
    EXPECT_EQ(SnEnable, 0);
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    // Invalid address text is still read by a collection after the number is switched off, so it
    // throws.
    TypeOver(*w.AddrEdit, "x");
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, false));
    EXPECT_THROW(w.CollectCtrlCfg(), platform::EConvertError) << "the address is read while disabled";
}

TEST_F(Settings, TheDecimalDisplayShowsTheWholeUnsignedRange) {
    TQuorinVyrPrg& w = StartWithChip();
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true)); // the number box is enabled with the number
    // 4294967295 is 0xFFFFFFFF, the largest unsigned 32-bit value, and it converts both ways.
    TypeOver(*w.SNEdit1, "4294967295");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxSNDP, true));
    EXPECT_EQ(w.SNEdit1->Text(), "4294967295");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxSNDP, false));
    EXPECT_EQ(w.SNEdit1->Text(), "0xFFFFFFFF");
    TypeOver(*w.SNEdit1, "12a");
    // A bad text when toggling the display gives an error box and leaves the text as typed.
    ClickIndicator(*w.ChkBoxSNDP);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "'12a' is not a valid integer value");
    EXPECT_EQ(w.SNEdit1->Text(), "12a");
}

TEST_F(Settings, TheEndOfARunMovesTheCollectedNumberOnOnlyWithOnlineNumbering) {
    TQuorinVyrPrg& w = StartWithChip();
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    TypeOver(*w.SNEdit1, "4294967295");
    w.CollectCtrlCfg();
    // The bit mask names the units in the run: 0b1 is unit 0 alone.
    OpenSnRun(0b1);
    LeaveSnRun(0);
    EXPECT_EQ(SnStart, 4294967295u) << "online numbering is off";
    ASSERT_TRUE(ClickChecked(*w.ChkBoxPCSN, true));
    w.CollectCtrlCfg();
    OpenSnRun(0b1);
    TypeOver(*w.SNEdit1, "0x00000100"); // typed after the collection
    LeaveSnRun(0);
    // The number moves on from the collected 0xFFFFFFFF, wrapping to 0 after a step of 1. The
    // 0x100 typed later is overwritten.
    EXPECT_EQ(SnStart, 0u);
    EXPECT_EQ(w.SNEdit1->Text(), "0x00000000");
    TypeOver(*w.GainEdit, "5");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxSNDP, true));
    w.CollectCtrlCfg();
    OpenSnRun(0b101); // units 0 and 2: the run holds three numbers
    LeaveSnRun(0);
    EXPECT_EQ(w.SNEdit1->Text(), "0") << "unit 2 has not ended";
    LeaveSnRun(2);
    // With step 5, three numbers advance the start from 0 to 15 only once unit 2 has also left.
    EXPECT_EQ(w.SNEdit1->Text(), "15");
}

} // namespace
