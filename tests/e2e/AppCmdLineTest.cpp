// The real program started with a command line against simulated units: the unattended download
// and its one-line result file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimGang.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program in its folder with the device root; the exit status, or -1 when it had to be
// stopped after the real-time guard.
int RunProgram(const fs::path& prog, const fs::path& root, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(prog.c_str()) != 0) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("./ZQ100VYR")};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("./ZQ100VYR", argv.data());
        _exit(127);
    }
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > guard) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AppCmdLine : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zqcmdline-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        prog = top / "prog";
        root = top / "root";
        fs::create_directories(prog);
        fs::create_directories(root);
        // The program folder is the folder of the binary itself, so it is copied, not linked.
        fs::copy_file(ZQ_APP_EXE, prog / "ZQ100VYR");
        std::ofstream(prog / "A.HEX", std::ios::binary)
            << ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n";
    }
    void TearDown() override { fs::remove_all(top); }

    fs::path top, prog, root;
};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST_F(AppCmdLine, TheProgramDownloadsToEveryUnitAndLeavesItsResultLine) {
    const std::string badLog = "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=/etc\r\n[EndCfg]\r\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* result;
        size_t codeBlocks;
        std::string totDev;       // the connection file's unit count
        std::string logCfg;       // KezLogX.cfg, when there is one
        int status;               // 0 success, 1 a failure line, 2 no result line could be written
        bool resultStuck = false; // an old ResDW.Txt that cannot be removed or replaced
        std::string logLine = ""; // a line of the run log (system mode, VyrLogS), when given
    } cases[] = {
        {"good", {"-CP=FM33LC046N", "-LF=A.HEX"}, "Download Success\r\n", 64, "2", "", 0},
        {"missing file",
         {"-CP=FM33LC046N", "-LF=MISSING.HEX", "-XY"},
         "Download Failed, Error=0x10.\r\n",
         0,
         "2",
         "",
         1},
        {"lower-case absolute path",
         {"-cp=fm33lc046n", "-lf=" + Lower((prog / "A.HEX").string())},
         "Download Success\r\n",
         64,
         "2",
         "",
         0},
        {"bad unit count",
         {"-CP=FM33LC046N", "-LF=A.HEX"},
         "Download Failed, Error=0x50.\r\n",
         0,
         "ABC",
         "",
         1},
        {"unwritable run log",
         {"-CP=FM33LC046N", "-LF=A.HEX"},
         "Download Failed, Error=0x50.\r\n",
         64,
         "2",
         badLog,
         1},
        {"result that cannot be written", {"-CP=FM33LC046N", "-LF=A.HEX"}, "", 0, "2", "", 2, true},
        {"a short run leaves its log",
         {"-XY"},
         "Download Failed, Error=0x23.\r\n",
         0,
         "2",
         "",
         1,
         false,
         "Not Supported Command Line Command : XY"},
        {"a unit without a port in ConfigQkt.ini",
         {"-CP=FM33LC046N", "-LF=A.HEX"},
         "Download Failed, Error=0x51.\r\n",
         0,
         "3",
         "",
         1,
         false,
         "C3 : No port named in ConfigQkt.ini!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(prog / "ResDW.Txt");
        if (c.resultStuck) fs::create_directories(prog / "ResDW.Txt" / "old");
        fs::remove(prog / "KezLogX.cfg");
        if (!c.logCfg.empty()) std::ofstream(prog / "KezLogX.cfg", std::ios::binary) << c.logCfg;
        zqsim::TSimGang gang(root.string(), 2, 3);
        std::ofstream(prog / "ConfigQkt.ini", std::ios::binary)
            << "x\n[Connection]\nTOTDEV=" << c.totDev << "\nDEV1=COM3\nDEV2=COM4\n";
        EXPECT_EQ(RunProgram(prog, root, c.args), c.status) << "the program ends by itself, with its status";
        if (!c.resultStuck) {
            EXPECT_EQ(ReadAll(prog / "ResDW.Txt"), c.result);
        }
        if (!c.logLine.empty()) {
            std::string logs;
            for (const auto& log : fs::directory_iterator(prog / "VyrLogS"))
                logs += ReadAll(log.path());
            EXPECT_NE(logs.find(c.logLine), std::string::npos) << logs;
        }
        fs::remove_all(prog / "VyrLogS");
        for (int u = 0; u < gang.Count(); ++u) {
            EXPECT_EQ(gang.Unit(u).RequestCount(zqsim::TSimReq::DnldCode), c.codeBlocks) << "unit " << u;
            EXPECT_TRUE(gang.Unit(u).Violations().empty()) << "unit " << u;
        }
    }
}

} // namespace
