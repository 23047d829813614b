#pragma once
// Check boxes, combo boxes, list boxes and radio groups. Item indexes are -1 when nothing is
// selected.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <vector>

#include "Control.h"

// The click handler runs on a user click and whenever code changes the checked state.
class TCheckBox : public TControlOf<QCheckBox> {
  public:
    TCheckBox(QWidget* parent, const std::string& caption = {});
    std::string Caption() const { return StdStr(text()); }
    void SetCaption(const std::string& caption) { setText(QStr(caption)); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

    THandlerEvent OnClick;
};

// The change handler runs on the operator's choices and typing only; code that sets the index,
// the items or the text is silent. With an editable text the shown text need not be an item.
class TComboBox : public TControlOf<QComboBox> {
  public:
    TComboBox(QWidget* parent, bool editable);
    void AddItem(const std::string& item);
    void ClearItems();
    void DeleteItem(int index);
    int ItemCount() const { return count(); }
    std::string Item(int index) const { return StdStr(itemText(index)); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    std::string Text() const { return StdStr(currentText()); }
    void SetText(const std::string& text);

    THandlerEvent OnChange;
};

// A single-select list: the operator can change the selection but not empty it. The click handler
// runs once for every change of the selection the operator makes (keys; a press, drag and release
// of the mouse count as one change, reported on the release) and for a click on the selected item;
// code that sets the index or the items is silent.
class TListBox : public TControlOf<QListWidget> {
  public:
    explicit TListBox(QWidget* parent);
    void AddItem(const std::string& item);
    void ClearItems();
    int ItemCount() const { return count(); }
    std::string Item(int index) const { return StdStr(item(index)->text()); }
    int ItemIndex() const;
    void SetItemIndex(int index);

    THandlerEvent OnClick;
    THandlerEvent OnDblClick;

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void PressedAt(const QPoint& pos);
    void ReportIfChanged();
    void Report();
    int reported_ = -1;      // the selection the handler last saw (or code set)
    bool mouseDown_ = false; // a press whose release has not come yet
    QListWidgetItem* pressed_ = nullptr;
};

// A captioned group of radio buttons, one per item, stacked in the given number of columns.
// Clearing the items clears the index. The click handler runs on the operator's clicks only.
class TRadioGroup : public TControlOf<QGroupBox> {
  public:
    TRadioGroup(QWidget* parent, const std::string& caption = {}, int columns = 1);
    std::string Caption() const { return StdStr(title()); }
    void SetCaption(const std::string& caption) { setTitle(QStr(caption)); }
    void AddItem(const std::string& item);
    void ClearItems();
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    std::string Item(int index) const { return StdStr(buttons_.at(index)->text()); }
    int ItemIndex() const;
    void SetItemIndex(int index);

    THandlerEvent OnClick;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void ArrangeButtons();
    int columns_;
    QButtonGroup group_;
    std::vector<QRadioButton*> buttons_;
};
