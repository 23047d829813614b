// Feeds arbitrary bytes to the receive path of one unit, cut into chunks, in every link state.
// Byte 0 picks the unit's state, byte 1 the chunk length; the rest is what the unit "sent". Only
// that unit's slots (and the gang's device count and upgrade flag) may change: a frame that runs
// out of a unit's buffer lands in the next unit's, which the snapshot sees.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DefGlobals.h"
#include "FuzzSupport.h"
#include "HdlComRx.h"

namespace {
fuzz::TCountMemo Memo;

// A handler that touches every byte it was given, so a length beyond the reply shows up.
volatile uint32_t Sink;
void Touch(uint8_t unit, uint16_t len) {
    fuzz::Check(len <= CmdBufSize);
    uint32_t sum = 0;
    for (uint16_t i = 0; i < len; ++i)
        sum += CmdBuf[unit][i];
    Sink = sum;
}
void Reply(uint8_t, uint8_t unit, uint16_t len) {
    Touch(unit, len);
}

const TPendCmd Awaited[4] = {pcErase, pcRdCode, pcFmWrUpgrade, pcNone};

void SetUpUnit(uint8_t mode, uint8_t unit) {
    LogMemo = &Memo;
    RegisterReplyHandler(pcErase, Reply);
    RegisterReplyHandler(pcRdCode, Reply);
    RegisterStatusReportHandler(Touch);
    RxLen[unit] = 0;
    DevLinked[unit] = mode & 1;
    PendCmd[unit] = Awaited[(mode >> 1) & 3];
    FmWrValid = (mode >> 3) & 1;
    FmWrStartAdr = 0x1000;
    FmWrEndAdr = static_cast<uint16_t>(0x1000 + ((mode >> 4) & 3) * 0x400);
    std::memset(FmWrVersion, 0, sizeof FmWrVersion);
    if (mode & 0x40) std::strcpy(FmWrVersion, "V1.03");
}

// Everything of one unit's that receiving may change, its upgrade's start included.
void AllowUnit(fuzz::TStateSnapshot& state, uint8_t unit) {
    state.Allow(RxBuf[unit])
        .Allow(RxFrameBuf[unit])
        .Allow(CmdBuf[unit])
        .Allow(TxBuf[unit])
        .Allow(RxLen[unit]);
    state.Allow(RxTimeOut[unit]).Allow(DevLinked[unit]).Allow(PendCmd[unit]).Allow(UnitBusy[unit]);
    state.Allow(TimedGauge[unit]).Allow(FmWrUnitBusy[unit]).Allow(BlkCnt[unit]).Allow(BlkTotal[unit]);
    state.Allow(FmWrRecord.NoEffect[unit])
        .Allow(DevCount)
        .Allow(UnitRoll)
        .Allow(FmWrBusy)
        .Allow(FmWrRecord.DonePorts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t unit = data[0] >> 7 ? 9 : 0;
    ResetSharedState();
    fuzz::ScribbleBuffers();
    SetUpUnit(data[0], unit);
    fuzz::TStateSnapshot before;
    const size_t chunk = data[1] ? data[1] * 16u : 2048u;
    for (size_t at = 2; at < size; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        HdlComRxData(data + at, static_cast<uint16_t>(n), unit);
    }
    fuzz::Check(RxLen[unit] <= RxBufSize);
    AllowUnit(before, unit);
    fuzz::Check(before.Unchanged());
    LogMemo = nullptr;
    return 0;
}
