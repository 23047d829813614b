// Menu short cuts typed in the window, also those of hidden items.
#include <gtest/gtest.h>

#include <QTest>

#include "Form.h"
#include "Menus.h"
#include "TextControls.h"
#include "UiTestSupport.h"

namespace {

TEST(MenuShortCuts, WorkForVisibleAndForHiddenItems) {
    TForm form(nullptr, 300, 200);
    // The menu is parented to the form.
    TMainMenu* menu = new TMainMenu(&form);
    form.SetMenu(menu);
    TMenuItem* commands = menu->AddMenu("&Command");
    TMenuItem* autoProgram = commands->Add("&Auto Program", "F5");
    TMenuItem* chipId = commands->Add("&Read Chip ID", "Ctrl+I");
    // The item is hidden before any key is pressed.
    chipId->SetVisible(false);
    std::string ran;
    autoProgram->OnClick = [&] { ran += "auto "; };
    chipId->OnClick = [&] { ran += "id "; };
    TEdit edit(form.Client());
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_F5);
    QTest::keyClick(&edit, Qt::Key_I, Qt::ControlModifier);
    chipId->SetVisible(true);
    QTest::keyClick(&edit, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(ran, "auto id id ");
    EXPECT_TRUE(chipId->Visible());
    form.Close();
}

} // namespace
