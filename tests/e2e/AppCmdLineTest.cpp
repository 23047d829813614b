// The real program started with a command line against simulated units: the unattended download
// and its one-line result file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "SimFwrFile.h"
#include "SimGang.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An environment variable to set, or to remove (no value).
using TEnvChange = std::pair<std::string, std::optional<std::string>>;

struct TRun {
    // The exit status, 128 + the signal's number when a signal ended the program, or -1 when it
    // had to be stopped after the real-time guard.
    int status = -1;
    std::string errText;
};

// A signal sent to the running program once `when` holds (asked every 10 ms while it runs, with
// the program's process id); signal 0 sends none, for a `when` that acts on its own.
struct TSignalAt {
    int signal = 0;
    std::function<bool(pid_t)> when;
};

// Runs the program in its folder with the device root, on the offscreen platform unless env
// changes that; through wrapper (a command that runs its arguments) when one is named; with the
// stop signals at their default action, as a shell starts it in the foreground. What the program
// writes to its error output is kept and copied to the test's.
TRun RunProgram(const fs::path& prog, const fs::path& root, const std::vector<std::string>& args,
                const std::vector<TEnvChange>& env = {}, const std::string& wrapper = {},
                const TSignalAt& signalAt = {}, const std::function<void()>& inChild = {}) {
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(prog.c_str()) != 0) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        for (const auto& [name, value] : env)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        dup2(errPipe[1], STDERR_FILENO);
        if (inChild) inChild();
        std::vector<char*> argv;
        if (!wrapper.empty()) argv.push_back(const_cast<char*>(wrapper.c_str()));
        argv.push_back(const_cast<char*>("./ZQ100VYR"));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    TRun run;
    bool stopped = false, signalDue = static_cast<bool>(signalAt.when);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(guard - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            stopped = true;
            break;
        }
        if (signalDue && signalAt.when(pid)) {
            if (signalAt.signal != 0) kill(pid, signalAt.signal);
            signalDue = false;
        }
        pollfd readable{errPipe[0], POLLIN, 0};
        if (poll(&readable, 1, signalDue ? 10 : static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(errPipe[0], chunk, sizeof chunk);
        if (n <= 0) break; // every writer has closed it: the program has ended
        run.errText.append(chunk, static_cast<size_t>(n));
    }
    close(errPipe[0]);
    std::fputs(run.errText.c_str(), stderr);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!stopped) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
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

    // The run as a user without privileges (nobody) when the test runs as root, whom permissions
    // do not stop: the folders on the way stay open to that user, Qt gets a runtime folder of the
    // user's own (in env), and `owned` become the user's. Returns what the program's child does
    // before it starts the program; nothing when the test is no root.
    std::function<void()> Unprivileged(std::vector<TEnvChange>& env, std::vector<fs::path> owned = {}) {
        if (geteuid() != 0) return {};
        fs::permissions(top, fs::perms(0755));
        const fs::path runtime = top / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms(0700));
        owned.push_back(runtime);
        for (const fs::path& p : owned)
            EXPECT_EQ(chown(p.c_str(), Nobody, Nobody), 0) << p;
        env.push_back({"XDG_RUNTIME_DIR", runtime.string()});
        return [] {
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(125);
        };
    }
    static constexpr uid_t Nobody = 65534;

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
         1,
         false,
         "Cannot read the key TOTDEV of " + (prog / "ConfigQkt.ini").string() +
             ": 'ABC' is not a valid integer value!"},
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
        EXPECT_EQ(RunProgram(prog, root, c.args).status, c.status)
            << "the program ends by itself, with its status";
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

// A run that can write neither its result line nor its run log says so on its error output, one
// line for each file with the reason, and ends with status 2: in a program folder the program may
// not write to (as root, whom permissions do not stop, it runs as a user without privileges), and
// with a result file on a full disk (the device that always is, put in place once the start-up
// has removed the old result).
TEST_F(AppCmdLine, ARunThatCannotWriteItsResultOrItsRunLogSaysSoOnItsErrorOutput) {
    const bool root_ = geteuid() == 0;
    const std::string result = (prog / "ResDW.Txt").string(), logs = (prog / "VyrLogS").string();
    const struct {
        const char* what;
        bool readOnly, fullDisk;
        std::vector<std::string> lines; // each a whole line of the error output, in this order
        int status = 2;
        std::string logCfg = ""; // KezLogX.cfg, when there is one
    } cases[] = {
        {"a read-only program folder",
         true,
         false,
         {"ZQ100VYR: Cannot create file \"" + result + "\": Permission denied.",
          "ZQ100VYR: Write Log File error! Cannot create folder \"" + logs + "\": Permission denied."}},
        {"a full disk",
         false,
         true,
         {"ZQ100VYR: Write error in file \"" + result + "\": No space left on device."}},
        {"a run log alone that cannot be written: the result line tells the failure",
         false,
         false,
         {"ZQ100VYR: Cannot create file \"/etc\": not a plain file."},
         1,
         "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=/etc\r\n[EndCfg]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(prog / "ResDW.Txt");
        fs::remove_all(prog / "VyrLogS");
        fs::remove(prog / "KezLogX.cfg");
        if (!c.logCfg.empty()) std::ofstream(prog / "KezLogX.cfg", std::ios::binary) << c.logCfg;
        zqsim::TSimGang gang(root.string(), 2, 3);
        std::ofstream(prog / "ConfigQkt.ini", std::ios::binary)
            << "x\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM4\n";
        std::function<void()> inChild;
        std::vector<TEnvChange> env;
        TSignalAt fill;
        if (c.readOnly && root_) {
            inChild = Unprivileged(env);
            for (int u = 0; u < gang.Count(); ++u)
                fs::permissions(gang.Unit(u).SlavePath(), fs::perms(0666));
        } else if (c.readOnly) {
            fs::permissions(prog, fs::perms(0555));
        } else if (c.fullDisk) {
            fill = {0, [&](pid_t) {
                        if (gang.Unit(1).RequestCount(zqsim::TSimReq::Probe) == 0) return false;
                        fs::create_symlink("/dev/full", prog / "ResDW.Txt");
                        return true;
                    }};
        }
        const TRun run = RunProgram(prog, root, {"-CP=FM33LC046N", "-LF=A.HEX"}, env, {}, fill, inChild);
        fs::permissions(prog, fs::perms(0755));
        EXPECT_EQ(run.status, c.status);
        size_t at = 0, told = 0;
        for (const std::string& line : c.lines) {
            at = run.errText.find(line + "\n", at);
            EXPECT_NE(at, std::string::npos) << line << "\nin: " << run.errText;
        }
        for (size_t p = 0; (p = run.errText.find("ZQ100VYR: ", p)) != std::string::npos; ++p)
            ++told;
        EXPECT_EQ(told, c.lines.size()) << "one line for each file";
        for (int u = 0; u < gang.Count(); ++u)
            EXPECT_EQ(gang.Unit(u).RequestCount(zqsim::TSimReq::DnldCode), 64u) << "the download went well";
    }
}

std::string RunLogs(const fs::path& folder);

// A port that the user may not open is told at the search with the fix (as root, whom permissions
// do not stop, the program runs as a user without privileges who owns the program folder); the
// run is stopped once the other unit has its probe, so its run log is written at once.
TEST_F(AppCmdLine, APortTheUserMayNotOpenIsToldAtTheSearchWithTheFix) {
    zqsim::TSimGang gang(root.string(), 2, 3);
    std::ofstream(prog / "ConfigQkt.ini", std::ios::binary)
        << "x\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM4\n";
    fs::permissions(gang.Unit(0).SlavePath(), fs::perms::none);
    fs::permissions(gang.Unit(1).SlavePath(), fs::perms(0666));
    std::vector<TEnvChange> env;
    const std::function<void()> asUser =
        Unprivileged(env, {prog, prog / "A.HEX", prog / "ConfigQkt.ini"}); // the run log is written
    const TRun run = RunProgram(
        prog, root, {"-CP=FM33LC046N", "-LF=A.HEX"}, env, {},
        {SIGTERM, [&](pid_t) { return gang.Unit(1).RequestCount(zqsim::TSimReq::Probe) > 0; }}, asUser);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadAll(prog / "ResDW.Txt"), "Download Failed, Error=0x50.\r\n");
    const std::string logs = RunLogs(prog / "VyrLogS");
    EXPECT_NE(logs.find("C1 : Cannot open COM3: permission denied, add the user to the group dialout!\r\n"),
              std::string::npos)
        << logs;
    EXPECT_EQ(gang.Unit(0).RequestCount(zqsim::TSimReq::Probe), 0u);
}

// An X display number that no server holds: neither its socket nor its lock file is there.
std::string UnservedXDisplay() {
    for (int n = 4000 + getpid() % 1000;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}

// A socket file that nobody listens on any more, as a compositor that died leaves it.
void MakeStaleSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}

TEST_F(AppCmdLine, WithoutAReachableDisplayTheProgramSaysHowToGoOnInOneLineAndEnds) {
    MakeStaleSocket(top / "wayland-gone");
    const std::string unserved = UnservedXDisplay();
    // Every case starts with no display and no platform named; the case adds its own.
    const std::vector<TEnvChange> none{
        {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"QT_QPA_PLATFORM", {}}, {"XDG_SESSION_TYPE", {}}};
    const std::string failLine = "Download Failed, Error=0x23.\r\n"; // the unsupported switch
    const struct {
        const char* what;
        std::vector<TEnvChange> env;
        std::vector<std::string> args;
        bool starts;              // else it prints the one line and ends at once
        std::string wrapper = {}; // a command that runs the program
    } cases[] = {
        {"no display named", {}, {}, false},
        {"an X display nobody serves, unattended",
         {{"DISPLAY", unserved}},
         {"-CP=FM33LC046N", "-LF=A.HEX"},
         false},
        {"a Wayland socket nobody listens on",
         {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", top.string()}},
         {"-XY"},
         false},
        {"the platform named in the environment", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-XY"}, true},
        {"the platform named on the command line", {}, {"-platform", "offscreen", "-XY"}, true},
        {"an X display that answers", {}, {"-XY"}, true, ZQ_WITH_XVFB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result of an earlier run: never to be read as this run's.
        std::ofstream(prog / "ResDW.Txt", std::ios::binary) << "Download Success\r\n";
        std::vector<TEnvChange> env = none;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const TRun run = RunProgram(prog, root, c.args, env, c.wrapper);
        const bool saysIt = run.errText.find("scripts/with-xvfb ./run") != std::string::npos;
        if (c.starts) {
            EXPECT_EQ(run.status, 1) << "the run ends by itself on its unsupported switch";
            EXPECT_EQ(ReadAll(prog / "ResDW.Txt"), failLine);
            EXPECT_FALSE(saysIt);
        } else {
            EXPECT_EQ(run.status, 3);
            EXPECT_TRUE(saysIt) << run.errText;
            EXPECT_NE(run.errText.find("desktop session"), std::string::npos) << run.errText;
            EXPECT_NE(run.errText.find("./run demo"), std::string::npos) << run.errText;
            EXPECT_EQ(std::count(run.errText.begin(), run.errText.end(), '\n'), 1) << run.errText;
            EXPECT_EQ(run.errText.back(), '\n');
            EXPECT_FALSE(fs::exists(prog / "ResDW.Txt")) << "the old result is gone, no new one written";
        }
    }
}

std::string RunLogs(const fs::path& folder) {
    std::string logs;
    std::error_code none;
    for (const auto& log : fs::directory_iterator(folder, none))
        logs += ReadAll(log.path());
    return logs;
}

// A stop signal ends a command-line run at once with its record: the reason in the run log, the
// failure line and status 1 (that nothing more goes to a unit is seen in virtual time, by the
// window's own tests). It ends the window as its Exit does, the run log written.
TEST_F(AppCmdLine, AStopSignalEndsARunWithItsRecordAndTheWindowAsItsExitDoes) {
    zqsim::TFwrFields firmware; // as current as the units: none is upgraded, no box waits at start
    firmware.Version = "V1.02";
    firmware.Image = zqsim::MakeFwrImage("V1.02", 3);
    ASSERT_TRUE(zqsim::WriteFwrFile((prog / "ZQ100VYR.FWR").string(), firmware));
    std::ofstream(prog / "ConfigQkt.ini", std::ios::binary)
        << "x\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM4\n";
    const std::vector<std::string> run = {"-CP=FM33LC046N", "-LF=A.HEX"};
    const std::string stopped = "The run was stopped from outside!";
    using zqsim::TSimReq;
    const struct {
        const char* what;
        int signal;
        std::vector<std::string> args; // none: the window
        TSimReq silentTo;              // unit 2 never answers it
        TSimReq stopAfter;             // unit 2 has one
    } cases[] = {
        {"SIGTERM in the search", SIGTERM, run, TSimReq::Probe, TSimReq::Probe},
        {"SIGINT in the search", SIGINT, run, TSimReq::Probe, TSimReq::Probe},
        {"SIGHUP in the search", SIGHUP, run, TSimReq::Probe, TSimReq::Probe},
        {"SIGTERM in the download", SIGTERM, run, TSimReq::DnldCode, TSimReq::DnldCode},
        {"SIGTERM to the window", SIGTERM, {}, TSimReq::Probe, TSimReq::Probe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool window = c.args.empty();
        fs::remove_all(prog / "VyrLogS");
        fs::remove(prog / "run.log");
        // The window's run log, of a few lines, goes to a file of the operator's.
        fs::remove(prog / "KezLogX.cfg");
        if (window)
            std::ofstream(prog / "KezLogX.cfg", std::ios::binary)
                << "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" << (prog / "run.log").string()
                << "\r\n[EndCfg]\r\n";
        std::ofstream(prog / "ResDW.Txt", std::ios::binary) << "Download Success\r\n";
        zqsim::TSimGang gang(root.string(), 2, 3);
        gang.Unit(1).InjectFault(c.silentTo, zqsim::TSimFault::Silence, zqsim::FaultForever);
        const auto stopAfter = c.stopAfter;
        const TRun ran =
            RunProgram(prog, root, c.args, {}, {},
                       {c.signal, [&](pid_t) { return gang.Unit(1).RequestCount(stopAfter) > 0; }});
        EXPECT_EQ(ran.status, window ? 0 : 1);
        if (window) {
            EXPECT_FALSE(fs::exists(prog / "ResDW.Txt"));
            EXPECT_TRUE(fs::exists(prog / "run.log")) << "the run log";
            EXPECT_EQ(ReadAll(prog / "run.log").find(stopped), std::string::npos);
        } else {
            EXPECT_EQ(ReadAll(prog / "ResDW.Txt"), "Download Failed, Error=0x50.\r\n");
            EXPECT_NE(RunLogs(prog / "VyrLogS").find(stopped), std::string::npos)
                << RunLogs(prog / "VyrLogS");
        }
        for (int u = 0; u < gang.Count(); ++u)
            EXPECT_TRUE(gang.Unit(u).Violations().empty()) << "no request cut short, unit " << u;
    }
}

// True once the process catches sig: its handler is installed.
bool CatchesSignal(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    return false;
}

// Without the firmware file the window's start-up tells so in a box that waits for a person. A
// stop that comes while the start-up runs, or while its box waits, ends the box as its OK would
// and then the window as its Exit does.
TEST_F(AppCmdLine, AStopSignalDuringTheWindowsStartUpBoxEndsTheWindow) {
    std::ofstream(prog / "KezLogX.cfg", std::ios::binary)
        << "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" << (prog / "run.log").string()
        << "\r\n[EndCfg]\r\n";
    const TRun ran =
        RunProgram(prog, root, {}, {}, {}, {SIGTERM, [](pid_t pid) { return CatchesSignal(pid, SIGTERM); }});
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ReadAll(prog / "run.log").find("File of \"ZQ100VYR.FWR\" not Found!"), std::string::npos)
        << "the run log";
}

// A command-line run on a platform that cannot start: Qt ends the program before the window
// exists, and no earlier run's result may be read as this one's.
TEST_F(AppCmdLine, ARunWhosePlatformCannotStartLeavesNoOldResultAndEndsWithAFailure) {
    const struct {
        const char* what;
        std::vector<TEnvChange> env;
        std::vector<std::string> args;
    } cases[] = {
        {"X named, no display", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", {}}}, {}},
        {"X named, a display nobody serves",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", UnservedXDisplay()}},
         {}},
        {"an unknown platform", {{"QT_QPA_PLATFORM", "nosuch"}}, {}},
        {"an unknown platform on the command line", {{"QT_QPA_PLATFORM", {}}}, {"-platform", "nosuch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(prog / "ResDW.Txt", std::ios::binary) << "Download Success\r\n";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-CP=FM33LC046N", "-LF=A.HEX"});
        const TRun run = RunProgram(prog, root, args, c.env);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, -1) << "it ends by itself";
        EXPECT_FALSE(fs::exists(prog / "ResDW.Txt"));
    }
}

} // namespace
