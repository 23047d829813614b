#pragma once
// Program-wide state: buffers, per-unit arrays, chip, file and run scalars. All of it lives for the
// whole run, is touched on the GUI thread only, and starts zero-filled. The names below are the
// variables the rest of the program reads and writes directly.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "UnitTypes.h"
#include "WindowLinks.h"

// A unit's first firmware upgrade in the program run, as the search deadline counts it.
enum class TFmWrFirst : uint8_t { ffNone, ffRunning, ffEnded };

// The upgrade-once record of the program run; kept and read by HdlFmWrUpX alone. The ports on
// which an upgrade was started: a unit is upgraded at most once per port name (a hang-up, a new
// search or a reopen keep the mark). Per unit: whether it answered but cannot be upgraded (an
// older firmware still after its port's upgrade, or the generic firmware without a valid firmware
// file; until its line hangs up), and how far its first upgrade has come.
struct TFmWrRecord {
    std::set<std::string> DonePorts;
    uint8_t NoEffect[UnitSlots];
    TFmWrFirst First[UnitSlots];
};

// The roll call of an unattended run's search: the ports on which a programmer answered, with what
// became of it; kept by link/UnitRoll alone.
struct TRollEntry {
    std::string Port;
    TRollMark Mark;
    bool Linked;  // identified in this search and on its line since
    bool Counted; // DevCount holds it in this search (a unit counts once, however often it answers)
    bool Lost;    // its line hung up after it answered; it is back once it answers again
    TRollVerdict Verdict;
};
struct TUnitRoll {
    std::vector<TRollEntry> Ports; // in the order of their first answer
    bool HandedOver;               // the run went on to its downloads
    TRollVerdict First;            // the first verdict given: the run's code
};

struct TDefGlobalsData {
    // Code-flash image area
    uint8_t FlashBuf[FlashBufSize];
    uint32_t FlashStartAdr, FlashEndAdr, FlashMaxAdr, FlashBufOfs;
    uint16_t FlashSizeKB, FlashPageCnt;
    uint8_t DataLoaded, FlashReadDone;
    // EEP (data-flash) image area; both bounds 0xFFFFFFFF when the chip has none
    uint8_t EepBuf[EepBufSize];
    uint32_t EepStartAdr, EepEndAdr;
    uint16_t EepSize, EepPageSize;
    // CFG (option-byte) image area, laid out as TOpbImage
    uint8_t CfgBuf[CfgBufSize];
    uint32_t CfgStartAdr, CfgEndAdr;
    uint16_t CfgPageSize, CfgSize;
    // Image checksums
    uint16_t FlashCrc16, AllDataCrc16, FlashChk16, FlashAcc16, EepChk16, EepAcc16;
    uint32_t FlashAcc32;
    uint8_t ChkSumReady;
    // Object file
    std::string ObjFileName;
    uint32_t FileStartAdr, FileEndAdr, FileAcc32, FileAux32;
    // Selected chip
    std::string ChipName;
    uint8_t ChipSeriesCode, ChipPartIdx, ChipSelected, PrgModelCode;
    // Job settings
    uint8_t SnEnable, SnOnline, SnBigEndian, SnLen;
    uint16_t SnStep;
    uint32_t SnStart, SnAddr;
    uint8_t CountCtrl;
    uint32_t CountLimit;
    uint8_t InStbTime, OutStbTime, VddOnTime, PwDnTime, AutoStartEn;
    uint8_t OpbEditable;
    // Per-unit state (slot 10 is never used)
    std::string ComPortName[UnitSlots];
    ICommPort* CommArr[UnitSlots];
    IGauge* GaugeArr[UnitSlots];
    uint8_t DevLinked[UnitSlots], PendCmd[UnitSlots], UnitBusy[UnitSlots], TimedGauge[UnitSlots];
    uint8_t AutoSeq[UnitSlots], FmWrUnitBusy[UnitSlots];
    TFmWrRecord FmWrRecord;
    TUnitRoll UnitRoll;
    uint16_t RxTimeOut[UnitSlots], RxLen[UnitSlots], BlkCnt[UnitSlots], BlkTotal[UnitSlots];
    uint32_t OkCnt[UnitSlots], NgCnt[UnitSlots];
    // Serial-number settings and number of the unit's current run
    TUnitSn RunSn[UnitSlots];
    // Runs with serial numbers on that have not ended, and the numbers they hold beyond SnStart
    TSnRun SnRuns[MaxUnits];
    uint32_t SnReserved;
    // Per-unit frame buffers
    uint8_t CmdBuf[UnitSlots][CmdBufSize];
    uint8_t TxBuf[UnitSlots][TxBufSize];
    uint8_t RxFrameBuf[UnitSlots][RxFrameBufSize];
    uint8_t RxBuf[UnitSlots][RxBufSize];
    // Run, device search, command line, firmware
    std::string AppDir;
    ILogMemo* LogMemo;
    uint8_t TotDev, DevCount, DnldDoneCnt, FindDevReq;
    // Units whose download ended failed (result code, time-out, receive error)
    uint8_t DnldFailCnt;
    uint8_t CmdLinMode, CmdLinErrFlag, CmdLinErrCode, CmdLinAutoClose;
    uint8_t FmWrValid, FmWrBusy;
    char FmWrVersion[16];
    uint8_t FmWrBuf[FmWrBufSize];
    uint16_t FmWrBodyLen, FmWrEndAdr, FmWrStartAdr;
    uint8_t PrjCfgBuf[PrjCfgBufSize];
};

extern TDefGlobalsData DefGlobalsData;

// The main window as the lower layers reach it; set by the main window when it is created.
extern IMainWindowLink* MainWnd;

// Resets every variable of DefGlobals and DefFlags to zero / empty (program start). Tests call it
// between cases.
void ResetSharedState();

#define ZQ_GLOBAL(name) inline auto& name = DefGlobalsData.name
ZQ_GLOBAL(FlashBuf);
ZQ_GLOBAL(FlashStartAdr);
ZQ_GLOBAL(FlashEndAdr);
ZQ_GLOBAL(FlashMaxAdr);
ZQ_GLOBAL(FlashBufOfs);
ZQ_GLOBAL(FlashSizeKB);
ZQ_GLOBAL(FlashPageCnt);
ZQ_GLOBAL(DataLoaded);
ZQ_GLOBAL(FlashReadDone);
ZQ_GLOBAL(EepBuf);
ZQ_GLOBAL(EepStartAdr);
ZQ_GLOBAL(EepEndAdr);
ZQ_GLOBAL(EepSize);
ZQ_GLOBAL(EepPageSize);
ZQ_GLOBAL(CfgBuf);
ZQ_GLOBAL(CfgStartAdr);
ZQ_GLOBAL(CfgEndAdr);
ZQ_GLOBAL(CfgPageSize);
ZQ_GLOBAL(CfgSize);
ZQ_GLOBAL(FlashCrc16);
ZQ_GLOBAL(AllDataCrc16);
ZQ_GLOBAL(FlashChk16);
ZQ_GLOBAL(FlashAcc16);
ZQ_GLOBAL(EepChk16);
ZQ_GLOBAL(EepAcc16);
ZQ_GLOBAL(FlashAcc32);
ZQ_GLOBAL(ChkSumReady);
ZQ_GLOBAL(ObjFileName);
ZQ_GLOBAL(FileStartAdr);
ZQ_GLOBAL(FileEndAdr);
ZQ_GLOBAL(FileAcc32);
ZQ_GLOBAL(FileAux32);
ZQ_GLOBAL(ChipName);
ZQ_GLOBAL(ChipSeriesCode);
ZQ_GLOBAL(ChipPartIdx);
ZQ_GLOBAL(ChipSelected);
ZQ_GLOBAL(PrgModelCode);
ZQ_GLOBAL(SnEnable);
ZQ_GLOBAL(SnOnline);
ZQ_GLOBAL(SnBigEndian);
ZQ_GLOBAL(SnLen);
ZQ_GLOBAL(SnStep);
ZQ_GLOBAL(SnStart);
ZQ_GLOBAL(SnAddr);
ZQ_GLOBAL(CountCtrl);
ZQ_GLOBAL(CountLimit);
ZQ_GLOBAL(InStbTime);
ZQ_GLOBAL(OutStbTime);
ZQ_GLOBAL(VddOnTime);
ZQ_GLOBAL(PwDnTime);
ZQ_GLOBAL(AutoStartEn);
ZQ_GLOBAL(OpbEditable);
ZQ_GLOBAL(ComPortName);
ZQ_GLOBAL(CommArr);
ZQ_GLOBAL(GaugeArr);
ZQ_GLOBAL(DevLinked);
ZQ_GLOBAL(PendCmd);
ZQ_GLOBAL(UnitBusy);
ZQ_GLOBAL(TimedGauge);
ZQ_GLOBAL(AutoSeq);
ZQ_GLOBAL(FmWrUnitBusy);
ZQ_GLOBAL(FmWrRecord);
ZQ_GLOBAL(UnitRoll);
ZQ_GLOBAL(RxTimeOut);
ZQ_GLOBAL(RxLen);
ZQ_GLOBAL(BlkCnt);
ZQ_GLOBAL(BlkTotal);
ZQ_GLOBAL(OkCnt);
ZQ_GLOBAL(NgCnt);
ZQ_GLOBAL(RunSn);
ZQ_GLOBAL(SnRuns);
ZQ_GLOBAL(SnReserved);
ZQ_GLOBAL(CmdBuf);
ZQ_GLOBAL(TxBuf);
ZQ_GLOBAL(RxFrameBuf);
ZQ_GLOBAL(RxBuf);
ZQ_GLOBAL(AppDir);
ZQ_GLOBAL(LogMemo);
ZQ_GLOBAL(TotDev);
ZQ_GLOBAL(DevCount);
ZQ_GLOBAL(DnldDoneCnt);
ZQ_GLOBAL(DnldFailCnt);
ZQ_GLOBAL(FindDevReq);
ZQ_GLOBAL(CmdLinMode);
ZQ_GLOBAL(CmdLinErrFlag);
ZQ_GLOBAL(CmdLinErrCode);
ZQ_GLOBAL(CmdLinAutoClose);
ZQ_GLOBAL(FmWrValid);
ZQ_GLOBAL(FmWrBusy);
ZQ_GLOBAL(FmWrVersion);
ZQ_GLOBAL(FmWrBuf);
ZQ_GLOBAL(FmWrBodyLen);
ZQ_GLOBAL(FmWrEndAdr);
ZQ_GLOBAL(FmWrStartAdr);
ZQ_GLOBAL(PrjCfgBuf);
#undef ZQ_GLOBAL

// The start-up reset of the shared device state and the binding of units 0..9 to the main window's
// port components and gauges (through MainWnd).
void InitDevCfg();
