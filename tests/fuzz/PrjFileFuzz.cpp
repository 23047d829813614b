// The project reader over arbitrary file contents; a file it takes is applied as the opener would.
// Each input is read twice: as it stands, and with the 32-bit sum of all its bytes appended, so
// that an input ending where the stored sum belongs is taken and its contents reach the checks
// behind the sum.
#include <cstdint>
#include <span>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FuzzSupport.h"
#include "HdlPrjRdWtRT.h"

namespace {

using fuzz::Check;

// Whatever a taken file claims, the image bounds it sets stay inside the buffers.
void CheckLoaded() {
    Check(ChipName.size() <= 20 && ObjFileName.size() <= 48);
    Check(FlashPageCnt * 256u <= FlashBufSize);
}

void ReadOnce(std::span<const uint8_t> file) {
    ResetSharedState();
    fuzz::ScribbleBuffers();
    CmdLinMode = 1;
    PrjFileVer = 0xEE;
    fuzz::TStateSnapshot before;
    const TPrjResult result = LoadPrjData(file, nullptr);
    Check(result == prOk || result == prBadMagic || result == prNoCfg || result == prNoMfm ||
          result == prNoEep || result == prSumErr);
    if (result != prOk) {
        // Nothing of a refused file is taken.
        Check(before.Unchanged() && PrjFileVer == 0xEE);
        return;
    }
    before.Allow(PrjFileVer).Allow(PrgModelCode).Allow(ChipName).Allow(ObjFileName).Allow(FlashAcc32);
    before.Allow(FileAcc32).Allow(FlashSizeKB).Allow(FileStartAdr).Allow(FileEndAdr).Allow(PrjFlags);
    before.Allow(FlashPageCnt).Allow(CfgSize).Allow(EepSize).Allow(FlashStartAdr).Allow(CfgStartAdr);
    before.Allow(EepStartAdr).Allow(FlashAcc16).Allow(FlashChk16).Allow(EepAcc16).Allow(EepChk16);
    before.Allow(CfgAcc16).Allow(CfgChk16).Allow(SnStep).Allow(PrjCfgBuf).Allow(FlashBuf).Allow(EepBuf);
    Check(before.Unchanged());
    CheckLoaded();

    fuzz::TStateSnapshot loaded;
    ApplyPrjCfgBlk();
    loaded.Allow(PrgModelCode)
        .Allow(ChipSeriesCode)
        .Allow(ChipPartIdx)
        .Allow(AutoStartEn)
        .Allow(FlashPageCnt);
    loaded.Allow(EepSize).Allow(CfgPageSize).Allow(CfgSize).Allow(EepPageSize).Allow(SnCfgFlags);
    loaded.Allow(PrgCfgFlags)
        .Allow(RunCfgFlags)
        .Allow(SeriesCfgFlags)
        .Allow(EraseCfgFlags)
        .Allow(ChipCfgFlags);
    loaded.Allow(EepPrgEn).Allow(OpbWriteEn).Allow(FlashStartAdr).Allow(VddOnTime).Allow(PwDnTime);
    loaded.Allow(InStbTime).Allow(OutStbTime).Allow(FlashChk16).Allow(FlashAcc16).Allow(EepChk16);
    loaded.Allow(EepAcc16).Allow(CfgChk16).Allow(CfgAcc16).Allow(OpbCountCode).Allow(RtmTime).Allow(SnEnable);
    loaded.Allow(SnLen).Allow(SnAddr).Allow(SnStart).Allow(CountCtrl).Allow(CountLimit).Allow(CfgBuf);
    loaded.Allow(CfgEndAdr).Allow(FlashEndAdr).Allow(EepEndAdr);
    Check(loaded.Unchanged());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadOnce({data, size});
    std::vector<uint8_t> summed(data, data + size);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    for (int i = 0; i < 4; ++i)
        summed.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    ReadOnce(summed);
    return 0;
}
