// The main window's hex views of the code-flash and data-flash images and the image checksums.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "Crc16.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FrameCodec.h"
#include "ImageCopy.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "StrFmt.h"

bool IsCustomerPart(const std::string& name) {
    return name == "FM33FR053-KELMA" || name == "FM33LR023B-KELMA" || name == "FM33FH045-KELMA";
}

namespace {

// The byte sums of an image; an empty image sums to 0.
uint16_t FrmChk16Of(const uint8_t* bytes, uint32_t length) {
    return length == 0 ? 0 : CalcFrmChk16(bytes, 0, length - 1);
}
uint32_t Acc32Of(const uint8_t* bytes, uint32_t length) {
    return length == 0 ? 0 : CalcAcc32(bytes, 0, length - 1);
}

// Bytes of the code-flash range in use, never beyond the image buffer.
uint32_t FlashImageLength() {
    const uint32_t length = FlashEndAdr - FlashStartAdr + 1;
    return std::min<uint32_t>(length, sizeof FlashBuf);
}

uint32_t EepImageLength() {
    return std::min<uint32_t>(EepSize, sizeof EepBuf);
}

// The text of one cell of a data row (0 on) of an image shown as rows of 16: the address, the
// bytes, the bytes as text.
std::string HexCell(const TImageCopy& image, uint32_t firstAddress, int col, int row) {
    const size_t first = static_cast<size_t>(row) * 16;
    if (first >= image.Size()) return {}; // a row added behind the image
    const size_t end = std::min(first + 16, image.Size());
    char cell[16];
    if (col == 0) {
        std::snprintf(cell, sizeof cell, "0x%08X", static_cast<uint32_t>(firstAddress + first));
        return cell;
    }
    if (col == 17) {
        std::string text;
        for (size_t i = first; i < end; ++i)
            text += image[i] >= 0x20 && image[i] <= 0x7F ? static_cast<char>(image[i]) : '.';
        return text;
    }
    if (col < 1 || col > 16) return {};
    const size_t index = first + static_cast<size_t>(col) - 1;
    if (index >= end) return {};
    std::snprintf(cell, sizeof cell, "%02X", image[index]);
    return cell;
}

// Cuts the grid back to its header row and shows the bytes as rows of 16: address, bytes, text.
// The grid keeps its own copy of the bytes and makes the texts of the rows it shows. Returns
// whether any byte differs from 0xFF.
bool FillHexGrid(TStringGrid* grid, const uint8_t* bytes, uint32_t length, uint32_t firstAddress) {
    auto image = std::make_shared<const TImageCopy>(bytes, length);
    const int rows = static_cast<int>((length + 15) / 16);
    grid->SetRowCount(1);
    grid->SetComputedRows(
        1, rows, [image, firstAddress](int col, int row) { return HexCell(*image, firstAddress, col, row); });
    grid->Repaint();
    return std::any_of(image->Data(), image->Data() + image->Size(), [](uint8_t b) { return b != 0xFF; });
}

} // namespace

void TQuorinVyrPrg::SetDataFlashBoxes(bool checked) {
    ChkBoxPrgDF->SetChecked(checked);
    ChkBoxErsDF->SetChecked(checked);
}

void TQuorinVyrPrg::ShowAllDataCrc() {
    AddInfoMsg(SelLangStr(StrFmt("Chip All Data CRC16 CheckSum   = 0x%04X", AllDataCrc16),
                          StrFmt("芯片所有数据（含配置或Data）CRC16校验和 = 0x%04X", AllDataCrc16)));
    StatusBar1->SetPanelText(0, SelLangStr(StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16),
                                           StrFmt("芯片总校验和: 0x%04X", AllDataCrc16)));
}

void ComputeImgChkSum() {
    const uint32_t length = FlashImageLength();
    FlashCrc16 = CalcCrc16Ccitt(FlashBuf, 0xFFFF, length);
    AllDataCrc16 = FlashCrc16;
    if (CfgLoaded != 0 || IsCustomerPart(ChipName)) {
        OpbEditable = 0;
        AllDataCrc16 = CalcCrc16Ccitt(CfgBuf, AllDataCrc16, 8);
    } else {
        OpbEditable = 1;
    }
    if (EepLoaded != 0) AllDataCrc16 = CalcCrc16Ccitt(EepBuf, AllDataCrc16, EepImageLength());
    FlashChk16 = FrmChk16Of(FlashBuf, length);
    FlashAcc32 = Acc32Of(FlashBuf, length);
    FlashAcc16 = static_cast<uint16_t>(FlashAcc32);
}

void TQuorinVyrPrg::CalcImgChkSum() {
    ComputeImgChkSum();
    if (EepLoaded != 0) SetDataFlashBoxes(true);

    InfoMemo->AddLine("");
    AddInfoMsg(SelLangStr(StrFmt("Chip NVM Data Start Address = 0x%08X.", CfgStartAdr),
                          StrFmt("目标芯片NVM Data首地址 = 0x%08X.", CfgStartAdr)));
    AddInfoMsg(SelLangStr(StrFmt("Chip Code Flash Start Address = 0x%08X.", FlashStartAdr),
                          StrFmt("目标芯片Code Flash首地址 = 0x%08X.", FlashStartAdr)));
    AddInfoMsg(SelLangStr(StrFmt("Chip Code Flash End Address  = 0x%08X.", FlashEndAdr),
                          StrFmt("目标芯片Code Flash尾地址 = 0x%08X.", FlashEndAdr)));
    InfoMemo->AddLine("");
    AddInfoMsg(SelLangStr(StrFmt("Chip Code Flash CRC16 CheckSum = 0x%04X", FlashCrc16),
                          StrFmt("芯片Code Flash数据CRC16校验和 = 0x%04X", FlashCrc16)));
    AddInfoMsg(SelLangStr(StrFmt("Chip All Data CRC16 CheckSum   = 0x%04X", AllDataCrc16),
                          StrFmt("芯片所有数据（含配置或Data）CRC16校验和 = 0x%04X", AllDataCrc16)));
    AddInfoMsg(SelLangStr(StrFmt("Chip Code Flash ACC32 CheckSum = 0x%08X.", FlashAcc32),
                          StrFmt("目标芯片Code Flash ACC32校验和 = 0x%08X.", FlashAcc32)));
    ShowImgChkSums();
}

void TQuorinVyrPrg::ShowImgChkSums() {
    ChkSumReady = 5;
    StatusBar1->SetPanelText(0, SelLangStr(StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16),
                                           StrFmt("芯片总校验和: 0x%04X", AllDataCrc16)));
    StatusBar1->SetPanelText(1, SelLangStr(StrFmt("Code CheckSum: 0x%04X", FlashCrc16),
                                           StrFmt("代码数据校验和: 0x%04X", FlashCrc16)));
}

void TQuorinVyrPrg::CalcAllDataCrc() {
    AllDataCrc16 = FlashCrc16;
    if (CfgLoaded != 0) AllDataCrc16 = CalcCrc16Ccitt(CfgBuf, AllDataCrc16, 8);
    AllDataCrc16 = CalcCrc16Ccitt(EepBuf, AllDataCrc16, EepImageLength());
    InfoMemo->AddLine("");
    ShowAllDataCrc();
}

void TQuorinVyrPrg::FillFlashView() {
    FillHexGrid(HexViewer, FlashBuf, FlashImageLength(), FlashStartAdr);
}

void TQuorinVyrPrg::FillEepView() {
    const uint32_t length = EepImageLength();
    EepChk16 = FrmChk16Of(EepBuf, length);
    EepAcc16 = static_cast<uint16_t>(Acc32Of(EepBuf, length));
    if (ChkBoxPrgDF->Checked()) CalcAllDataCrc();
    TabSheetEEP->SetTabVisible(true);
    const bool anyProgrammed = FillHexGrid(EEPDataView, EepBuf, length, EepStartAdr);
    SetDataFlashBoxes(EepLoaded != 0 || anyProgrammed);
}

void TQuorinVyrPrg::ShowRdCodeChk() {
    // The image read (the whole chip, the range the read set) is what a later download or program
    // sends: the checksums of the status bar and of the configuration block sum it.
    ComputeImgChkSum();
    InfoMemo->AddLine("");
    AddInfoMsg(SelLangStr(StrFmt("Read Chip Code Flash CRC16 CheckSum = 0x%04X", FlashCrc16),
                          StrFmt("读取芯片不带配置字校验和(CRC16) = 0x%04X", FlashCrc16)));
    AddInfoMsg(SelLangStr(StrFmt("Read Chip Code Flash ACC32 CheckSum = 0x%04X", FlashAcc32),
                          StrFmt("读取芯片不带配置字校验和(ACC32) = 0x%08X", FlashAcc32)));
    ShowImgChkSums();
    FillFlashView();
}

void TQuorinVyrPrg::RefreshImgViews() {
    CalcImgChkSum();
    FillFlashView();
    if (EepSize > 0) FillEepView();
    ViewPageCtrl->SetActivePageIndex(0);
}
