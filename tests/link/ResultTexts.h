/*
 * A constant table pairs each one-byte result code with whether it counts as a success and with
 * its English and Chinese texts. Rows are listed in ascending code order with each code once, so
 * finding a code is a scan or a search of one array. Only 0x00 and 0x06 are successes. Every other
 * row is a failure, and some failure texts just name the code in decimal and hex, as 016/0x10
 * does.
 */
#pragma once
// The unit's result codes with the text each ends an operation with, in English and Chinese:
// written from the unit's code list, not from the program's table.
#include <cstdint>

// One row of the table: a code with its outcome and the text for each language.
struct TResultText {
    uint8_t code;
    bool ok; // ends with a blue gauge
    // Both texts are string literals with static storage, so rows can be copied and kept without
    // owning anything.
    const char* en;
    const char* zh;
};

// Because the table is inline constexpr, every test that includes the header sees the same array,
// and its length is known at compile time through std::size.
inline constexpr TResultText ResultTexts[] = {
    {0x00, true, "Operation Success!", "操作成功！"},
    {0x06, true, "Operation Success!", "操作成功！"},
    {0x10, false, "Opertaion Failed! Error Code : 016/0x10.", "操作失败！错误代码: 016/0x10"},
    {0x13, false, "Chip has been Read Out Protected!", "芯片已经被读保护！"},
    {0x15, false, "Command Execute Failed!", "命令执行失败!"},
    {0x20, false, "Packet Error!", "数据包错误！"},
    {0x23, false, "Opertaion Failed! Error Code : 035/0x23.", "操作失败！错误代码: 035/0x23"},
    {0x25, false, "Unknow Command or not Support!", "命令不正确或不认识!"},
    {0x2C, false, "Flash Memory Error!", "Flash Memory错误！"},
    {0x31, false, "Data Verify error!", "数据编程校验错误!"},
    {0x34, false, "Chip check Sum unmatched!", "芯片校验和不正确！"},
    {0x36, false, "Chip error!", "芯片型号错误或不存在!"},
    {0x38, false, "Manufacturing error!", "芯片型号与厂家不匹配!"},
    {0x40, false, "Command Execute Time Out!", "命令执行超时!"},
    {0x45, false, "Command Execute Error!", "命令执行错误!"},
    {0x47, false, "Write S/N Error!", "写序列好数据错误"},
    {0x60, false, "Programming Interface error: No Response!", "编程接口错误：无响应!"},
    {0x61, false, "Programming Interface error: Get Device Code!", "编程接口错误：Get Device Code!"},
    {0x62, false, "Programming Interface error: Get Device Code!", "编程接口错误：Get Device Code!"},
    {0x63, false, "Programming Interface error: Get Clock Mode!", "编程接口错误：Get Clock Mode!"},
    {0x64, false, "Programming Interface error: Set Clock Mode!", "编程接口错误：Set Clock Mode!"},
    {0x65, false, "Programming Interface error: Get Multi-Ratio!", "编程接口错误：Get Multi-Ratio!"},
    {0x66, false, "Programming Interface error: Set Frequency!", "编程接口错误：Set Frequency!"},
    {0x67, false, "Programming Interface error: Get Erase Block!", "编程接口错误：Get Erase Block!"},
    {0x68, false, "Programming Interface error: Set New Bit Rate!", "编程接口错误：Set New Bit Rate!"},
    {0x69, false, "Programming Interface error: New Baud Rate no Response!",
     "编程接口错误：New Baud Rate no Response!"},
    {0x6A, false, "Programming Interface error: Check ID Statu!", "编程接口错误：Check ID Statu!"},
    {0x6B, false, "Programming Interface error: Read Lock Bits!", "编程接口错误：Read Lock Bits!"},
    {0x84, false, "Programming Interface error: Select Bit Rate Error!", "编程接口错误：速率选择错误!"},
    {0x85, false, "Programming Interface error: Set Bit Rate error!", "编程接口错误：输入频率错误!"},
    {0x86, false, "Programming Interface error: Frequency Multilier Error!", "编程接口错误：频率倍率错误!"},
    {0x87, false, "Programming Interface error: Operation Frequence Error!", "编程接口错误：操作频率错误!"},
    {0xA6, false, "USB RX Time Out!", "USB设备接收超时！"},
    {0xAB, false, "Opertaion Failed! Error Code : 0171/0xAB.", "操作失败！错误代码: 0171/0xAB"},
    {0xB2, false, "ID is not unmatched!", "ID 检查错误或不匹配!"},
    {0xE0, false, "USB Communication Error!", "USB设备通讯错误！"},
    {0xFE, false, "Opertaion Failed! Error Code : 0254/0xFE.", "操作失败！错误代码: 0254/0xFE"},
};
