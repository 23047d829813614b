/*
 * Runs a main window against simulated units for the benchmarks. TBenchWindow resets shared state,
 * points the device root and the program path into a temp folder, starts the simulator when units
 * are asked for, and builds the window; its destructor undoes these steps in reverse order.
 * RunUntil and RunFor spin a nested event loop until a condition holds or a guard time passes.
 */
#include "BenchWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "CommFactory.h"
#include "DefGlobals.h"
#include "ProgramPath.h"

bool RunUntil(const std::function<bool()>& done, double guardS) {
    const double deadline = NowS() + guardS;
    // A condition that already holds returns without entering the nested loop.
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    // Rare enough to cost next to nothing beside the program's own 10 ms timer: the CPU figures
    // count the bench's process, this poll included.
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || NowS() > deadline) loop.quit();
    });
    poll.start();
    loop.exec();
    // The condition is read again after the loop, so a loop that ended on the deadline yields
    // false unless the condition came true meanwhile.
    return done();
}

void RunFor(double s) {
    const double end = NowS() + s;
    // The guard is one second past the span, so the deadline does not cut the wait short.
    RunUntil([&] { return NowS() >= end; }, s + 1);
}

TBenchWindow::TBenchWindow(int units, bool paced) {
    ResetSharedState();
    const std::string root = dir_.Path() + "/root", prog = dir_.Path() + "/prog";
    std::filesystem::create_directories(root + "/dev");
    std::filesystem::create_directories(prog);
    ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
    platform::SetProgramFilePathOverride(prog + "/ZQ100VYR");
    if (units > 0) sim_ = std::make_unique<TSimProcess>(root, prog + "/ConfigQkt.ini", units, paced);
    window_ = std::make_unique<TQuorinVyrPrg>(std::vector<std::string>{}, DefaultCommFactory());
    units_ = units;
}

TBenchWindow::~TBenchWindow() {
    // The window goes first, and its pending events are processed before the simulator stops.
    window_.reset();
    QCoreApplication::processEvents();
    sim_.reset();
    platform::SetProgramFilePathOverride({});
    ResetSharedState();
}

void TBenchWindow::StartIdentified() {
    window_->show();
    // Done once every unit has been counted and Timer2 has stopped; otherwise it throws after 30
    // s.
    if (!RunUntil([this] { return DevCount == units_ && !window_->Timer2->Enabled(); }, 30))
        throw std::runtime_error("the units were not identified");
}
