/*
 * Exercises the log-settings dialog against a settings file in a fresh temporary folder used as
 * the application folder. Tests load settings with ReadLogCfg, drive the dialog through the
 * fixture's modal run, and compare the text OK writes back, ConfigLog lines ending in CRLF. The
 * log mode and file name are read through GetLogMode and GetLogFileName, and WriteLogFile sends
 * the memo's lines to the chosen file.
 */
#include <filesystem>
#include <string>

#include "ConfigLog.h"
#include "FileIo.h"
#include "FormsFixture.h"

namespace {

class LogSettingsDialog : public FormsTest {
  protected:
    void SetUp() override {
        FormsTest::SetUp();
        // mkdtemp replaces the six X's with a unique name and creates the folder.
        char tmpl[] = "/tmp/zq_logform_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = std::string(tmpl) + "/";
        // Pointing AppDir here makes the dialog read and write its settings file in this folder.
        AppDir = Dir;
    }
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        FormsTest::TearDown();
    }
    std::string SettingsFile() const { return ReadFileText(Dir + LogCfgFileName); }
    void WriteSettings(const std::string& text) {
        TOutFile f(Dir + LogCfgFileName);
        f.Write(text);
        f.Close();
    }

    std::string Dir;
    // A new dialog per test, so control states never carry over.
    TLogCfgForm form{nullptr};
};

TEST_F(LogSettingsDialog, StartsWithTheSystemLogOnAndTheCustomerControlsOff) {
    EXPECT_TRUE(form.CheckBoxLog->Checked());
    EXPECT_EQ(form.RadioGrpCreat->ItemIndex(), 0);
    EXPECT_EQ(form.RadioGrpMod->ItemIndex(), 0);
    EXPECT_EQ(form.EditLogName->Text(), "KezVyr2021.log");
    EXPECT_FALSE(form.RadioGrpMod->Enabled());
    EXPECT_FALSE(form.EditLogName->Enabled());
    EXPECT_FALSE(form.SpeedButtonOP->Enabled());
    // No settings file exists yet, and reading leaves every control as it was.
    ReadLogCfg(&form); // no settings file: the defaults stand
    EXPECT_EQ(form.RadioGrpCreat->ItemIndex(), 0);
    EXPECT_EQ(form.EditLogName->Text(), "KezVyr2021.log");
}

TEST_F(LogSettingsDialog, SettingsFileSetsTheControlsLineByLine) {
    // Each line sets one control: EnLog the log box, Customer the creation choice, CusDef2 the
    // mode, SpcFile the file name.
    WriteSettings("[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=/var/log/zq.log\r\n[EndCfg]\r\n");
    ReadLogCfg(&form);
    EXPECT_EQ(form.RadioGrpCreat->ItemIndex(), 1);
    EXPECT_EQ(GetLogMode(form), 2);
    EXPECT_EQ(GetLogFileName(form), "/var/log/zq.log");
    EXPECT_TRUE(form.RadioGrpMod->Enabled());
    EXPECT_TRUE(form.EditLogName->Enabled());
    // The log box switched off after the mode: its click handler disables the controls again.
    WriteSettings("[ConfigLog]\r\nCustomer\r\nDnLog\r\n[EndCfg]\r\n");
    ReadLogCfg(&form);
    EXPECT_FALSE(form.CheckBoxLog->Checked());
    EXPECT_FALSE(form.RadioGrpCreat->Enabled());
    EXPECT_FALSE(form.EditLogName->Enabled());
    EXPECT_EQ(GetLogMode(form), 0);
}

TEST_F(LogSettingsDialog, OkWithoutChangeWritesTheSameSettings) {
    // An untouched dialog writes the system-log defaults and no mode or file name.
    EXPECT_EQ(RunModal(form, [&] { QTest::mouseClick(form.OK, Qt::LeftButton); }), mrOk);
    EXPECT_EQ(SettingsFile(), "[ConfigLog]\r\nEnLog\r\nSystem\r\n[EndCfg]\r\n");
    // A read followed by OK must round-trip the same lines, including a switched-off log.
    WriteSettings("[ConfigLog]\r\nDnLog\r\nCustomer\r\nCusDef1\r\nSpcFile=a.log\r\n[EndCfg]\r\n");
    ReadLogCfg(&form);
    RunModal(form, [&] { QTest::mouseClick(form.OK, Qt::LeftButton); });
    EXPECT_EQ(SettingsFile(), "[ConfigLog]\r\nDnLog\r\nCustomer\r\nCusDef1\r\nSpcFile=a.log\r\n[EndCfg]\r\n");
}

TEST_F(LogSettingsDialog, TheSettingsFileIsFoundIgnoringCaseAndWrittenBackToIt) {
    // The name differs only in letter case from the file the dialog looks for.
    const std::string found = Dir + "kezlogx.CFG";
    TOutFile f(found);
    f.Write("[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef1\r\nSpcFile=a.log\r\n[EndCfg]\r\n");
    f.Close();
    ReadLogCfg(&form);
    EXPECT_EQ(form.RadioGrpCreat->ItemIndex(), 1);
    EXPECT_EQ(GetLogFileName(form), "a.log");
    RunModal(form, [&] {
        ASSERT_TRUE(ClickRadio(*form.RadioGrpMod, 2));
        QTest::mouseClick(form.OK, Qt::LeftButton);
    });
    EXPECT_EQ(ReadFileText(found),
              "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=a.log\r\n[EndCfg]\r\n");
    // Saving goes to the file that was found, not to a new file under the expected name.
    EXPECT_FALSE(std::filesystem::exists(Dir + LogCfgFileName)) << "no second settings file";
}

// Chinese texts are on, so the warning is checked in Chinese.
TEST_F(LogSettingsDialog, CustomerModeWithoutAFileNameKeepsTheDialogOpen) {
    IsEnglish = 0;
    RunModal(form, [&] {
        ASSERT_TRUE(ClickRadio(*form.RadioGrpCreat, 1));
        TypeOver(*form.EditLogName, "");
        QTest::mouseClick(form.OK, Qt::LeftButton);
    });
    EXPECT_TRUE(StillOpen);
    // OK with customer mode and an empty name shows this one warning and does not close.
    EXPECT_EQ(Texts(), std::vector<std::string>{"请输入有效的Log文件名称！"});
    // Closed by its close box: the settings are written all the same.
    EXPECT_EQ(SettingsFile(), "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=\r\n[EndCfg]\r\n");
}

TEST_F(LogSettingsDialog, ShowingSetsTheTextsInTheLanguageAndKeepsTheChoices) {
    IsEnglish = 0;
    std::string caption, item;
    // The choices are made under Chinese texts; the second showing switches to English.
    RunModal(form, [&] {
        ASSERT_TRUE(ClickRadio(*form.RadioGrpCreat, 1));
        ASSERT_TRUE(ClickRadio(*form.RadioGrpMod, 2));
        QTest::mouseClick(form.OK, Qt::LeftButton);
    });
    IsEnglish = 1;
    RunModal(form, [&] {
        caption = form.CheckBoxLog->Caption();
        item = form.RadioGrpMod->Item(2);
        QTest::mouseClick(form.OK, Qt::LeftButton);
    });
    EXPECT_EQ(caption, "Generate Log File ");
    EXPECT_EQ(item, "Append to Old File");
    // Switching language on showing keeps the chosen mode and creation choice.
    EXPECT_EQ(GetLogMode(form), 2);
    EXPECT_EQ(form.RadioGrpCreat->ItemIndex(), 1);
}

TEST_F(LogSettingsDialog, BrowseButtonPutsTheChosenFileIntoTheName) {
    Boxes.ChosenFile = "/home/op/logs/line3.log";
    RunModal(form, [&] {
        // The browse button is disabled until customer mode is picked.
        ASSERT_TRUE(ClickRadio(*form.RadioGrpCreat, 1)); // the button serves customer files only
        QTest::mouseClick(form.SpeedButtonOP, Qt::LeftButton);
    });
    // The recorder returned ChosenFile from the one file dialog it was asked to show.
    EXPECT_EQ(Boxes.Files.size(), 1u);
    EXPECT_EQ(GetLogFileName(form), "/home/op/logs/line3.log");
}

TEST_F(LogSettingsDialog, RunLogGoesWhereTheDialogSays) {
    TMemoLines memo;
    // Seven memo lines, of which the check below looks at the first.
    for (int i = 0; i < 7; ++i)
        memo.AddLine("line " + std::to_string(i));
    LogMemo = &memo;
    WriteSettings("[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=" + Dir +
                  "run.log\r\n[EndCfg]\r\n");
    ReadLogCfg(&form);
    WriteLogFile(&form);
    // rfind at 0 returns 0 only when the file starts with the header line followed by the first
    // memo line.
    EXPECT_EQ(ReadFileText(Dir + "run.log").rfind("Trelvo Log File!\r\nline 0\r\n", 0), 0u);
    LogMemo = nullptr;
}

TEST_F(LogSettingsDialog, SettingsFileThatCannotBeWrittenReachesTheErrorReport) {
    // The subfolder does not exist, so writing the settings file there fails.
    AppDir = Dir + "gone/";
    RunModal(form, [&] { QTest::mouseClick(form.OK, Qt::LeftButton); });
    ASSERT_EQ(Boxes.Messages.size(), 1u);
    EXPECT_EQ(Boxes.Messages[0].Type, mtError);
    // The single error box names the settings file.
    EXPECT_NE(Boxes.Messages[0].Text.find("KezLogX.cfg"), std::string::npos);
}

} // namespace
