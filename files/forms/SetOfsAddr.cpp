#include "SetOfsAddr.h"

#include "DefFlags.h"
#include "DefGlobals.h"
#include "IntText.h"
#include "LanguagSX.h"
#include "StrFmt.h"

TFormOfsAddr* FormOfsAddr = nullptr;

TFormOfsAddr::TFormOfsAddr(QWidget* owner) : TForm(owner, 300, 130) {
    LabelTil = new TLabel(Client(), 20, 16);
    EditOfsAddr = new TEdit(Client());
    EditOfsAddr->SetBounds(20, 44, 260, 24);
    BitBtn1 = new TBitBtn(Client(), "OK");
    BitBtn1->SetBounds(190, 88, 90, 28);
    BitBtn1->setDefault(true);
    OnShow = [this] { FormShow(); };
    // The dialog closes as after OK even when the typed text is refused.
    BitBtn1->OnClick = [this] {
        SetModalResult(mrOk);
        BitBtn1Click();
    };
}

void TFormOfsAddr::FormShow() {
    SetCaption(SelLangStr("Set Binary Offset Address: ", "设置BIN文件偏移地址：         "));
    LabelTil->SetCaption(SelLangStr("Set Binary Offset Address", "设置BIN文件偏移地址"));
    BinLoadOfs = FlashStartAdr;
    EditOfsAddr->SetText(StrFmt("0x%08X", BinLoadOfs));
}

void TFormOfsAddr::BitBtn1Click() {
    const auto ofs = static_cast<uint32_t>(platform::StrToInt(EditOfsAddr->Text()));
    if (ofs >= FlashBufSize) {
        MessageDlg(SelLangStr("Binary Offset Address out of range!", "BIN文件偏移地址超出范围！"), mtWarning,
                   mbOK);
        return;
    }
    BinLoadOfs = ofs;
}
