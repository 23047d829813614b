// Paths found as a case-insensitive file system would find them, over a real folder tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "NoCasePath.h"

namespace {

namespace fs = std::filesystem;

// Only ASCII letters are raised, so bytes above 127 stay as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class NoCasePath : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zqNoCase-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        // Dup and Both hold names that differ only in case, and Mix holds a file and a folder
        // whose names match ignoring case, so those lookups have more than one candidate.
        for (const char* file : {"Fw/App.hex", "Fw/data.bin", "Dup/a.txt", "Dup/A.TXT", "Both/x/f.hex",
                                 "Both/X/f.hex", "Odd/\xC3\xA4.hex", "Mix/Name.HEX", "Mix/name.hex/inner"}) {
            fs::create_directories((top / file).parent_path());
            std::ofstream(top / file) << "x";
        }
        fs::create_directories(top / "Fw/Sub");
        // The fifo, like the Sub folder, is an entry that is not a regular file.
        ASSERT_EQ(::mkfifo((top / "Fw/pipe").c_str(), 0600), 0);
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        // Relative cases are resolved from the temporary tree, so the working folder moves there
        // and TearDown restores it.
        ASSERT_EQ(::chdir(top.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
        fs::remove_all(top);
    }

    fs::path top;
    std::string oldCwd;
};

TEST_F(NoCasePath, EachComponentIsTheSingleEntryOfItsFolderThatMatchesIgnoringCase) {
    const std::string t = top.string();
    const struct {
        std::string given, found;
    } cases[] = {
        {t + "/Fw/App.hex", t + "/Fw/App.hex"},
        {Upper(t + "/fw/app.hex"), t + "/Fw/App.hex"},
        {t + "/fw/APP.HEX", t + "/Fw/App.hex"},
        {"FW/DATA.BIN", "Fw/data.bin"},
        {"./FW/../FW/APP.HEX", "./Fw/../Fw/App.hex"},
        {"FW//APP.HEX", "Fw/App.hex"},
        {"Dup/A.TXT", "Dup/A.TXT"},
        {"DUP/A.TXT", ""},
        {"BOTH/X/F.HEX", ""},
        {"ODD/\xC3\xA4.HEX", "Odd/\xC3\xA4.hex"},
        {"ODD/\xC3\x84.HEX", ""},
        {"MIX/NAME.HEX", ""},
        {"FW/MISSING.HEX", ""},
        {"FW/APP.HEX/X", ""},
        {"FW/SUB", ""},
        {"FW/PIPE", ""},
        {"FW", ""},
        {"", ""},
    };
    // An empty result means not found: a component with no match or two matches, a path ending at
    // a folder or fifo, or a file used as a folder. Bytes outside ASCII letters must match
    // exactly, and "." and ".." are kept as given.
    for (const auto& c : cases)
        EXPECT_EQ(platform::FindNoCaseFile(c.given), c.found) << c.given;
}

} // namespace
