#pragma once
// Shared by the GUI tests: one application object for the process, a recorder that answers every
// message box and file dialog, and an event pump with a real-time guard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "Dialogs.h"

inline void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "zq-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new TApplication(argc, argv);
    (void)app;
}

// The application object exists before the first fixture (whose members may be widgets).
class TQtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { EnsureQtApp(); }
};
inline ::testing::Environment* const QtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

// Runs the event loop until the condition holds or the guard (ms of real time) runs out.
inline bool PumpUntil(const std::function<bool()>& done, int guardMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > guardMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Types the text over what the box shows, key by key, as the operator does.
inline void TypeOver(QWidget& box, const QString& text) {
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, text);
}

// Clicks a check box or radio button with the mouse on its indicator, as the operator does.
inline void ClickIndicator(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool radio = qobject_cast<QRadioButton*>(&button) != nullptr;
    const QRect indicator = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, &button);
    QTest::mouseClick(&button, Qt::LeftButton, {},
                      indicator.isValid() ? indicator.center() : button.rect().center());
}

// Ticks or unticks a check box by a mouse click, when it is not so already. False when the click
// did not leave the box as asked (hidden, disabled, or its handler put it back).
inline bool ClickChecked(QCheckBox& box, bool checked) {
    if (box.isChecked() != checked) ClickIndicator(box);
    return box.isChecked() == checked;
}

// Clicks item index of a radio group (its radio buttons are its direct children, in item order).
// False when the click did not select it.
inline bool ClickRadio(QWidget& group, int index) {
    const auto buttons = group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    if (index < 0 || index >= buttons.size()) return false;
    ClickIndicator(*buttons[index]);
    return buttons[index]->isChecked();
}

// Chooses item index of a combo box with the arrow keys, as the operator does. False when the box
// did not end on it.
inline bool ChooseByKeys(QComboBox& box, int index) {
    if (index < 0 || index >= box.count()) return false;
    for (int guard = box.count(); box.currentIndex() != index && guard > 0; --guard)
        QTest::keyClick(&box, box.currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return box.currentIndex() == index;
}

struct TShownMessage {
    std::string Text;
    TMsgDlgType Type;
};

// Installs itself for its lifetime.
class TDialogRecorder : public IDialogAnswerer {
  public:
    TDialogRecorder() { SetDialogAnswerer(this); }
    ~TDialogRecorder() override { SetDialogAnswerer(nullptr); }

    TModalResult MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons) override {
        Messages.push_back({text, type});
        if (RunNestedLoop) QApplication::processEvents();
        return Answer;
    }
    bool FileDialog(TFileDialog& dialog) override {
        Files.push_back(dialog.Title);
        if (ChosenFile.empty()) return false;
        dialog.FileName = ChosenFile;
        return true;
    }

    std::vector<TShownMessage> Messages;
    std::vector<std::string> Files;
    TModalResult Answer = mrOk;
    std::string ChosenFile;
    // A real box runs a nested event loop before it is answered: the events pending when it opens
    // are handled inside it.
    bool RunNestedLoop = false;
};

// Shows a page by a mouse click on its tab, as the operator does. False when the page did not
// become the shown one (its tab hidden or disabled).
inline bool ClickTab(QTabWidget& pages, QWidget* page) {
    const int index = pages.indexOf(page);
    if (index < 0 || !pages.tabBar()->isTabVisible(index)) return false;
    QTabBar* bar = pages.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return pages.currentWidget() == page;
}

// Opens the control's pop-up menu with a right click, as the operator does (a scrolling control
// gets the click on its viewport). False when the control is not shown.
inline bool OpenContextMenu(QWidget& control) {
    if (!control.isVisible()) return false;
    auto* area = qobject_cast<QAbstractScrollArea*>(&control);
    QWidget& target = area ? *area->viewport() : control;
    const QPoint at = target.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target.mapToGlobal(at));
    QApplication::sendEvent(&target, &event);
    return true;
}

// The items to click from the menu bar, or from an open pop-up menu, down to the item; top is
// where the first one is shown. Empty when the item is in no menu.
inline std::deque<QAction*> MenuPath(QAction& item, QWidget*& top) {
    std::deque<QAction*> path{&item};
    top = nullptr;
    for (;;) {
        QMenu* menu = nullptr;
        for (QObject* holder : path.front()->associatedObjects()) {
            if (auto* bar = qobject_cast<QMenuBar*>(holder)) top = bar;
            if (!menu) menu = qobject_cast<QMenu*>(holder);
        }
        if (top) return path;
        if (!menu) return {};
        if (menu->menuAction()->associatedObjects().isEmpty()) {
            top = menu; // a pop-up menu of its own
            return path;
        }
        path.push_front(menu->menuAction());
    }
}

// Clicks the item shown in a menu bar or a menu. False when it is not shown there.
inline bool ClickShownItem(QWidget* menu, QAction* item) {
    if (!menu || !menu->isVisible()) return false;
    auto* bar = qobject_cast<QMenuBar*>(menu);
    const QRect place = bar ? bar->actionGeometry(item) : static_cast<QMenu*>(menu)->actionGeometry(item);
    if (!place.isValid()) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
    return true;
}

// Chooses a menu item with the mouse: from the menu bar each menu on the way is opened by a click
// on its title; a pop-up menu must be open already. False when the item did not run (hidden,
// disabled, or its menu not open).
inline bool ChooseMenuItem(QAction& item) {
    QWidget* shown = nullptr;
    const std::deque<QAction*> path = MenuPath(item, shown);
    bool ran = false;
    const auto ranConnection = QObject::connect(&item, &QAction::triggered, [&ran] { ran = true; });
    for (QAction* step : path) {
        if (!ClickShownItem(shown, step)) break;
        shown = step->menu();
    }
    QObject::disconnect(ranConnection);
    return ran;
}

// The centre of a list row, scrolled into view first.
inline QPoint RowCentre(QListWidget& list, int row) {
    list.scrollToItem(list.item(row));
    return list.visualItemRect(list.item(row)).center();
}

// Clicks a row of a list with the left mouse button. False when the row did not end selected.
inline bool ClickListRow(QListWidget& list, int row) {
    if (row < 0 || row >= list.count()) return false;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, row));
    return list.item(row)->isSelected();
}

// Double-clicks a row of a list with the left mouse button.
inline void DoubleClickListRow(QListWidget& list, int row) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}
