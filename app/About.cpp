/*
 * Builds the about box: a 392 by 244 form whose client area holds a drawn chip picture, a blank
 * title label, a version label and an OK button that ends the box with mrOk.
 */
#include "About.h"

#include <QPainter>
#include <QPixmap>

TAboutForm* AboutForm = nullptr;

namespace {

// A chip with pins, drawn rather than loaded so the program needs no picture file.
QPixmap ChipPicture() {
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    for (int i = 0; i < 5; ++i) {
        // Five pins per side, 13 px apart (at 22, 35, 48, 61 and 74), each running from the edge 2
        // px into the 64 px body that is drawn over them at 16..80.
        const int at = 22 + i * 13;
        p.drawLine(at, 4, at, 18);
        p.drawLine(at, 78, at, 92);
        p.drawLine(4, at, 18, at);
        p.drawLine(78, at, 92, at);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 40));
    p.drawRoundedRect(16, 16, 64, 64, 6, 6);
    p.setBrush(QColor(0, 90, 200));
    p.drawEllipse(24, 24, 10, 10);
    return pixmap;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : TForm(owner, 392, 244) {
    SetCaption("About");
    Image1 = new QLabel(Client());
    Image1->setGeometry(24, 24, 96, 96);
    Image1->setPixmap(ChipPicture());
    // Label1 gets no text here.
    Label1 = new TLabel(Client(), 140, 44);
    Label2 = new TLabel(Client(), 140, 84, "Version V4.3");
    BitBtn1 = new TBitBtn(Client(), "OK");
    BitBtn1->SetBounds(156, 196, 80, 28);
    BitBtn1->SetModalResult(mrOk);
    BitBtn1->setDefault(true);
}
