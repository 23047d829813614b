#include "SetOfsAddr.h"

#include <algorithm>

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
    BitBtnCancel = new TBitBtn(Client(), "Cancel");
    BitBtnCancel->SetBounds(94, 88, 90, 28);
    BitBtnCancel->SetModalResult(mrCancel);
    OnShow = [this] { FormShow(); };
    BitBtn1->OnClick = [this] { BitBtn1Click(); };
}

void TFormOfsAddr::FormShow() {
    SetCaption(SelLangStr("Set Binary Offset Address: ", "设置BIN文件偏移地址：         "));
    LabelTil->SetCaption(SelLangStr("Set Binary Offset Address", "设置BIN文件偏移地址"));
    BinLoadOfs = FlashStartAdr;
    EditOfsAddr->SetText(StrFmt("0x%08X", BinLoadOfs));
}

void TFormOfsAddr::BitBtn1Click() {
    // A text that is no number raises the conversion error and the dialog waits for another: the
    // file is never loaded at an offset the operator did not give.
    const auto ofs = static_cast<uint32_t>(platform::BoxToInt(EditOfsAddr->Text()));
    // Not a byte of the file could go into the chip from an offset at or past its flash end.
    if (ofs >= std::min<uint32_t>(FlashSizeKB * 1024u, FlashBufSize)) {
        MessageDlg(SelLangStr("Binary Offset Address out of range!", "BIN文件偏移地址超出范围！"), mtWarning,
                   mbOK);
        EditOfsAddr->setFocus();
        return;
    }
    BinLoadOfs = ofs;
    SetModalResult(mrOk);
}
