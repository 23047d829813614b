#pragma once
// The one-byte result code of a programmer unit. 0x00 and 0x06 both mean success; drFrameChkErr and
// drVerifyErr are produced by this program, not by a unit.
#include <cstdint>

enum TDevResult : uint8_t {
    drOk = 0x00,
    drSuccess = 0x06,
    drProtected = 0x10,
    drReadProtected = 0x13,
    drCmdFailed = 0x15,
    drPacketErr = 0x20,
    drFrameChkErr = 0x23,
    drVerifyErr = 0x31,
};
