/*
 * Turns a unit's command into what the operator sees. StartUnitProgress arms the unit's busy flag,
 * reply time-out and gauge. EndUnitProgress clears the busy flag and PendCmd and fills the gauge.
 * ShowCmdResult ends the command by its result code and logs the code's text. The state lives in
 * per-unit arrays indexed by unit, which the 10 ms timer also reads while it counts RxTimeOut
 * down. Result texts come from a fixed table, and any code the table does not list gets a generic
 * text.
 */
#include "UnitProgress.h"

#include <cstdio>

#include "DefGlobals.h"
#include "DevResult.h"
#include "LanguagSX.h"
#include "UnitLog.h"

namespace {
// One row of the result table: a result code with its English and Chinese texts.
struct TResultText {
    uint8_t code;
    const char* english;
    const char* chinese;
};

// CmdResultText searches this table in order and stops at the first row whose code matches.
const TResultText ResultTexts[] = {
    {0x00, "Operation Success!", "操作成功！"},
    {0x06, "Operation Success!", "操作成功！"},
    {0x13, "Chip has been Read Out Protected!", "芯片已经被读保护！"},
    {0x15, "Command Execute Failed!", "命令执行失败!"},
    {0x20, "Packet Error!", "数据包错误！"},
    {0x25, "Unknow Command or not Support!", "命令不正确或不认识!"},
    {0x2C, "Flash Memory Error!", "Flash Memory错误！"},
    {0x31, "Data Verify error!", "数据编程校验错误!"},
    {0x34, "Chip check Sum unmatched!", "芯片校验和不正确！"},
    {0x36, "Chip error!", "芯片型号错误或不存在!"},
    {0x38, "Manufacturing error!", "芯片型号与厂家不匹配!"},
    {0x40, "Command Execute Time Out!", "命令执行超时!"},
    {0x45, "Command Execute Error!", "命令执行错误!"},
    {0x47, "Write S/N Error!", "写序列好数据错误"},
    {0x60, "Programming Interface error: No Response!", "编程接口错误：无响应!"},
    {0x61, "Programming Interface error: Get Device Code!", "编程接口错误：Get Device Code!"},
    {0x62, "Programming Interface error: Get Device Code!", "编程接口错误：Get Device Code!"},
    {0x63, "Programming Interface error: Get Clock Mode!", "编程接口错误：Get Clock Mode!"},
    {0x64, "Programming Interface error: Set Clock Mode!", "编程接口错误：Set Clock Mode!"},
    {0x65, "Programming Interface error: Get Multi-Ratio!", "编程接口错误：Get Multi-Ratio!"},
    {0x66, "Programming Interface error: Set Frequency!", "编程接口错误：Set Frequency!"},
    {0x67, "Programming Interface error: Get Erase Block!", "编程接口错误：Get Erase Block!"},
    {0x68, "Programming Interface error: Set New Bit Rate!", "编程接口错误：Set New Bit Rate!"},
    {0x69, "Programming Interface error: New Baud Rate no Response!",
     "编程接口错误：New Baud Rate no Response!"},
    {0x6A, "Programming Interface error: Check ID Statu!", "编程接口错误：Check ID Statu!"},
    {0x6B, "Programming Interface error: Read Lock Bits!", "编程接口错误：Read Lock Bits!"},
    {0x84, "Programming Interface error: Select Bit Rate Error!", "编程接口错误：速率选择错误!"},
    {0x85, "Programming Interface error: Set Bit Rate error!", "编程接口错误：输入频率错误!"},
    {0x86, "Programming Interface error: Frequency Multilier Error!", "编程接口错误：频率倍率错误!"},
    {0x87, "Programming Interface error: Operation Frequence Error!", "编程接口错误：操作频率错误!"},
    {0xA6, "USB RX Time Out!", "USB设备接收超时！"},
    {0xB2, "ID is not unmatched!", "ID 检查错误或不匹配!"},
    {0xE0, "USB Communication Error!", "USB设备通讯错误！"},
};

// "0%d/0x%0.2x" of the generic text: a literal 0, the code in decimal, the code in upper-case hex.
std::string GenericResultText(uint8_t code) {
    // The longest result is "0255/0xFF", which is 9 characters plus the terminator, so 16 bytes
    // always suffice. For example, code 0x2D gives "045/0x2D".
    char num[16];
    std::snprintf(num, sizeof num, "0%d/0x%02X", code, code);
    return SelLangStr(std::string("Opertaion Failed! Error Code : ") + num + ".",
                      std::string("操作失败！错误代码: ") + num);
}

// Only these pending steps make a failed end count in DnldFailCnt.
bool IsDnldStep(uint8_t pend) {
    return pend == pcDnldCfg || pend == pcDnldCode || pend == pcDnldData;
}

bool IsSuccess(uint8_t code) {
    return code == drOk || code == drSuccess;
}
} // namespace

// For example, 0x31 gives "Data Verify error!" in English, while 0x99 is not in the table and
// falls through to the generic text.
std::string CmdResultText(uint8_t code) {
    for (const TResultText& t : ResultTexts)
        if (t.code == code) return SelLangStr(t.english, t.chinese);
    return GenericResultText(code);
}

// The unit's state is written before the gauge check, so a unit without a gauge still goes busy
// and can still time out. With byBlocks false and ticks 500, the gauge runs 0..500 and starts at
// 15, and TimedGauge lets the timer move it.
void StartUnitProgress(uint16_t ticks, uint16_t count, bool byBlocks, uint8_t unit) {
    BlkCnt[unit] = 0;
    RxTimeOut[unit] = ticks;
    UnitBusy[unit] = 1;
    BlkTotal[unit] = count;
    TimedGauge[unit] = byBlocks ? 0 : 1;
    IGauge* gauge = GaugeArr[unit];
    if (!gauge) return;
    // The maximum first: a position beyond the last step's maximum would be cut to it.
    if (byBlocks) {
        gauge->SetMaxValue(count);
        gauge->SetProgress(4);
    } else {
        gauge->SetMaxValue(ticks);
        gauge->SetProgress(ticks / 100 + 10);
    }
    gauge->SetForeColor(TGaugeColor::gcBlue);
}

// The failure is counted before PendCmd is reset, because IsDnldStep reads the pending command.
// The gauge is filled to whatever maximum StartUnitProgress last gave it.
void EndUnitProgress(bool failed, uint8_t unit) {
    if (failed && IsDnldStep(PendCmd[unit])) ++DnldFailCnt;
    UnitBusy[unit] = 0;
    if (IGauge* gauge = GaugeArr[unit]) {
        gauge->SetForeColor(failed ? TGaugeColor::gcRed : TGaugeColor::gcBlue);
        gauge->SetProgress(gauge->MaxValue());
    }
    PendCmd[unit] = pcNone;
}

// Progress ends before the text is logged, so the unit is already idle when its result line
// appears.
void ShowCmdResult(uint8_t code, uint8_t unit) {
    EndUnitProgress(!IsSuccess(code), unit);
    LogUnitMsg(CmdResultText(code), unit);
}
