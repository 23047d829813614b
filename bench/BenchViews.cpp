// The window: filling the hex views, start-up to the window shown, idle CPU with units linked,
// and the hand-over of a port event to the GUI thread.
#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchSuites.h"
#include "BenchWindow.h"
#include "DefGlobals.h"
#include "HandOver.h"

extern char** environ;

namespace {

// Counts the paint events a widget gets.
class TPaintSpy : public QObject {
  public:
    explicit TPaintSpy(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
    int Paints = 0;
};

// The code view on its tab, in sight, filled from the image until it has painted. Large blocks
// come from fresh pages of the system (see BenchHexFill), as in a program that has just started.
TSample FillOnce(TBenchWindow& bench, uint32_t bytes) {
    TQuorinVyrPrg& w = bench.Window();
    w.ViewPageCtrl->SetActivePage(w.TabSheetFlash);
    w.HexViewer->SetRowCount(1);
    QCoreApplication::processEvents();
    FlashEndAdr = FlashStartAdr + bytes - 1;
    for (uint32_t i = 0; i < bytes; ++i)
        FlashBuf[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    ::malloc_trim(0);
    TPaintSpy spy(w.HexViewer->viewport());
    const double mem0 = ResidentBytes(), t0 = NowS();
    w.FillFlashView();
    while (spy.Paints == 0) // the view has caught up and painted the rows in sight
        QCoreApplication::processEvents();
    return {NowS() - t0, ResidentBytes() - mem0};
}

volatile uint8_t ImageSink;

// The copy of the image a view needs at least: its time and its bytes.
TSample CopyOnce(uint32_t bytes) {
    const double mem0 = ResidentBytes(), t0 = NowS();
    std::vector<uint8_t> copy(FlashBuf, FlashBuf + bytes);
    const double s = NowS() - t0, added = ResidentBytes() - mem0;
    ImageSink = copy[bytes / 2]; // keeps the copy from being optimised away
    return {s, added};
}

void BenchHexFill(int runs) {
    // Every block from 128 KiB up is mapped afresh and given back when freed: glibc would
    // otherwise raise that bound after the first free and serve later fills from pages in use.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    for (const uint32_t kib : {512u, 2048u}) {
        std::vector<TSample> time, memory;
        for (int i = 0; i < runs; ++i) {
            TBenchWindow bench(0, false); // a fresh view: no memory of an earlier fill to reuse
            bench.Window().show();
            const TSample fill = FillOnce(bench, kib * 1024), copy = CopyOnce(kib * 1024);
            time.push_back({fill.Figure, copy.Figure});
            memory.push_back({fill.Reference, copy.Reference});
        }
        const std::string name = "hex view fill " + std::to_string(kib) + " KiB";
        PrintRow(name + ": time against a copy of the image", "s", time);
        PrintRow(name + ": memory added against a copy of the image", "bytes", memory);
    }
}

// A started program and where its first window's first paint is reported.
class TStartedProgram {
  public:
    TStartedProgram(const std::string& exe, const std::string& deviceRoot) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        mark_ = fds[0];
        const int child = ::fcntl(fds[1], F_DUPFD, 3); // without close-on-exec: the program writes it
        ::close(fds[1]);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!IsOverridden(*e)) env.emplace_back(*e);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back(std::string("LD_PRELOAD=") + ZQ_START_MARK);
        env.push_back("ZQ_START_MARK_FD=" + std::to_string(child));
        env.push_back("ZQ_DEVICE_ROOT=" + deviceRoot);
        std::vector<char*> envp, argv = {const_cast<char*>(exe.c_str()), nullptr};
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        Started = NowS();
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int r = posix_spawn(&pid_, exe.c_str(), &quiet, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ::close(child);
        if (r != 0) throw std::runtime_error("cannot start " + exe);
    }
    ~TStartedProgram() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(mark_);
    }
    // Seconds from the start to the first paint of the program's first window.
    double UntilFirstWindow() {
        pollfd p{mark_, POLLIN, 0};
        char mark = 0;
        if (::poll(&p, 1, 20000) != 1 || ::read(mark_, &mark, 1) != 1)
            throw std::runtime_error("a started program showed no window");
        return NowS() - Started;
    }
    double Started = 0;

  private:
    static bool IsOverridden(const char* e) {
        for (const char* name : {"QT_QPA_PLATFORM=", "LD_PRELOAD=", "ZQ_START_MARK_FD=", "ZQ_DEVICE_ROOT="})
            if (std::strncmp(e, name, std::strlen(name)) == 0) return true;
        return false;
    }
    pid_t pid_ = -1;
    int mark_ = -1;
};

// From the start of the program's process to its first shown window, against a bare Qt program
// started the same way. The program runs from a temp program folder with a firmware file (a
// missing one would be told in a message box) and no ports.
TSample StartUpOnce() {
    TTempDir dir;
    const std::string prog = dir.Path() + "/ZQ100VYR", root = dir.Path() + "/root";
    std::filesystem::create_directories(root + "/dev");
    std::filesystem::copy_file(ZQ_PROGRAM, prog);
    std::ofstream(dir.Path() + "/ZQ100VYR.FWR") << "not a firmware image";
    const double program = TStartedProgram(prog, root).UntilFirstWindow();
    const double bare = TStartedProgram(ZQ_BARE_WINDOW, root).UntilFirstWindow();
    return {program, bare};
}

// CPU share of one core over some seconds of an idle event loop, with 10 units linked against
// the same window with none.
double IdleCpu(int units) {
    TBenchWindow bench(units, false);
    if (units > 0)
        bench.StartIdentified();
    else
        bench.Window().show();
    RunFor(0.5);
    const double t0 = NowS(), cpu0 = CpuS();
    RunFor(3);
    return (CpuS() - cpu0) / (NowS() - t0);
}

// A worker thread posts a task through the installed hand-over and waits until the GUI thread has
// run it; against two threads waking each other through a condition variable.
TSample HandOverOnce() {
    constexpr int Rounds = 200;
    std::mutex m;
    std::condition_variable cv;
    int ran = 0;
    double handOver = 0;
    std::thread worker([&] {
        for (int i = 0; i < Rounds; ++i) {
            const double t0 = NowS();
            platform::PostToGui([&] {
                std::lock_guard<std::mutex> g(m);
                ++ran;
                cv.notify_all();
            });
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return ran > i; });
            handOver += NowS() - t0;
        }
    });
    RunUntil(
        [&] {
            std::lock_guard<std::mutex> g(m);
            return ran == Rounds;
        },
        30);
    worker.join();

    int turn = 0;
    double pingPong = 0;
    std::thread echo([&] {
        for (int i = 0; i < Rounds; ++i) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return turn == 2 * i + 1; });
            ++turn;
            cv.notify_all();
        }
    });
    for (int i = 0; i < Rounds; ++i) {
        const double t0 = NowS();
        std::unique_lock<std::mutex> lock(m);
        ++turn;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == 2 * i + 2; });
        pingPong += NowS() - t0;
    }
    echo.join();
    return {handOver / Rounds * 1e3, pingPong / Rounds * 1e3};
}

// One repaint of a unit's gauge in the shown window, the way the event loop does it (through the
// window's backing store), against a progress bar of the same size painted by the style with the
// colour as a style sheet.
TSample GaugeRepaintOnce() {
    constexpr int Rounds = 200;
    TBenchWindow bench(0, false);
    TQuorinVyrPrg& w = bench.Window();
    w.show();
    w.LayoutGauges(10);
    QProgressBar styled(w.Gauge2->parentWidget());
    styled.setGeometry(w.Gauge2->geometry());
    styled.setStyleSheet("QProgressBar::chunk { background: #0000d0; }");
    styled.setRange(0, 3000);
    styled.show();
    w.Gauge2->hide();
    QCoreApplication::processEvents();
    w.Gauge1->SetMaxValue(3000);
    const auto timeRepaints = [&](const std::function<void(int)>& move, QWidget& widget) {
        const double t0 = NowS();
        for (int i = 1; i <= Rounds; ++i) {
            move(i * 15);
            widget.repaint();
        }
        return (NowS() - t0) / Rounds * 1e3;
    };
    const double gauge = timeRepaints(
        [&](int pos) {
            w.Gauge1->SetProgress(pos);
            w.Gauge1->setValue(pos); // what its repaint timer does
        },
        *w.Gauge1);
    const double reference = timeRepaints([&](int pos) { styled.setValue(pos); }, styled);
    return {gauge, reference};
}

} // namespace

void BenchViews(int runs) {
    BenchHexFill(runs);
    Measure("gauge repaint against a style-painted progress bar", "ms", runs, GaugeRepaintOnce);
}

void BenchStartUp(int runs) {
    Measure("start-up, process start to the window shown, against a bare Qt program", "s", runs, StartUpOnce);
    Measure("idle CPU share of one core, 10 units linked against none", "core", runs, [] {
        return TSample{IdleCpu(10), IdleCpu(0)};
    });
}

void BenchHandOver(int runs) {
    Measure("hand-over of a port event to the GUI thread against a thread wake-up", "ms", runs, HandOverOnce);
}
