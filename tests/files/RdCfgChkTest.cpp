// The read-back log of the option bytes with the image CRC-16 it is given in the program.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Crc16.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "RecMemo.h"


// Puts a nine-byte image in the flash buffer and eight option bytes after the first eight bytes of
// chip 0's command buffer, then checks the three lines LogRdCfgChk logs: the shown option bytes,
// the image CRC, and the CRC of the image followed by all eight option bytes.
TEST(RdCfgChk, LogsTheChipCrcWithoutAndWithItsOptionBytes) {
    ResetSharedState();
    TRecMemo memo;
    LogMemo = &memo;
    std::memcpy(FlashBuf, "123456789", 9);
    FlashEndAdr = 8;
    FlashReadDone = 1;
    const uint8_t opb[8] = {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0xFF, 0x50, 0x00};
    // Only bytes 0, 1, 4 and 5 of these eight appear in the first logged line.
    std::memcpy(CmdBuf[0] + 8, opb, 8);
    uint8_t whole[17];
    std::memcpy(whole, "123456789", 9);
    std::memcpy(whole + 9, opb, 8);
    char withOpb[64];
    std::snprintf(withOpb, sizeof withOpb, "0x%04X.", CalcCrc16Ccitt(whole, 0xFFFF, 17));

    LogRdCfgChk(0, CalcCrc16Ccitt);
    ASSERT_EQ(memo.lines.size(), 3u);
    EXPECT_EQ(memo.lines[0], "    > 读取芯片1配置数据为 : AA 33 AF FF ");
    // 0x29B1 is the standard CRC-16/CCITT check value of "123456789" with start value 0xFFFF.
    EXPECT_EQ(memo.lines[1], "    > 读取芯片不带配置字数据的校验和为： 0x29B1.");
    EXPECT_EQ(memo.lines[2], std::string("    > 读取芯片带配置字数据的校验和为： ") + withOpb);
    ResetSharedState();
}
