// The main window's settings collection: the job settings and control flag bytes taken from the
// controls before a command, and the serial-number and count controls.
#include <stdexcept>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "FrameCodec.h"
#include "IntText.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "ParseFilVyr.h"
#include "StrFmt.h"

namespace {

// Serial numbers from this address on lie in the EEP area.
constexpr uint32_t EepAreaStart = 0xA0000000;
// Option-byte image bytes that the configuration checksums cover.
constexpr uint32_t CfgChkLast = 127;

// Bytes of a serial number.
constexpr uint32_t SnBytes = 4;

// Whether all bytes of a serial number at adr lie from first up to end (excluded).
bool SnWithin(uint32_t adr, uint64_t first, uint64_t end) {
    return adr >= first && uint64_t{adr} + SnBytes <= end;
}

bool SnInCodeFlash(uint32_t adr) {
    return SnWithin(adr, FlashStartAdr, uint64_t{FlashStartAdr} + FlashSizeKB * 1024u);
}

bool SnInDataFlash(uint32_t adr) {
    return EepSize != 0 && SnWithin(adr, EepStartAdr, uint64_t{EepStartAdr} + EepSize);
}

void SetFlag(uint8_t& flags, uint8_t mask, bool on) {
    flags = static_cast<uint8_t>(on ? flags | mask : flags & ~mask);
}

// 32-bit box texts: a hexadecimal text may use all 32 bits.
uint32_t BoxValue32(const TEdit* box) {
    return static_cast<uint32_t>(platform::BoxToInt(box->Text()));
}

// The serial number is read with 64 bits so that every decimal 32-bit value is accepted.
uint32_t SerialNumberOf(const TEdit* box) {
    return static_cast<uint32_t>(platform::BoxToInt64(box->Text()));
}

std::string SerialNumberText(uint32_t sn, bool decimal) {
    return decimal ? StrFmt("%u", sn) : StrFmt("0x%08X", sn);
}

} // namespace

void TQuorinVyrPrg::CollectCtrlCfg() {
    const uint32_t snAddr = BoxValue32(AddrEdit);
    // Refused before anything changes: no data-flash block could carry the number.
    if (CheckBoxSN->Checked() && snAddr >= EepAreaStart && EepSize == 0)
        throw std::runtime_error(
            SelLangStr("The S/N Address lies in Data Flash, but the chip has no Data Flash!",
                       "序列号地址位于Data Flash，但芯片没有Data Flash！"));
    // A number no block of the chip could carry whole would be written in part or not at all.
    if (CheckBoxSN->Checked() && !SnInCodeFlash(snAddr) && !SnInDataFlash(snAddr))
        throw std::runtime_error(ParseStatusText(psOutOfChip));
    if (CheckBoxSN->Checked()) {
        if (SnInDataFlash(snAddr)) {
            ChkBoxErsDF->SetChecked(true);
            ChkBoxPrgDF->SetChecked(true);
        } else if (!SnWithin(snAddr, 0, uint64_t{FlashPageCnt} * 256u)) {
            // A number not wholly inside the program range: the whole chip is programmed.
            RecalcPrgRange = 1;
            ChkBoxChip->SetChecked(false);
        }
    }
    if (RecalcPrgRange == 1) {
        RecalcPrgRange = 0;
        SetPrgRange();
        CalcImgChkSum();
    }

    if (RadioGpVolt->ItemIndex() == 0)
        SetFlag(PrgCfgFlags, 0x03, false);
    else
        SetFlag(PrgCfgFlags, 0x01, true);
    EepPrgEn = ChkBoxPrgDF->Checked() ? 1 : 0;
    SetFlag(PrgCfgFlags, 0x20, EepPrgEn != 0);
    SetFlag(PrgCfgFlags, 0x40, ChkBoxErsDF->Checked());
    if (CfgLoaded == 1) OpbWriteEn = 1;
    SetFlag(SnCfgFlags, 0x20, SNOrderChk->Checked());
    SetFlag(SnCfgFlags, 0x04, true);
    AutoStartEn = ChkBoxAuto->Checked() ? 15 : 0;

    // Times travel in units of 30 ms (chip detection) and 10 ms (supply, reset).
    InStbTime = static_cast<uint8_t>(SpinEditIn->Value() / 30);
    OutStbTime = static_cast<uint8_t>(SpinEditOut->Value() / 30);
    VddOnTime = static_cast<uint8_t>(SpinEditVddTim->Value() / 10);
    PwDnTime = static_cast<uint8_t>(SpinEditPwDnTim->Value() / 10);
    SetFlag(RunCfgFlags, 0x10, !ChkBoxVDD->Checked());
    const int reset = RadioGrpRST->ItemIndex();
    RunCfgFlags = static_cast<uint8_t>((RunCfgFlags & ~0x03) | (reset > 0 ? reset & 0x03 : 0));
    SetFlag(RunCfgFlags, 0x04, CheckBoxRun->Checked());
    SetFlag(EraseCfgFlags, 0x01, ChkBoxBlkEr->Checked());
    const bool mm32f013 = ChipName.rfind("MM32F013", 0) == 0;
    SetFlag(EraseCfgFlags, 0x02, mm32f013);
    SetFlag(ChipCfgFlags, 0x01, mm32f013);
    SetFlag(RunCfgFlags, 0x80, ChkBoxRunSHT->Checked());
    RtmTime = static_cast<uint16_t>(SpinEditRTM->Value() / 10);
    SetFlag(EraseCfgFlags, 0x10, ChkBoxChip->Checked());

    CountCtrl = CheckBoxCtrl->Checked() ? 15 : 0;
    CountLimit = static_cast<uint32_t>(SpinEditNum->Value());
    if (CountLimit == 0) CheckBoxCtrl->SetChecked(false);
    SnLen = 4;
    SnBigEndian = SNOrderChk->Checked() ? 1 : 0;
    SnOnline = ChkBoxPCSN->Checked() ? 1 : 0;
    SnEnable = CheckBoxSN->Checked() ? 15 : 0;
    SnStep = static_cast<uint16_t>(BoxValue32(GainEdit));
    SnStart = SerialNumberOf(SNEdit1);
    SnAddr = snAddr;

    SetBurnDate();
    // Taken after the stamp has set OpbWriteEn, so the first command after a chip choice tells the
    // unit the same as every later one: the option bytes are written.
    SetFlag(PrgCfgFlags, 0x10, OpbWriteEn != 0);
    CfgChk16 = CalcFrmChk16(CfgBuf, 0, CfgChkLast);
    CfgAcc16 = static_cast<uint16_t>(CalcAcc32(CfgBuf, 0, CfgChkLast));
    InfoMemo->AddLine(
        StrFmt("> Control Setting(Hex): %02X,%02X,%02X,%02X; ", ChipSeriesCode, ChipPartIdx, SnCfgFlags,
               PrgCfgFlags) +
        StrFmt("%02X,%02X,%02X,%02X; ", RunCfgFlags, SeriesCfgFlags, EraseCfgFlags, ChipCfgFlags) +
        StrFmt("%04X,%04X,%04X,%04X.", CfgChk16, CfgAcc16, CfgPageSize, EepSize));
    InfoMemo->AddLine("");
}

void TQuorinVyrPrg::CheckBoxSNClick() {
    const bool on = CheckBoxSN->Checked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{AddrEdit, SNEdit1, GainEdit, SNOrderChk, ChkBoxPCSN})
        control->setEnabled(on);
    if (!on) {
        ChkBoxPCSN->SetChecked(false);
        ChkBoxSNDP->SetChecked(false);
    }
    SnEnable = on ? 15 : 0;
}

void TQuorinVyrPrg::ChkBoxSNDPClick() {
    SNEdit1->SetText(SerialNumberText(SerialNumberOf(SNEdit1), ChkBoxSNDP->Checked()));
}

void TQuorinVyrPrg::CheckBoxCtrlClick() {
    SpinEditNum->SetEnabled(CheckBoxCtrl->Checked());
    CountCtrl = CheckBoxCtrl->Checked() ? 15 : 0;
}

void TQuorinVyrPrg::ChkBoxChipClick() {
    RecalcPrgRange = 1;
}

void TQuorinVyrPrg::ChkBoxPrgDFClick() {
    if (ChkBoxPrgDF->Checked()) RecalcPrgRange = 1;
}

void TQuorinVyrPrg::AdvanceSn(uint32_t by) {
    // Works on the collected start value: a number typed since the last collection is overwritten.
    // Whether the run numbered its chips was settled when it started, whatever the boxes show now.
    SnStart += by;
    SNEdit1->SetText(SerialNumberText(SnStart, ChkBoxSNDP->Checked()));
}
