/*
 * Implements the choice controls on top of Qt widgets, wiring one or two Qt signals of each to its
 * handlers through RunHandler. The combo box and list box setters run under a QSignalBlocker, so
 * changes made by code stay silent. The list box notes a mouse press in mouseDown_ and pressed_,
 * waits for the release to report, and keeps in reported_ what the handler last saw, so each
 * change is reported once. The radio group owns its buttons, numbers them in order of addition in
 * a QButtonGroup, and lays them out itself on each addition and resize.
 */
#include "ChoiceControls.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>

TCheckBox::TCheckBox(QWidget* parent, const std::string& caption) : TControlOf(parent) {
    SetCaption(caption);
    QObject::connect(this, &QCheckBox::toggled, this, [this] { RunHandler(OnClick); });
}

TComboBox::TComboBox(QWidget* parent, bool editable) : TControlOf(parent) {
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    // activated fires only on the operator's choices, not on setCurrentIndex, so index changes
    // made by code stay silent even without the blocker.
    QObject::connect(this, &QComboBox::activated, this, [this] { RunHandler(OnChange); });
    if (editable)
        QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { RunHandler(OnChange); });
}

void TComboBox::AddItem(const std::string& item) {
    const QSignalBlocker block(this);
    const int index = currentIndex();
    const QString text = currentText();
    addItem(QStr(item));
    // Qt selects the first item added to an empty box; the index and the text stay as they were.
    if (currentIndex() != index) {
        // Worked case: an empty box has index -1 and becomes 0 after addItem; setting -1 back, and
        // the saved text when editable, undoes that.
        setCurrentIndex(index);
        if (isEditable()) setEditText(text);
    }
}

void TComboBox::ClearItems() {
    const QSignalBlocker block(this);
    const QString text = currentText();
    // The saved text is restored after clear() so an editable box keeps showing what it showed
    // before.
    clear();
    if (isEditable()) setEditText(text);
}

void TComboBox::DeleteItem(int index) {
    // An index out of range is ignored and leaves the box untouched.
    if (index < 0 || index >= count()) return;
    const QSignalBlocker block(this);
    const QString text = currentText();
    removeItem(index);
    if (isEditable()) setEditText(text);
}

void TComboBox::SetItemIndex(int index) {
    const QSignalBlocker block(this);
    // Any index out of range, such as 5 in a three-item box, becomes -1 and leaves nothing
    // selected.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::SetText(const std::string& text) {
    const QSignalBlocker block(this);
    // A non-editable box selects the item with that exact text; findText gives -1 when none
    // matches, which clears the selection.
    if (isEditable()) {
        setEditText(QStr(text));
        // Moving the cursor to the start keeps the beginning of a long text in view.
        lineEdit()->home(false);
    } else
        setCurrentIndex(findText(QStr(text)));
}

TListBox::TListBox(QWidget* parent) : TControlOf(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Keys move the selection at once; the mouse moves it from the press on and reports it on the
    // release.
    QObject::connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // While the button is down, a drag may move the selection many times; those moves are
        // skipped and the release reports once.
        if (!mouseDown_) ReportIfChanged();
    });
    QObject::connect(this, &QListWidget::itemDoubleClicked, this, [this] { RunHandler(OnDblClick); });
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    // The press is noted before the base handler runs, so mouseDown_ is already set when that
    // handler changes the selection and emits the signal.
    PressedAt(e->pos());
    QListWidget::mousePressEvent(e);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click counts as a fresh press, so its release is handled like that of a single
    // click.
    PressedAt(e->pos());
    QListWidget::mouseDoubleClickEvent(e);
}

void TListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    // A release without a noted press, for instance one whose press went to another widget,
    // reports nothing.
    if (!mouseDown_) return;
    mouseDown_ = false;
    // A press and release on the same item always reports, even when the selection did not change,
    // so clicking the selected item runs OnClick. A drag that ends elsewhere reports only if the
    // selection now differs from reported_.
    const bool clickOnItem = pressed_ && itemAt(e->pos()) == pressed_;
    pressed_ = nullptr;
    if (clickOnItem)
        Report();
    else
        ReportIfChanged();
}

void TListBox::PressedAt(const QPoint& pos) {
    mouseDown_ = true;
    pressed_ = itemAt(pos);
}

void TListBox::ReportIfChanged() {
    if (ItemIndex() != reported_) Report();
}

void TListBox::Report() {
    reported_ = ItemIndex();
    RunHandler(OnClick);
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent*) const {
    // Never a plain deselect: a click beside the items or a Ctrl+click keeps the selection.
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

void TListBox::AddItem(const std::string& item) {
    const QSignalBlocker block(this);
    addItem(QStr(item));
    // Keeping reported_ in step with the selection means an addition is never reported later as an
    // operator change.
    reported_ = ItemIndex();
}

void TListBox::ClearItems() {
    const QSignalBlocker block(this);
    clear();
    // Once clear() has deleted the items, pressed_ would point to a freed item, so it is dropped;
    // -1 matches the now empty list.
    pressed_ = nullptr;
    reported_ = -1;
}

int TListBox::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    // Under single selection at most one item is selected; with none the result is -1.
    return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SetItemIndex(int index) {
    const QSignalBlocker block(this);
    if (index >= 0 && index < count()) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        clearSelection();
        setCurrentRow(-1);
    }
    // The next operator change is compared with the index code just set, not with an older one.
    reported_ = ItemIndex();
}

TRadioGroup::TRadioGroup(QWidget* parent, const std::string& caption, int columns)
    : TControlOf(parent), columns_(columns > 0 ? columns : 1) {
    SetCaption(caption);
    // buttonClicked is emitted only for clicks, so SetItemIndex and AddItem need no blocker to
    // stay silent.
    QObject::connect(&group_, &QButtonGroup::buttonClicked, this, [this] { RunHandler(OnClick); });
}

void TRadioGroup::AddItem(const std::string& item) {
    auto* button = new QRadioButton(QStr(item), this);
    // Each button's id equals its position in buttons_, so checkedId() is the item index, and -1
    // when no button is checked.
    group_.addButton(button, static_cast<int>(buttons_.size()));
    buttons_.push_back(button);
    // A child added after its parent has been shown stays hidden until it is shown explicitly.
    button->show();
    ArrangeButtons();
}

void TRadioGroup::ClearItems() {
    for (QRadioButton* button : buttons_) {
        group_.removeButton(button);
        delete button;
    }
    buttons_.clear();
}

int TRadioGroup::ItemIndex() const {
    return group_.checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < ItemCount()) {
        buttons_[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button.
    group_.setExclusive(false);
    for (QRadioButton* button : buttons_)
        button->setChecked(false);
    group_.setExclusive(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
    // With no buttons, rows would be zero and the division below would fail.
    if (buttons_.empty()) return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect area = style()
                           ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this)
                           .adjusted(6, 0, -2, 0);
    const int n = static_cast<int>(buttons_.size());
    // Worked case: 5 items in 2 columns give rows = 3. Items 0–2 fill the first column top to
    // bottom and items 3–4 the second, each cell being half the area wide and a third of it high.
    const int rows = (n + columns_ - 1) / columns_;
    const int columnWidth = area.width() / columns_;
    const int rowHeight = area.height() / rows;
    for (int i = 0; i < n; ++i)
        buttons_[i]->setGeometry(area.left() + (i / rows) * columnWidth, area.top() + (i % rows) * rowHeight,
                                 columnWidth, rowHeight);
}
