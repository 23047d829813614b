#pragma once
// Labels, one-line edits and the multi-line memo.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Control.h"
#include "WindowLinks.h"

class TLabel : public TControlOf<QLabel> {
  public:
    TLabel(QWidget* parent, int left, int top, const std::string& caption = {});
    std::string Caption() const { return StdStr(text()); }
    // The label keeps its left and top and grows or shrinks to the text.
    void SetCaption(const std::string& caption);
};

// The change handler runs on every change of the text, typed or set by code. The maximum length
// limits typing only: a text set by code is kept whole.
class TEdit : public TControlOf<QLineEdit> {
  public:
    explicit TEdit(QWidget* parent);
    std::string Text() const { return StdStr(text()); }
    void SetText(const std::string& text) { setText(QStr(text)); }
    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }
    int MaxLength() const { return maxLength_; }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool ReadOnly() const { return isReadOnly(); }

    THandlerEvent OnChange;

    // False for typed text that grows beyond the maximum length.
    bool AcceptsTyped(const QString& input) const;

  private:
    int maxLength_ = 0; // 0: no limit
    int shownLength_ = 0;
};

// A read-only log memo. Lines are counted as written: an empty memo has none, and an empty line
// counts as one.
class TMemo : public TControlOf<QPlainTextEdit>, public ILogMemo {
  public:
    explicit TMemo(QWidget* parent);
    void AddLine(const std::string& line) override;
    int LineCount() const override { return lineCount_; }
    std::string Line(int index) const override;
    void Clear() override;

    std::string SelText() const;
    void SelectAll() { selectAll(); }
    // Copies the selected text to the clipboard; nothing happens when nothing is selected.
    void CopyToClipboard();

  private:
    int lineCount_ = 0;
};
