/*
 * Tests for the log settings text, from [ConfigLog] to [EndCfg], and for its parser and writer and
 * the settings file. They also cover run logs: system logs named from the clock under
 * SysLogFolder, and customer logs that are replaced or appended according to FileMode.
 * WriteLogFile chooses between the two kinds. TLines stands in for the window's memo and TBoxes
 * collects message boxes. The fixture makes a temp folder and fixes the clock, so every name built
 * within a case is the same.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Clock.h"
#include "ConfigLogFile.h"
#include "DefGlobals.h"
#include "FileIo.h"
#include "LanguagSX.h"
#include "MessageSink.h"

namespace {

// An in-memory memo. Line uses at(), so an index out of range throws.
struct TLines : ILogMemo {
    std::vector<std::string> L;
    void AddLine(const std::string& l) override { L.push_back(l); }
    int LineCount() const override { return static_cast<int>(L.size()); }
    std::string Line(int i) const override { return L.at(i); }
    void Clear() override { L.clear(); }
};

struct TBoxes : IMessageSink {
    std::vector<std::string> Texts;
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
};

TLines MemoOf(int count) {
    TLines m;
    for (int i = 0; i < count; ++i)
        m.AddLine("> 10:00:0" + std::to_string(i) + " line " + std::to_string(i));
    return m;
}

// The expected file text puts CRLF after every line, the last one included.
std::string Joined(const TLines& m) {
    std::string text;
    for (const std::string& l : m.L)
        text += l + "\r\n";
    return text;
}

class ConfigLogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Messages are English unless a case switches this off.
        IsEnglish = 1;
        char tmpl[] = "/tmp/zq_logcfg_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = std::string(tmpl) + "/";
        platform::SetClock(&Clock);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        std::filesystem::remove_all(Dir);
    }
    std::string Dir;
    platform::TFixedClock Clock{{2024, 5, 6, 14, 3, 7, 0}};
};

TEST(LogCfgText, SettingsReadAsTheLinesSayInOrder) {
    struct TCase {
        const char* What;
        std::string Text;
        TLogCfg Expected;
    };
    // The default settings are expected whenever no line applies.
    const TLogCfg def;
    // Expected fields in order are LogOn, Mode, FileMode and FileName. For example, EnLog,
    // Customer and CusDef2 give true, 1 and 2. A later Customer line resets CusDef1 to 0, and a
    // mode word must match exactly.
    const TCase cases[] = {
        {"customer append",
         "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=/tmp/a.log\r\n[EndCfg]\r\n",
         {true, 1, 2, "/tmp/a.log"}},
        {"log off, system", "[ConfigLog]\r\nDnLog\r\nSystem\r\n[EndCfg]\r\n", {false, 0, 0, def.FileName}},
        {"a mode line after the file mode resets it",
         "[ConfigLog]\nCusDef1\nCustomer\n[EndCfg]\n",
         {true, 1, 0, def.FileName}},
        {"lower case and trailing blanks are no mode", "[ConfigLog]\r\ncustomer\r\nCustomer \r\n[EndCfg]\r\n",
         def},
        {"empty first line ignores the file", "\r\n[ConfigLog]\r\nCustomer\r\n[EndCfg]\r\n", def},
        {"empty name stays empty", "[ConfigLog]\r\nCustomer\r\nSpcFile=\r\n[EndCfg]\r\n", {true, 1, 0, ""}},
        {"lines after the end are not read", "[ConfigLog]\r\n[EndCfg]\r\nDnLog\r\n", def},
        {"no end line reads to the end", "[ConfigLog]\r\nDnLog", {false, 0, 0, def.FileName}},
        {"a later line overrides",
         "[ConfigLog]\r\nDnLog\r\nEnLog\r\nSpcFile=a\r\nSpcFile=b\r\n",
         {true, 0, 0, "b"}},
    };
    for (const TCase& c : cases) {
        TLogCfg cfg;
        ParseLogCfg(c.Text, cfg);
        EXPECT_EQ(cfg.LogOn, c.Expected.LogOn) << c.What;
        EXPECT_EQ(cfg.Mode, c.Expected.Mode) << c.What;
        EXPECT_EQ(cfg.FileMode, c.Expected.FileMode) << c.What;
        EXPECT_EQ(cfg.FileName, c.Expected.FileName) << c.What;
    }
}

TEST(LogCfgText, WrittenSettingsHoldTheirLinesAndReadBack) {
    // The defaults write EnLog and System, with no CusDef or SpcFile line.
    EXPECT_EQ(LogCfgText(TLogCfg{}), "[ConfigLog]\r\nEnLog\r\nSystem\r\n[EndCfg]\r\n");
    for (int fileMode : {0, 1, 2}) {
        const TLogCfg cfg{false, 1, fileMode, "C:/logs/run.log"};
        const std::string text = LogCfgText(cfg);
        // Customer mode writes every line, and parsing the text gives back each field.
        EXPECT_EQ(text, "[ConfigLog]\r\nDnLog\r\nCustomer\r\nCusDef" + std::to_string(fileMode) +
                            "\r\nSpcFile=C:/logs/run.log\r\n[EndCfg]\r\n");
        TLogCfg back;
        ParseLogCfg(text, back);
        EXPECT_EQ(back.LogOn, cfg.LogOn);
        EXPECT_EQ(back.Mode, cfg.Mode);
        EXPECT_EQ(back.FileMode, cfg.FileMode);
        EXPECT_EQ(back.FileName, cfg.FileName);
    }
}

TEST_F(ConfigLogFileTest, SettingsFileIsWrittenAndReadBack) {
    std::string text;
    // Reading reports false while the file does not exist yet.
    EXPECT_FALSE(ReadLogCfgText(Dir + LogCfgFileName, text));
    WriteLogCfgFile(Dir + LogCfgFileName, TLogCfg{true, 1, 2, "x.log"});
    ASSERT_TRUE(ReadLogCfgText(Dir + LogCfgFileName, text));
    EXPECT_EQ(text, "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=x.log\r\n[EndCfg]\r\n");
    // A missing folder is not created, so the write throws.
    EXPECT_THROW(WriteLogCfgFile(Dir + "missing/" + LogCfgFileName, TLogCfg{}), EInOutError);
}

TEST_F(ConfigLogFileTest, SystemLogIsNamedByDateAndTimeAndNeedsMoreThanSixLines) {
    // The name starts with a slash so it can be appended to the folder path.
    EXPECT_EQ(SysLogFileName({2024, 5, 6, 14, 3, 7, 0}), "/Vyr_2024_05_06_14_03_07.log");
    TBoxes boxes;
    WriteSysLogFile(Dir, MemoOf(6), &boxes, false);
    // is_empty throws for a missing path, so this shows the folder is made even when six lines are
    // too few to save.
    EXPECT_TRUE(std::filesystem::is_empty(Dir + SysLogFolder));
    const TLines seven = MemoOf(7);
    WriteSysLogFile(Dir, seven, &boxes, false);
    EXPECT_EQ(ReadFileText(Dir + SysLogFolder + "/Vyr_2024_05_06_14_03_07.log"), Joined(seven));
    EXPECT_TRUE(boxes.Texts.empty());
}

// An unattended run keeps its log however short it is; a run of the same second gets the next free
// name, and no log ever replaces another.
TEST_F(ConfigLogFileTest, UnattendedRunsKeepEveryLogAndNoLogReplacesAnother) {
    // Runs in the same second share this base and take the suffixes _2, _3 and so on.
    const std::string logs = Dir + SysLogFolder + "/Vyr_2024_05_06_14_03_07";
    TBoxes boxes;
    const TLines one = MemoOf(1), two = MemoOf(2), eight = MemoOf(8);
    WriteSysLogFile(Dir, one, &boxes, true);
    WriteSysLogFile(Dir, two, &boxes, true);
    // This six-line attended run saves nothing, so the eight-line run takes _3.
    WriteSysLogFile(Dir, MemoOf(6), &boxes, false); // the window's rule stays
    WriteSysLogFile(Dir, eight, &boxes, false);
    EXPECT_EQ(ReadFileText(logs + ".log"), Joined(one));
    EXPECT_EQ(ReadFileText(logs + "_2.log"), Joined(two));
    EXPECT_EQ(ReadFileText(logs + "_3.log"), Joined(eight));
    EXPECT_FALSE(std::filesystem::exists(logs + "_4.log"));
    // A name taken by something that is no file is passed over as well.
    std::filesystem::create_directory(logs + "_4.log");
    WriteSysLogFile(Dir, one, &boxes, true);
    EXPECT_EQ(ReadFileText(logs + "_5.log"), Joined(one));
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(ConfigLogFileTest, SystemLogThatCannotBeWrittenShowsTheErrorBox) {
    // A plain file where the folder should be: the folder cannot be made, the save fails.
    TOutFile blocker(Dir + SysLogFolder);
    blocker.Close();
    TBoxes boxes;
    // With English off, the single box holds the other language's text.
    IsEnglish = 0;
    WriteSysLogFile(Dir, MemoOf(8), &boxes, false);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"写入日志文件错误！"});
}

TEST_F(ConfigLogFileTest, CustomerLogReplacesOrAppendsToTheNamedFile) {
    const std::string name = Dir + "run.log";
    const TLines first = MemoOf(2), second = MemoOf(3);
    WriteCusLogFile(TLogCfg{true, 1, 2, name}, first);
    WriteCusLogFile(TLogCfg{true, 1, 2, name}, second);
    // FileMode 2 writes a header line when it starts the file. Later appends add only the memo
    // lines.
    EXPECT_EQ(ReadFileText(name), "Trelvo Log File!\r\n" + Joined(first) + Joined(second));
    for (int fileMode : {0, 1}) {
        WriteCusLogFile(TLogCfg{true, 1, fileMode, name}, first);
        // FileMode 0 and 1 replace the whole file, with no header.
        EXPECT_EQ(ReadFileText(name), Joined(first));
    }
    // An empty name writes nothing and raises nothing.
    WriteCusLogFile(TLogCfg{true, 1, 0, ""}, first);
}

TEST_F(ConfigLogFileTest, CustomerLogGoesOnlyToAPlainFile) {
    const TLines memo = MemoOf(2);
    std::filesystem::create_directory(Dir + "folder");
    ASSERT_EQ(mkfifo((Dir + "pipe").c_str(), 0600), 0);
    // A folder, a fifo and a name containing a line break are each rejected. Replacing throws,
    // while appending does not.
    for (const std::string& name : {Dir + "folder", Dir + "pipe", Dir + "a\nb.log"}) {
        EXPECT_FALSE(IsPlainFilePath(name)) << name;
        EXPECT_THROW(WriteCusLogFile(TLogCfg{true, 1, 0, name}, memo), EInOutError) << name;
        WriteCusLogFile(TLogCfg{true, 1, 2, name}, memo); // append fails silently
    }
    EXPECT_TRUE(std::filesystem::is_directory(Dir + "folder"));
    // The name with a line break created no file named a.
    EXPECT_FALSE(std::filesystem::exists(Dir + "a"));
    // A path that does not exist yet counts as a plain file.
    EXPECT_TRUE(IsPlainFilePath(Dir + "new.log"));
}

TEST_F(ConfigLogFileTest, RunLogFollowsTheMode) {
    const TLines memo = MemoOf(7);
    // Mode 1 writes only the customer file. Mode 0 writes the system log even with LogOn false and
    // ignores the file name. Seven lines pass the system log's length rule.
    WriteLogFile(TLogCfg{true, 1, 0, Dir + "cus.log"}, Dir, memo, nullptr, false);
    EXPECT_TRUE(std::filesystem::exists(Dir + "cus.log"));
    EXPECT_FALSE(std::filesystem::exists(Dir + SysLogFolder));
    WriteLogFile(TLogCfg{false, 0, 0, Dir + "other.log"}, Dir, memo, nullptr, false);
    EXPECT_TRUE(std::filesystem::exists(Dir + SysLogFolder + "/Vyr_2024_05_06_14_03_07.log"));
    EXPECT_FALSE(std::filesystem::exists(Dir + "other.log"));
}

} // namespace
