/*
 * A dialog that writes constant bytes into the code or EEP image. Each showing resets both choice
 * groups to their first item and the address to the code flash start; choosing EEP swaps in that
 * area's start. The data text is upper-cased as it is typed. OK requires data, then ApplySnConst
 * parses the address and turns the text into bytes: its characters, or one byte per hex token. It
 * checks that every byte fits the area, copies them in and calls OnImageChanged.
 */
#include "ConfigSN.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "DefGlobals.h"
#include "IntText.h"
#include "LanguagSX.h"
#include "StrFmt.h"

TConfigSNForm* ConfigSNForm = nullptr;
// Stays null until it is set; ApplySnConst then skips the call.
void (*OnImageChanged)() = nullptr;

namespace {

uint8_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

// Hex mode gives one byte per token: "12 AB 3" yields 12, AB, 03, and text of only spaces yields
// no bytes.
std::vector<uint8_t> DataBytes(const std::string& text, bool hex) {
    if (!hex) return {text.begin(), text.end()};
    std::vector<uint8_t> bytes;
    for (auto t = NextHexByte(text, 0); t; t = NextHexByte(text, t->Next))
        bytes.push_back(t->Value);
    return bytes;
}

void SetItems(TRadioGroup& group, std::initializer_list<std::pair<const char*, const char*>> items) {
    group.ClearItems();
    for (const auto& [english, chinese] : items)
        group.AddItem(SelLangStr(english, chinese));
    // Every showing starts again at code flash and ASCII, in step with the code flash address that
    // FormShow puts in.
    group.SetItemIndex(0);
}

} // namespace

std::optional<THexToken> NextHexByte(const std::string& text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos >= text.size()) return std::nullopt;
    uint8_t value = 0;
    for (; pos < text.size() && text[pos] != ' '; ++pos)
        value = static_cast<uint8_t>(value << 4) + HexDigit(text[pos]);
    return THexToken{pos, value};
}

TConfigSNForm::TConfigSNForm(QWidget* owner) : TForm(owner, 430, 250) {
    SetCaption("Config S/N Constant");
    Label6 = new TLabel(Client(), 16, 18);
    AddrEditSN = new TEdit(Client());
    AddrEditSN->SetBounds(200, 14, 120, 24);
    // Ten characters hold "0x" and eight hexadecimal digits.
    AddrEditSN->SetMaxLength(10);
    RadioGrpSN = new TRadioGroup(Client(), {}, 2);
    RadioGrpSN->SetBounds(16, 48, 398, 48);
    RadioGroupFM = new TRadioGroup(Client(), {}, 2);
    RadioGroupFM->SetBounds(16, 104, 398, 48);
    Label2 = new TLabel(Client(), 16, 160);
    EditDataSN = new TEdit(Client());
    EditDataSN->SetBounds(16, 180, 398, 24);
    EditDataSN->SetMaxLength(255);
    BitBtnCancel = new TBitBtn(Client(), "Cancel");
    BitBtnCancel->SetBounds(224, 214, 90, 28);
    BitBtnCancel->SetModalResult(mrCancel);
    BitBtnOK = new TBitBtn(Client(), "OK");
    BitBtnOK->SetBounds(324, 214, 90, 28);
    BitBtnOK->setDefault(true);

    OnShow = [this] { FormShow(); };
    RadioGrpSN->OnClick = [this] { RadioGrpSNClick(); };
    EditDataSN->OnChange = [this] { UpperCaseData(); };
    BitBtnOK->OnClick = [this] { BitBtnOKClick(); };
}

void TConfigSNForm::FormShow() {
    Label6->SetCaption(SelLangStr("Data Starting Address:", "数据存储首地址：   "));
    RadioGrpSN->SetCaption(SelLangStr(" SN Address Scope ", " SN地址区域 "));
    SetItems(*RadioGrpSN, {{"Code Flash Area", "主数据地址区"}, {"EEP Flash Area", "EEP数据地址区"}});
    RadioGroupFM->SetCaption(SelLangStr("Data Format", "数据格式"));
    SetItems(*RadioGroupFM, {{"ASCII Code(String)", "字符串数据"}, {"HEX Data", "16进制数据"}});
    Label2->SetCaption(
        SelLangStr("Data Content(Hex data Separated by spaces):  ", "数据内容(16进制格式以空格分隔）：   "));
    AddrEditSN->SetText(StrFmt("0x%08X", FlashStartAdr));
}

void TConfigSNForm::RadioGrpSNClick() {
    // Switching the area replaces any typed address with that area's start.
    AddrEditSN->SetText(StrFmt("0x%08X", RadioGrpSN->ItemIndex() == 1 ? EepStartAdr : FlashStartAdr));
}

void TConfigSNForm::UpperCaseData() {
    const QString text = EditDataSN->text();
    const QString upper = text.toUpper();
    // Unchanged text is left alone. The cursor is put back because setText moves it to the end.
    // ASCII data is upper-cased as well, so the letters stored are upper case.
    if (upper == text) return;
    const int cursor = EditDataSN->cursorPosition();
    EditDataSN->setText(upper);
    EditDataSN->setCursorPosition(cursor);
}

void TConfigSNForm::BitBtnOKClick() {
    if (EditDataSN->Text().empty()) {
        MessageDlg(SelLangStr("Please input valid Serial No. Data!", "请输入有效的序列号数据!"), mtWarning,
                   mbOK);
        EditDataSN->setFocus();
        return;
    }
    bool applied = false;
    try {
        applied = ApplySnConst();
    } catch (const platform::EConvertError&) {
        // A start address that is no number closes the dialog as after OK, nothing written.
        SetModalResult(mrOk);
        throw;
    }
    // When the data does not fit, the message has already been shown and the dialog stays open for
    // a correction.
    if (applied) SetModalResult(mrOk);
}

bool TConfigSNForm::ApplySnConst() {
    const auto adr = static_cast<uint32_t>(platform::BoxToInt(AddrEditSN->Text()));
    const bool eep = RadioGrpSN->ItemIndex() == 1;
    const std::vector<uint8_t> bytes = DataBytes(EditDataSN->Text(), RadioGroupFM->ItemIndex() == 1);
    uint8_t* const image = eep ? EepBuf : FlashBuf;
    // The chip's area, never more than its image holds; a chip without data flash has no EEP area.
    const uint64_t areaSize =
        eep ? std::min<uint32_t>(EepSize, EepBufSize) : std::min<uint32_t>(FlashSizeKB * 1024u, FlashBufSize);
    const uint32_t start = eep ? EepStartAdr : FlashStartAdr;
    // adr < start is tested first so the subtraction cannot wrap, and the sum is 64-bit. Take
    // start 0x08000000 and an area of 0x10000: 20 bytes at 0x0800FFF0 end at offset 0x10004 and
    // are refused.
    if (adr < start || uint64_t{adr - start} + bytes.size() > areaSize) {
        MessageDlg(SelLangStr("Data Starting Address out of range!", "数据存储首地址超出范围！"), mtWarning,
                   mbOK);
        return false;
    }
    // Zero bytes (hex data of spaces only) pass the check and write nothing, yet still count as
    // applied.
    std::copy(bytes.begin(), bytes.end(), image + (adr - start));
    if (OnImageChanged) OnImageChanged();
    return true;
}
