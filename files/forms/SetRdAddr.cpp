/*
 * Builds the read-address dialog, refills its two fields from RdStartAdr and RdLength on each
 * showing, and writes both back, aligned and clamped, when OK is pressed.
 */
#include "SetRdAddr.h"

#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "DefFlags.h"
#include "IntText.h"
#include "LanguagSX.h"
#include "StrFmt.h"

namespace {
constexpr int MinRdLength = 16, MaxRdLength = 4096;
}

// Out-of-range lengths go to the nearer limit: 5000 gives 4096 and 3 gives 16. The 64-bit
// parameter keeps large or negative values from wrapping before the clamp.
uint16_t ClampRdLength(int64_t length) {
    return static_cast<uint16_t>(std::clamp<int64_t>(length, MinRdLength, MaxRdLength));
}

TSetAddressForm::TSetAddressForm(QWidget* owner) : TForm(owner, 360, 140) {
    SetCaption("Specify Read Address");
    LabelAdr = new TLabel(Client(), 16, 20);
    EditAddr = new TEdit(Client());
    EditAddr->SetBounds(220, 16, 120, 24);
    LabelLen = new TLabel(Client(), 16, 58);
    SpinEditRD = new TSpinEdit(Client(), MinRdLength, MaxRdLength, 16, MinRdLength);
    SpinEditRD->SetBounds(220, 54, 120, 24);
    // At most 4 characters typed; the spin box owns its inner edit.
    if (auto* edit = SpinEditRD->findChild<QLineEdit*>()) edit->setMaxLength(4);
    BitBtnOK = new TBitBtn(Client(), "OK");
    BitBtnOK->SetBounds(250, 100, 90, 28);
    BitBtnOK->setDefault(true);
    OnShow = [this] { FormShow(); };
    // The dialog closes as after OK even when the typed address is refused.
    BitBtnOK->OnClick = [this] {
        SetModalResult(mrOk);
        BitBtnOKClick();
    };
}

void TSetAddressForm::FormShow() {
    LabelAdr->SetCaption(SelLangStr("Set the Start Read Address: ", "设置需要读取的首地址：  "));
    LabelLen->SetCaption(SelLangStr("Set the Length to be read: ", "设置需要读取的数据长度：  "));
    EditAddr->SetText(StrFmt("0x%08X", RdStartAdr));
    SpinEditRD->SetValue(ClampRdLength(RdLength));
}

void TSetAddressForm::BitBtnOKClick() {
    // Converted before anything is stored, so a conversion error leaves RdStartAdr and RdLength as
    // they were.
    const auto adr = static_cast<uint32_t>(platform::BoxToInt(EditAddr->Text()));
    // Commits text still being typed in the spin box, so that Value reflects it.
    SpinEditRD->interpretText();
    // Aligned down to 16 bytes: 0x12345 becomes 0x12340.
    RdStartAdr = adr & ~0xFu;
    RdLength = ClampRdLength(SpinEditRD->Value());
}

void ShowReadAddressDialog(QWidget* owner) {
    // The unique_ptr frees the dialog when the function returns, also when ShowModal throws.
    const auto dialog = std::make_unique<TSetAddressForm>(owner);
    dialog->ShowModal();
}
