/*
 * Runs once per 10 ms timer tick. For each busy unit it advances a timed gauge, counts down the
 * reply time-out, and ends the unit failed when the time-out reaches zero. It then calls
 * LeaveSnRunsOfIdleUnits.
 */
#include "UnitTimer.h"

#include "DefGlobals.h"
#include "LanguagSX.h"
#include "SerialRuns.h"
#include "UnitLog.h"
#include "UnitProgress.h"

void TickUnitTimeOuts() {
    for (uint8_t u = 0; u < MaxUnits; ++u) {
        if (!UnitBusy[u]) continue;
        if (TimedGauge[u] && GaugeArr[u]) GaugeArr[u]->SetProgress(GaugeArr[u]->Progress() + 1);
        if (RxTimeOut[u] > 0) --RxTimeOut[u];
        // A unit armed with 0 ticks times out at its first tick. EndUnitProgress clears UnitBusy,
        // so each time-out is logged only once.
        if (RxTimeOut[u] == 0) {
            LogUnitMsg(SelLangStr("Command Execute Time Out!", "命令执行超时!"), u);
            EndUnitProgress(true, u);
        }
    }
    LeaveSnRunsOfIdleUnits();
}
