// The window: filling the hex views, start-up to the window shown, idle CPU with units linked,
// and the hand-over of a port event to the GUI thread.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchSuites.h"
#include "BenchWindow.h"
#include "DefGlobals.h"
#include "HandOver.h"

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

TSample FillOnce(TBenchWindow& bench, uint32_t bytes) {
    TQuorinVyrPrg& w = bench.Window();
    w.HexViewer->SetRowCount(1);
    QCoreApplication::processEvents();
    FlashEndAdr = FlashStartAdr + bytes - 1;
    for (uint32_t i = 0; i < bytes; ++i)
        FlashBuf[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    const double heap0 = HeapBytes(), t0 = NowS();
    w.FillFlashView();
    QCoreApplication::processEvents(); // the view has caught up and painted
    return {NowS() - t0, HeapBytes() - heap0};
}

volatile uint8_t ImageSink;

// The copy of the image a view needs at least: its time and its bytes.
TSample CopyOnce(uint32_t bytes) {
    const double heap0 = HeapBytes(), t0 = NowS();
    std::vector<uint8_t> copy(FlashBuf, FlashBuf + bytes);
    const double s = NowS() - t0, added = HeapBytes() - heap0;
    ImageSink = copy[bytes / 2]; // keeps the copy from being optimised away
    return {s, added};
}

void BenchHexFill(int runs) {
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

// From the window's construction to its first paint, against a bare window of the same size.
TSample StartUpOnce() {
    double t0 = NowS();
    double program = 0, bare = 0;
    {
        TBenchWindow bench(0, false);
        TPaintSpy spy(&bench.Window());
        bench.Window().show();
        RunUntil([&] { return spy.Paints > 0; }, 10);
        program = NowS() - t0;
    }
    t0 = NowS();
    QWidget plain;
    plain.resize(919, 620);
    TPaintSpy spy(&plain);
    plain.show();
    RunUntil([&] { return spy.Paints > 0; }, 10);
    bare = NowS() - t0;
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

} // namespace

void BenchViews(int runs) {
    BenchHexFill(runs);
}

void BenchStartUp(int runs) {
    Measure("start-up to the window shown against a bare window", "s", runs, StartUpOnce);
    Measure("idle CPU share of one core, 10 units linked against none", "core", runs, [] {
        return TSample{IdleCpu(10), IdleCpu(0)};
    });
}

void BenchHandOver(int runs) {
    Measure("hand-over of a port event to the GUI thread against a thread wake-up", "ms", runs, HandOverOnce);
}
