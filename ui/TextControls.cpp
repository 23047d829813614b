#include "TextControls.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QValidator>

#include "Clipboard.h"

TLabel::TLabel(QWidget* parent, int left, int top, const std::string& caption) : TControlOf(parent) {
    move(left, top);
    SetCaption(caption);
}

void TLabel::SetCaption(const std::string& caption) {
    setText(QStr(caption));
    adjustSize();
}

namespace {

// Refuses typed text that grows beyond the limit; shortening an over-long text stays possible.
class TMaxLengthValidator : public QValidator {
  public:
    explicit TMaxLengthValidator(TEdit* edit) : QValidator(edit), edit_(edit) {}
    State validate(QString& input, int&) const override {
        return edit_->AcceptsTyped(input) ? Acceptable : Invalid;
    }

  private:
    TEdit* edit_;
};

} // namespace

TEdit::TEdit(QWidget* parent) : TControlOf(parent) {
    setValidator(new TMaxLengthValidator(this));
    QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        shownLength_ = static_cast<int>(text.size());
        RunHandler(OnChange);
    });
}

bool TEdit::AcceptsTyped(const QString& input) const {
    // Qt validates after it has put the typed text in place, so compare with the text shown before.
    return maxLength_ <= 0 || input.size() <= maxLength_ || input.size() <= shownLength_;
}

TMemo::TMemo(QWidget* parent) : TControlOf(parent) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::AddLine(const std::string& line) {
    // appendPlainText would fill an empty first line instead of starting a second one.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (lineCount_ > 0) cursor.insertBlock();
    cursor.insertText(QStr(line));
    ++lineCount_;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

std::string TMemo::Line(int index) const {
    if (index < 0 || index >= lineCount_) return std::string();
    return StdStr(document()->findBlockByNumber(index).text());
}

void TMemo::Clear() {
    clear();
    lineCount_ = 0;
}

std::string TMemo::SelText() const {
    // Qt marks line breaks inside a selection with U+2029.
    return StdStr(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

void TMemo::CopyToClipboard() {
    const std::string text = SelText();
    if (!text.empty()) SetClipboardText(text);
}
