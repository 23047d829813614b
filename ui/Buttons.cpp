/*
 * Builds the two button kinds. Each forwards Qt's clicked signal to its OnClick handler through
 * RunHandler, and a bit button then passes its modal result to the form that holds it.
 */
#include "Buttons.h"

#include "Form.h"

TSpeedButton::TSpeedButton(QWidget* parent, const std::string& caption) : TControlOf(parent) {
    SetCaption(caption);
    // Without focus, clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    QObject::connect(this, &QToolButton::clicked, this, [this] { RunHandler(OnClick); });
}

TBitBtn::TBitBtn(QWidget* parent, const std::string& caption) : TControlOf(parent) {
    SetCaption(caption);
    // Enter goes to the form, not to whichever button has the focus.
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        if (RunHandler(OnClick) && modalResult_ != mrNone)
            if (auto* form = dynamic_cast<TForm*>(window())) form->SetModalResult(modalResult_);
    });
}
