// The command lines that README.md lists for unattended runs, read from the README itself and run
// against two simulated units: each ends by itself, or keeps the window open, as its row says.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ChoosePart.h"
#include "GangWindowFixture.h"
#include "HdlPrjRdWtRT.h"

namespace {

using zqsim::TSimReq;

// One row of the README's table of command lines.
struct TReadmeLine {
    std::string text; // the command line as the README shows it
    std::vector<std::string> args;
    bool downloads = false;
    bool ends = false;  // else the window stays open
    std::string result; // the line of ResDW.Txt when the run ends
};

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, '|');) {
        const size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
    }
    return cells;
}

std::string Unquoted(const std::string& cell, char quote) {
    const size_t open = cell.find(quote), close = cell.rfind(quote);
    return open == std::string::npos || close == open ? std::string()
                                                      : cell.substr(open + 1, close - open - 1);
}

// The rows "| `ZQ100VYR ...` | yes/no | ends by itself.../stays open... | "result line" or none |".
std::vector<TReadmeLine> ReadmeTable() {
    const char* src = std::getenv("ZQ_TEST_SRC");
    std::ifstream readme(std::string(src ? src : ".") + "/../../README.md");
    std::vector<TReadmeLine> lines;
    for (std::string row; std::getline(readme, row);) {
        if (row.rfind("| `ZQ100VYR", 0) != 0) continue;
        const std::vector<std::string> cells = Cells(row);
        if (cells.size() < 5) continue;
        TReadmeLine line;
        line.text = Unquoted(cells[1], '`');
        std::istringstream words(line.text);
        for (std::string word; words >> word;)
            line.args.push_back(word);
        line.args.erase(line.args.begin()); // the program's name
        line.downloads = cells[2] == "yes";
        line.ends = cells[3].rfind("ends", 0) == 0;
        line.result = Unquoted(cells[4], '"');
        EXPECT_TRUE(cells[2] == "yes" || cells[2] == "no") << row;
        EXPECT_TRUE(line.ends || cells[3].rfind("stays open", 0) == 0) << row;
        EXPECT_EQ(line.ends, !line.result.empty()) << row;
        lines.push_back(line);
    }
    return lines;
}

class ReadmeCommandLines : public GangWindow {
  protected:
    // The README's files, in the working folder, from which its command lines name them.
    void SetUp() override {
        GangWindow::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        std::ofstream("A.HEX", std::ios::binary) << ":0400000001020304F2\r\n:00000001FF\r\n";
        // JOB.PZQ: chip FM33LC046N and a code image that begins 5A A5, saved from the window.
        Start();
        ChoosePart("FM33LC046N");
        FlashBuf[0] = 0x5A;
        FlashBuf[1] = 0xA5;
        window->RefreshImgViews();
        SavePrjFile(folder + "/JOB.PZQ", PrgModelCode, nullptr);
        ASSERT_TRUE(std::filesystem::exists(folder + "/JOB.PZQ"));
        window.reset();
        ResetSharedState();
    }
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        GangWindow::TearDown();
    }

    bool Closed() const { return !window->isVisible(); }
    static bool NoUnitBusy() {
        return std::none_of(std::begin(UnitBusy), std::end(UnitBusy), [](uint8_t b) { return b != 0; });
    }
    // One virtual 50 ms: the 50 ms tick while its timer runs, five 10 ms ticks, then the units'
    // replies to what the ticks sent, so that virtual time never runs ahead of them.
    bool Step() {
        if (window->Timer2->Enabled()) window->Timer2Timer();
        handOver.Pump();
        for (int i = 0; i < 5 && !Closed(); ++i)
            window->Timer1Timer();
        return PumpUntil([&] { return Closed() || (NoUnitBusy() && DevCount == 2); });
    }
    // Steps until the window has closed (true), or until the command line has been handed over,
    // every download it started has ended and `quietSteps` more steps passed with the window shown
    // and no result file (false).
    bool RunsToItsEnd(int quietSteps) {
        for (int quiet = 0, steps = 0; steps < 2000; ++steps) {
            if (!Step()) {
                ADD_FAILURE() << "the units did not answer";
                return false;
            }
            if (Closed()) return true;
            const bool over = !window->Timer2->Enabled() && NoUnitBusy();
            quiet = over && !std::filesystem::exists(folder + "/ResDW.Txt") ? quiet + 1 : 0;
            if (quiet >= quietSteps) return false;
        }
        ADD_FAILURE() << "the run neither ended nor settled";
        return false;
    }

    std::string oldCwd;
};

TEST_F(ReadmeCommandLines, EachCommandLineOfTheReadmeEndsOrStaysOpenAsItsRowSays) {
    const std::vector<TReadmeLine> lines = ReadmeTable();
    ASSERT_GE(lines.size(), 10u) << "the README's table of command lines";
    for (const TReadmeLine& line : lines) {
        SCOPED_TRACE(line.text);
        Plug(2);
        Start(line.args);
        // Ten virtual seconds after the last download has ended.
        const bool ended = RunsToItsEnd(200);
        EXPECT_EQ(ended, line.ends) << (ended ? "it ended by itself" : "it stays open");
        for (int u = 0; u < 2; ++u) {
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::DnldCfg), line.downloads ? 1u : 0u) << "unit " << u;
            EXPECT_TRUE(gang->Unit(u).Violations().empty()) << "unit " << u;
        }
        if (line.downloads) {
            EXPECT_EQ(DnldDoneCnt, 2) << "every download ended";
        }
        if (ended) {
            EXPECT_EQ(ResultFile(), line.result + "\r\n");
            EXPECT_EQ(window->ExitStatus(), line.result == "Download Success" ? 0 : 1);
        } else {
            // The operator closes it: no result line, and the exit status of a failure.
            window->close();
            EXPECT_FALSE(std::filesystem::exists(folder + "/ResDW.Txt"));
            EXPECT_EQ(window->ExitStatus(), 1);
        }
        window.reset();
        gang.reset();
        std::filesystem::remove(folder + "/ResDW.Txt");
        ResetSharedState();
    }
}

} // namespace
