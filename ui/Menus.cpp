/*
 * Builds menu items over Qt actions. A sub-menu item uses its QMenu's own action, and a command
 * item owns a new action. Both send triggers through Bind to OnClick under RunHandler. Items are
 * QObject children of their owner, and a sub-menu's QMenu is held by its item's unique_ptr.
 */
#include "Menus.h"

// menu_ must be declared before action_, because action_ is read from the moved-in menu.
TMenuItem::TMenuItem(QObject* owner, std::unique_ptr<QMenu> subMenu)
    : QObject(owner), menu_(std::move(subMenu)), action_(menu_->menuAction()) {
    Bind();
}

TMenuItem::TMenuItem(QObject* owner, const std::string& caption, const std::string& shortCut)
    : QObject(owner), action_(new QAction(QStr(caption), this)) {
    if (!shortCut.empty()) action_->setShortcut(QKeySequence(QStr(shortCut)));
    Bind();
}

void TMenuItem::Bind() {
    QObject::connect(action_, &QAction::triggered, this, [this] {
        // A checkable action toggles itself when triggered; resetting it to checked_ keeps the
        // mark as code set it.
        if (action_->isCheckable()) action_->setChecked(checked_);
        RunHandler(OnClick);
    });
}

TMenuItem* TMenuItem::Add(const std::string& caption, const std::string& shortCut) {
    auto* item = new TMenuItem(this, caption, shortCut);
    menu_->addAction(item->Action());
    return item;
}

TMenuItem* TMenuItem::AddMenu(const std::string& caption) {
    auto* item = new TMenuItem(this, std::make_unique<QMenu>(QStr(caption)));
    menu_->addMenu(item->menu_.get());
    return item;
}

void TMenuItem::AddSeparator() {
    menu_->addSeparator();
}

void TMenuItem::SetVisible(bool visible) {
    action_->setVisible(visible);
    if (action_->shortcut().isEmpty()) return;
    // Qt drops the short cut of an invisible action; a window-wide short cut stands in for it.
    if (!hiddenShortCut_) {
        QObject* owner = parent();
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        if (!owner) return;
        hiddenShortCut_ = new QShortcut(action_->shortcut(), static_cast<QWidget*>(owner));
        hiddenShortCut_->setContext(Qt::WindowShortcut);
        QObject::connect(hiddenShortCut_, &QShortcut::activated, this, [this] { RunHandler(OnClick); });
    }
    // It is active only while the item is hidden, so a visible item's short cut fires once,
    // through its action alone.
    hiddenShortCut_->setEnabled(!visible);
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    action_->setCheckable(true);
    action_->setChecked(checked);
}

TMenuItem* TMainMenu::AddMenu(const std::string& caption) {
    auto* item = new TMenuItem(this, std::make_unique<QMenu>(QStr(caption)));
    addMenu(item->SubMenu());
    return item;
}

TMenuItem* TPopupMenu::Add(const std::string& caption, const std::string& shortCut) {
    auto* item = new TMenuItem(this, caption, shortCut);
    addAction(item->Action());
    return item;
}
