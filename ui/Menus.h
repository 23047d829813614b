#pragma once
// Main and pop-up menus. An item shows its check mark as code sets it: choosing the item does not
// toggle it. Short cuts are written as "Ctrl+X", "F5".
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <memory>
#include <string>

#include "Handler.h"

class TMenuItem : public QObject {
  public:
    // An item that opens a sub-menu of its own.
    TMenuItem(QObject* owner, std::unique_ptr<QMenu> subMenu);
    // A command item.
    TMenuItem(QObject* owner, const std::string& caption, const std::string& shortCut);

    // Sub-menu items: a command item or a further sub-menu appended to this item's menu.
    TMenuItem* Add(const std::string& caption, const std::string& shortCut = {});
    TMenuItem* AddMenu(const std::string& caption);
    void AddSeparator();

    std::string Caption() const { return StdStr(action_->text()); }
    void SetCaption(const std::string& caption) { action_->setText(QStr(caption)); }
    std::string ShortCut() const { return StdStr(action_->shortcut().toString()); }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Visible() const { return action_->isVisible(); }
    // A hidden item's short cut keeps working.
    void SetVisible(bool visible);
    bool Enabled() const { return action_->isEnabled(); }
    void SetEnabled(bool enabled) { action_->setEnabled(enabled); }
    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return menu_.get(); }
    // Chooses the item as the operator would.
    void Click() { action_->trigger(); }

    THandlerEvent OnClick;

  private:
    void Bind();
    std::unique_ptr<QMenu> menu_;
    QAction* action_;
    QShortcut* hiddenShortCut_ = nullptr;
    bool checked_ = false;
};

class TMainMenu : public QMenuBar {
  public:
    explicit TMainMenu(QWidget* parent) : QMenuBar(parent) {}
    TMenuItem* AddMenu(const std::string& caption);
};

class TPopupMenu : public QMenu {
  public:
    explicit TPopupMenu(QWidget* parent) : QMenu(parent) {}
    TMenuItem* Add(const std::string& caption, const std::string& shortCut = {});
};
