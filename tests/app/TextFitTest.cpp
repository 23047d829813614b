// Every window and dialog in both languages, measured on the fonts and style in use: no caption,
// prompt, cell or item is cut. The gauges' percentage texts are left out.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "About.h"
#include "ChipChoice.h"
#include "ChipSelecVyr.h"
#include "ConfigLog.h"
#include "ConfigSN.h"
#include "DefFlags.h"
#include "FM33xChipSet.h"
#include "LanguagSX.h"
#include "MainWindowFixture.h"
#include "OpbFG0AxCfg.h"
#include "OpbFH0xCfg.h"
#include "OpbFR0xCfg.h"
#include "OpbFT0xCfg.h"
#include "OpbLC0xCfg.h"
#include "OpbLD5xCfg.h"
#include "OpbLE0xCfg.h"
#include "OpbLF0xCfg.h"
#include "OpbLH0xCfg.h"
#include "OptionA0Cfg.h"
#include "ParseFilVyr.h"
#include "SetOfsAddr.h"
#include "SetRdAddr.h"
#include "TextFit.h"

namespace {

// Extends the main-window fixture with helpers that show each page, prompt and dialog and then
// report every text that ClippedTexts finds cut.
class TextFit : public MainWindow {
  protected:
    // Records what does not fit in the window as shown now.
    void Measure(const QWidget& window, const std::string& where) {
        // Pending layout and paint events run first, so that the measurement sees the window as
        // laid out now.
        QApplication::processEvents();
        const auto found = ClippedTexts(window);
        // The failure message names the language and the place, so that a cut text can be found
        // from the log alone.
        EXPECT_TRUE(found.empty()) << (IsEnglish ? "English, " : "Chinese, ") << where << ":\n"
                                   << Describe(found);
    }

    // The dialog is shown rather than run modally, so it is laid out and measured without a modal
    // loop; it is hidden again so that the next dialog measures alone.
    void MeasureDialog(TForm& dialog, const std::string& where) {
        dialog.show();
        Measure(dialog, where);
        dialog.hide();
    }

    // An image whose text column holds the widest characters too.
    std::string ImageFile() {
        // Holds 0x200 bytes. The first 0x100 bytes cycle through 0x20 to 0x7F. Each later 16-byte
        // row is filled with one of W, @, M or %, in turn by row: offset 0x110 is row 17, and 17 %
        // 4 = 1 gives '@'.
        std::vector<uint8_t> image(0x200);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] =
                i < 0x100 ? static_cast<uint8_t>(0x20 + i % 0x60) : static_cast<uint8_t>("W@M%"[i / 16 % 4]);
        const std::string path = folder + "/wide.hex";
        // The image is saved as a hex file that spans addresses 0 through 0x1FF.
        SaveHexFile(path, image, 0, 0, static_cast<uint32_t>(image.size() - 1));
        return path;
    }

    void WalkMainWindow(TQuorinVyrPrg& w) {
        for (TTabSheet* tab : {w.TabSheetSN, w.TabSheet2, w.TabSheetSG}) {
            w.PageControlSet->SetActivePage(tab);
            Measure(w, "job tab " + tab->Caption());
        }
        // All four prompts, in both languages, are tried in each language's pass, because the port
        // box can hold any of them.
        for (const char* prompt :
             {"No available COM port", "无可用的串口", "Select Device......", "请选择通讯口......"}) {
            w.ComboBoxCOM->SetText(prompt);
            Measure(w, std::string("port box ") + prompt);
        }
        for (TTabSheet* view : {w.TabSheetFlash, w.TabSheetEEP}) {
            // The view tabs are clicked the way a user would click them. The data-flash tab is
            // visible here because the chosen FR0 part has data flash.
            ASSERT_TRUE(ClickTab(*w.ViewPageCtrl, view));
            Measure(w, "view " + view->Caption());
        }
        // The chip-settings view is put back, the page the window starts on.
        w.ViewPageCtrl->SetActivePage(w.ChipSett);
    }

    // Each dialog gets the main window as parent. The about box's title is set as the about-box
    // test sets it, because its width depends on that caption.
    void WalkDialogs(TQuorinVyrPrg& w) {
        TAboutForm about(&w);
        about.Label1->SetCaption("ZQ00VYR Flash MCU Programmer");
        MeasureDialog(about, "about box");
        TLogCfgForm log(&w);
        MeasureDialog(log, "log settings");
        TConfigSNForm fixedData(&w);
        MeasureDialog(fixedData, "fixed data");
        TFormOfsAddr offset(&w);
        MeasureDialog(offset, "load offset");
        TSetAddressForm readAddress(&w);
        MeasureDialog(readAddress, "read address");
        TFM3xChipSelFm chips(&w);
        MeasureDialog(chips, "chip selection");
        WalkOptionByteEditors(w);
    }

    void WalkOptionByteEditors(TQuorinVyrPrg& w) {
        // The chip globals are saved because each editor below reads them; they are restored and
        // the defaults recomputed once the walk ends.
        const std::string name = ChipName;
        const uint8_t series = ChipSeriesCode;
        const uint16_t flashKB = FlashSizeKB;
        // Pairs each option-byte editor with a series it serves; TOpBA0Form appears for three
        // series.
        const struct {
            std::function<std::unique_ptr<TOpbEditorForm>()> Make;
            uint8_t Series;
        } editors[] = {
            {[&] { return std::make_unique<TOpBA0Form>(&w); }, serFM33A0},
            {[&] { return std::make_unique<TOpBA0Form>(&w); }, serFM33G0},
            {[&] { return std::make_unique<TOpBA0Form>(&w); }, serFM33L0},
            {[&] { return std::make_unique<TOpBLC0xForm>(&w); }, serFM33LC0},
            {[&] { return std::make_unique<TOpBLE0xForm>(&w); }, serFM33LE0},
            {[&] { return std::make_unique<TOpBFT0xForm>(&w); }, serFM33FT0},
            {[&] { return std::make_unique<TOpBLF0xForm>(&w); }, serFM33LF0},
            {[&] { return std::make_unique<TOpBFR0xForm>(&w); }, serFM33FR0},
            {[&] { return std::make_unique<TOpBFG0AxForm>(&w); }, serFM33FG0A},
            {[&] { return std::make_unique<TOpBFH0xForm>(&w); }, serFM33FH0},
            {[&] { return std::make_unique<TCfgLD5xxFrm>(&w); }, serFM33LD5},
            {[&] { return std::make_unique<TOpbLH0xForm>(&w); }, serFM33LH0},
        };
        for (const auto& e : editors) {
            // Each editor is made for a 512 KB part of its series with defaults freshly computed
            // by InitOpbDefaults, so it shows that series' fields.
            ChipSeriesCode = e.Series;
            FlashSizeKB = 512;
            ChipName = "FM33TEST";
            InitOpbDefaults();
            // The unique_ptr destroys the editor at the end of each pass, before the next editor
            // is built.
            auto editor = e.Make();
            MeasureDialog(*editor, "option bytes of series " + std::to_string(e.Series));
        }
        ChipName = name;
        ChipSeriesCode = series;
        FlashSizeKB = flashKB;
        InitOpbDefaults();
    }
};

// For each language the test starts, drops the firmware box, measures the bare window and chooses
// an FR0 part. It then loads the wide image through the Open button and lays out ten gauges, the
// most crowded layout, before walking every page and dialog.
TEST_F(TextFit, EveryWindowShowsItsTextsWholeInBothLanguages) {
    for (const uint16_t langId : {platform::LANGID_ZH_CN, platform::LANGID_EN_US}) {
        TQuorinVyrPrg& w = Start({}, langId);
        dialogs.Messages.clear();
        Measure(w, "start-up");
        ChooseChip(w, SeriesFM33FR0);
        ASSERT_EQ(ChipSelected, 1);
        dialogs.ChosenFile = ImageFile();
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 1);
        w.LayoutGauges(10);
        WalkMainWindow(w);
        WalkDialogs(w);
        window.reset();
        // The shared state goes back to its start values so that the second language starts like
        // the first.
        ResetSharedState();
    }
}

// Opens the real QFileDialog from the Open button on a folder that holds a subfolder with a space
// in its name, wide.hex and an empty blank.bin. The columns are checked in both languages, once
// with the program's font and once with a 24-pixel font.
TEST_F(TextFit, TheFileDialogShowsItsColumnsWholeInBothLanguages) {
    const std::string images = folder + "/images";
    std::filesystem::create_directories(images + "/older builds");
    std::filesystem::copy_file(ImageFile(), images + "/wide.hex");
    std::ofstream(images + "/blank.bin");
    const QFont appFont = QApplication::font();
    // Qt keeps the dialog's column widths among the user's settings: none of another run.
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // QSettings' user scope is pointed at the test folder, so column widths saved by earlier runs
    // are not reused; the original path is restored at the end.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder));
    for (const uint16_t langId : {platform::LANGID_ZH_CN, platform::LANGID_EN_US})
        for (const int pixels : {0, 24}) { // the program's font, and one that needs a wider dialog
            SCOPED_TRACE(pixels);
            TQuorinVyrPrg& w = Start({}, langId);
            ChooseChip(w, SeriesFM33FR0);
            if (pixels) {
                QFont large = appFont;
                large.setPixelSize(pixels);
                QApplication::setFont(large);
            }
            bool measured = false;
            // The zero-delay timer fires inside the dialog's modal loop, because ClickWithMouse
            // does not return until the dialog closes.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                auto* files = dialog->findChild<QFileSystemModel*>();
                auto* view = dialog->findChild<QTreeView*>();
                ASSERT_TRUE(files && view);
                bool loaded = false;
                // directoryLoaded also fires for other folders, so only the images folder counts.
                QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& path) {
                    loaded = loaded || path == QString::fromStdString(images);
                });
                dialog->setDirectory(QString::fromStdString(images));
                const auto clipped = [&] {
                    textfit::TWalk walk;
                    walk.Any(*view);
                    return walk.Found;
                };
                // The folder is read on Qt's own thread; the dialog then takes its new size.
                EXPECT_TRUE(PumpUntil([&] { return loaded; }));
                // Waits up to 5000 ms for the dialog's relayout; the expectations below still
                // report any cut text left once that wait ends.
                PumpUntil([&] { return clipped().empty(); }, 5000);
                // Three rows are expected: the subfolder and the two files.
                EXPECT_EQ(files->rowCount(view->rootIndex()), 3);
                EXPECT_TRUE(clipped().empty()) << (IsEnglish ? "English" : "Chinese") << ":\n"
                                               << Describe(clipped());
                measured = true;
                // Rejecting the dialog ends its modal loop, which lets ClickWithMouse return.
                dialog->reject();
            });
            // With no answerer set, Qt's own dialog opens; the fake answerer is put back right
            // after.
            SetDialogAnswerer(nullptr); // the real dialog
            ClickWithMouse(w.SpdBtnOpen);
            SetDialogAnswerer(&dialogs);
            // The application font is restored before the next pass and before the window is
            // destroyed.
            QApplication::setFont(appFont);
            // Proves that the timer's checks ran at all.
            EXPECT_TRUE(measured);
            window.reset();
            ResetSharedState();
        }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
}

} // namespace
