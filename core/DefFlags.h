#pragma once
// The control flag bytes and the flag words and bytes that travel in the parameter block and the
// project file. Program-wide, GUI thread only, zero at program start.
#include <cstdint>

struct TDefFlagsData {
    // Control flags, bytes 32..37 of every parameter block, in this order
    uint8_t SnCfgFlags, PrgCfgFlags, RunCfgFlags, SeriesCfgFlags, EraseCfgFlags, ChipCfgFlags;
    uint8_t PrjFlags, OpbCountCode;
    uint16_t RdLength, RtmTime, CfgChk16, CfgAcc16;
    uint8_t EepLoaded, CfgLoaded, EepPrgEn, OpbWriteEn;
    uint32_t BinLoadOfs, RdStartAdr;
};

extern TDefFlagsData DefFlagsData;

#define ZQ_FLAG(name) inline auto& name = DefFlagsData.name
ZQ_FLAG(SnCfgFlags);
ZQ_FLAG(PrgCfgFlags);
ZQ_FLAG(RunCfgFlags);
ZQ_FLAG(SeriesCfgFlags);
ZQ_FLAG(EraseCfgFlags);
ZQ_FLAG(ChipCfgFlags);
ZQ_FLAG(PrjFlags);
ZQ_FLAG(OpbCountCode);
ZQ_FLAG(RdLength);
ZQ_FLAG(RtmTime);
ZQ_FLAG(CfgChk16);
ZQ_FLAG(CfgAcc16);
ZQ_FLAG(EepLoaded);
ZQ_FLAG(CfgLoaded);
ZQ_FLAG(EepPrgEn);
ZQ_FLAG(OpbWriteEn);
ZQ_FLAG(BinLoadOfs);
ZQ_FLAG(RdStartAdr);
#undef ZQ_FLAG
