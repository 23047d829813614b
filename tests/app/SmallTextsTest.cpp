// The window's small texts read whole, in both languages: the file dialogs' filter lists and the
// status bar's file panel.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChipChoice.h"
#include "MainWindowFixture.h"

namespace {

class SmallTexts : public MainWindow {
  protected:
    // Runs the real Qt dialog of `dialog`; `inside` gets it while it is open, then it is cancelled
    // unless `inside` accepted it. Tells whether Execute returned true.
    bool RunRealDialog(TFileDialog& dialog, const std::function<void(QFileDialog&)>& inside) {
        // reached stays false when no QFileDialog is the active modal widget, and the EXPECT below
        // then fails.
        bool reached = false;
        // The zero-delay timer is queued before Execute, so it runs inside the dialog's modal
        // event loop.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown) return;
            reached = true;
            inside(*shown);
            // Rejecting a dialog still open lets Execute return even when inside did not accept.
            if (shown->isVisible()) shown->reject();
        });
        // The recorder is detached so Execute shows the real dialog, and it is attached again
        // afterwards for the rest of the test.
        SetDialogAnswerer(nullptr);
        const bool chosen = dialog.Execute();
        SetDialogAnswerer(&dialogs);
        EXPECT_TRUE(reached) << "the real dialog opened";
        return chosen;
    }
    static std::vector<std::string> ShownFilters(QFileDialog& shown) {
        // The list is read from the child named fileTypeCombo. When there is none the list is
        // empty and the comparison fails.
        auto* combo = shown.findChild<QComboBox*>("fileTypeCombo");
        std::vector<std::string> items;
        if (!combo) return items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    static QLabel* FilePanel(TQuorinVyrPrg& w) {
        const auto panels = w.StatusBar1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // The file panel is taken as the third of exactly three direct label children; any other
        // count yields nullptr.
        return panels.size() == 3 ? panels[2] : nullptr;
    }
};

TEST_F(SmallTexts, EveryFileDialogShowsEachFiltersTextOnceInBothLanguages) {
    // The same filter texts are expected under both system languages.
    for (const uint16_t langId : {platform::LANGID_ZH_CN, platform::LANGID_EN_US}) {
        SCOPED_TRACE(langId);
        TQuorinVyrPrg& w = Start({}, langId);
        const struct {
            TFileDialog* dialog;
            std::vector<std::string> texts;
            std::string selected;
        } cases[] = {
            {&w.OpenDialog1,
             {"All Files (*.*)", "All Binary Files (*.Bin)", "All Intel Hex Files (*.Hex)",
              "All Motorola Hex Files(*.S19)", "All Hex/Binary Files (*.Hex,*.S1*,*.Bin)"},
             "All Hex/Binary Files (*.Hex,*.S1*,*.Bin)"},
            {&w.SaveDialog1,
             {"All Binary Files(*.BIN)", "Intel Hex Files(*.HEX)", "Motorola S-record Files(*.mot)"},
             "All Binary Files(*.BIN)"},
            {&w.OpenDialogPrj, {"Quorinxx Project Files(*.pzq)"}, "Quorinxx Project Files(*.pzq)"},
            {&w.SaveDialogPrj, {"Quorinxx Project File(*.pzq)"}, "Quorinxx Project File(*.pzq)"},
            {&w.SaveDialogHEX, {"Intel Hex Files(*.HEX)"}, "Intel Hex Files(*.HEX)"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dialog->Filter);
            RunRealDialog(*c.dialog, [&](QFileDialog& shown) {
                EXPECT_EQ(ShownFilters(shown), c.texts);
                auto* combo = shown.findChild<QComboBox*>("fileTypeCombo");
                ASSERT_NE(combo, nullptr);
                EXPECT_EQ(combo->currentText().toStdString(), c.selected);
            });
        }
        // The filter chosen still picks the saved file's format and extension.
        std::filesystem::create_directories(folder + "/out");
        // FilterIndex counts from 1 while the combo counts from 0: choosing combo item 1 gives
        // FilterIndex 2.
        w.SaveDialog1.FilterIndex = 1;
        const bool saved = RunRealDialog(w.SaveDialog1, [&](QFileDialog& shown) {
            auto* combo = shown.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(1);
            // setCurrentIndex alone emits neither activated signal, so both are emitted as an
            // operator's choice would.
            emit combo->activated(1);
            emit combo->textActivated(combo->currentText());
            EXPECT_EQ(shown.defaultSuffix().toStdString(), "HEX");
            shown.setDirectory(QString::fromStdString(folder + "/out"));
            shown.selectFile("image");
            QMetaObject::invokeMethod(&shown, "accept");
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(w.SaveDialog1.FilterIndex, 2);
        EXPECT_EQ(w.SaveDialog1.FileName, folder + "/out/image.HEX");
        // The window and the globals are reset before the next language starts its own window.
        window.reset();
        ResetSharedState();
    }
}

TEST_F(SmallTexts, TheFilePanelCutsALongPathInItsMiddleKeepingTheNameWithTheWholePathAsItsHint) {
    const std::string deep = folder + "/production images of the second line/customer deliveries 2026/"
                                      "release candidates for the december build";
    std::filesystem::create_directories(deep);
    // A small Intel HEX text is written twice, so both files load.
    const std::string image = ":0400000001020304F2\r\n:00000001FF\r\n";
    std::ofstream(folder + "/A.HEX", std::ios::binary) << image;
    std::ofstream(deep + "/FIRMWARE_V4_3_FINAL.HEX", std::ios::binary) << image;
    for (const uint16_t langId : {platform::LANGID_ZH_CN, platform::LANGID_EN_US}) {
        SCOPED_TRACE(langId);
        TQuorinVyrPrg& w = Start({}, langId);
        ChooseChip(w, SeriesFM33LC0);
        ASSERT_EQ(ChipSelected, 1);
        QLabel* panel = FilePanel(w);
        ASSERT_NE(panel, nullptr);
        // The text fits when its pixel width is at most the width of the label's content area.
        const auto fits = [&] {
            return panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width();
        };

        dialogs.ChosenFile = folder + "/A.HEX";
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 1);
        EXPECT_EQ(panel->text().toStdString(), folder + "/A.HEX") << "a short path is shown whole";
        EXPECT_TRUE(fits());

        const std::string path = deep + "/FIRMWARE_V4_3_FINAL.HEX";
        dialogs.ChosenFile = path;
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 1);
        const QString shown = panel->text();
        // The status bar keeps the whole path as the panel's text, while the label shows it
        // shortened.
        EXPECT_EQ(w.StatusBar1->PanelText(2), path);
        EXPECT_TRUE(fits()) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("/FIRMWARE_V4_3_FINAL.HEX")) << shown.toStdString();
        // The first five characters of the temp folder must remain at the start.
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(folder.substr(0, 5)))) << shown.toStdString();
        // The cut is marked by U+2026, the horizontal ellipsis.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_EQ(panel->toolTip().toStdString(), path);
        window.reset();
        ResetSharedState();
    }
}

} // namespace
