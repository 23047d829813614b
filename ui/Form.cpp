#include "Form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "Buttons.h"
#include "Menus.h"

TForm::TForm(QWidget* parent, int clientWidth, int clientHeight)
    : QDialog(parent), client_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    client_->setFixedSize(clientWidth, clientHeight);
    layout->addWidget(client_);
}

void TForm::SetMenu(TMainMenu* menu) {
    layout()->setMenuBar(menu);
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    exec();
    return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    if (result != mrNone && isVisible()) done(result);
}

void TForm::SetKeyPreview(bool on) {
    if (on == keyPreview_) return;
    keyPreview_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The window system's show of a restored window is no new showing of the form.
    if (e->spontaneous()) return;
    // Qt hands the form's geometry to the native window only after this event; a handler that
    // opens a modal box would run the box's nested loop while the native window still has the
    // platform's default size, and that size would then replace the form's.
    if (QWindow* native = windowHandle()) native->setGeometry(geometry());
    RunHandler(OnShow);
}

void TForm::closeEvent(QCloseEvent* e) {
    RunHandler(OnClose);
    QDialog::closeEvent(e);
}

void TForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(e);
        return;
    }
    // Escape presses the form's cancel button, if it has one; a modal form without one closes as
    // by its close box. A form shown without ShowModal (the main window) stays open.
    for (TBitBtn* button : findChildren<TBitBtn*>())
        if (button->ModalResult() == mrCancel && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    if (isModal()) close();
}

bool TForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !OnKeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key event travels up the parents when a control ignores it; preview it once, at its target.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != target || widget->window() != this) return false;
    const QString text = static_cast<QKeyEvent*>(e)->text();
    if (text.size() == 1 && text[0].unicode() < 0x80) {
        const char key = static_cast<char>(text[0].unicode());
        RunHandler([&] { OnKeyPress(key); });
    }
    return false;
}
