#pragma once
// Layout of the option-byte image in CfgBuf: byte offsets, index = chip address - CfgStartAdr.
// Multi-byte values are little endian. Every writer of bytes 0, 1, 4 or 5 also writes their
// complements (2, 3, 6, 7) in the same step, so no stored option byte is left without its complement.

struct TOpbImage {
    static constexpr int Opb0 = 0;    // read-out / debug-port protection
    static constexpr int Opb1 = 1;    // auxiliary clock enable
    static constexpr int NotOpb0 = 2; // complement of byte 0
    static constexpr int NotOpb1 = 3;
    static constexpr int Opb4 = 4; // watchdog in low-power modes (+ a series-specific nibble)
    static constexpr int Opb5 = 5; // boot selection / boot-area switch / watchdog enable
    static constexpr int NotOpb4 = 6;
    static constexpr int NotOpb5 = 7;
    static constexpr int OptionCount = 8;
    // Flash write-protection words Lock1..Lock4, four bytes each.
    static constexpr int Lock1 = 8;
    static constexpr int LockSize = 4;
    static constexpr int LockOfs(int n) { return Lock1 + (n - 1) * LockSize; }
    static constexpr int BurnMark = 35; // 0x16 once a burn date is stamped
    static constexpr int BurnDate = 36; // century, year, month, day; one BCD byte each
    static constexpr int BurnDateLen = 4;
    static constexpr int Size = 256; // the part of CfgBuf sent in the option-byte write
    static constexpr unsigned char BurnMarkValue = 0x16;
};
