/*
 * Resets the selected chip, object-file state, sizes, addresses, counters and timings to
 * fresh-start values, and clears each unit's reply state, port name and awaited reply. It then
 * binds every unit's port and gauge to the main window's components.
 */
#include "DefFlags.h"
#include "DefGlobals.h"

void InitDevCfg() {
    ObjFileName.clear();
    ChipName.clear();
    FlashSizeKB = EepSize = CfgSize = EepPageSize = CfgPageSize = 0;
    FlashAcc32 = FileAcc32 = FileAux32 = CountLimit = 0;
    CountCtrl = SnEnable = 0;
    VddOnTime = PwDnTime = 10;   // 100 ms each
    InStbTime = OutStbTime = 17; // 510 ms each
    AutoStartEn = DnldDoneCnt = DnldFailCnt = DevCount = ChipPartIdx = ChipSeriesCode = 0;
    EepStartAdr = EepEndAdr = CfgStartAdr = FlashStartAdr = FlashEndAdr = 0;
    DataLoaded = ChipSelected = 0;
    for (int n = 0; n < MaxUnits; ++n) {
        RxLen[n] = BlkCnt[n] = BlkTotal[n] = 0;
        NgCnt[n] = OkCnt[n] = 0;
        ComPortName[n].clear();
        RxTimeOut[n] = 200; // 2 s
        PendCmd[n] = pcInit;
        TimedGauge[n] = UnitBusy[n] = FmWrUnitBusy[n] = DevLinked[n] = AutoSeq[n] = 0;
    }
    // With no MainWnd, both arrays hold nullptr for every unit.
    for (int n = 0; n < MaxUnits; ++n) {
        CommArr[n] = MainWnd ? MainWnd->CommComponent(n) : nullptr;
        GaugeArr[n] = MainWnd ? MainWnd->GaugeComponent(n) : nullptr;
    }
}
