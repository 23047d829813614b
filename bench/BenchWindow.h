#pragma once
// The operator window in this process, with the real serial-port components, the real hand-over
// and the real clock, in a temp program folder whose units live in a simulator process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "KQ2xVyrMain.h"
#include "SimProcess.h"

// Runs the event loop until done() holds or guardS seconds have passed; tells which.
bool RunUntil(const std::function<bool()>& done, double guardS);
// Runs the event loop for s seconds.
void RunFor(double s);

class TBenchWindow {
  public:
    // units 0: no simulator and no connection file.
    TBenchWindow(int units, bool paced);
    ~TBenchWindow();
    // Shows the window and waits until every unit is identified and the search timer has stopped.
    void StartIdentified();

    TQuorinVyrPrg& Window() { return *window_; }
    TSimProcess& Sim() { return *sim_; }

  private:
    TTempDir dir_;
    std::unique_ptr<TSimProcess> sim_;
    std::unique_ptr<TQuorinVyrPrg> window_;
    int units_ = 0;
};
