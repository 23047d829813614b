// The writers of ParseFilVyr.
#include <algorithm>

#include "DefGlobals.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "ParseFilVyr.h"

namespace {

// Writes the low 4 × digits bits of value as that many upper-case digits, most significant first.
// Higher bits are dropped, so AppendHex(s, 0x1234, 2) appends "34".
void AppendHex(std::string& s, uint32_t value, int digits) {
    static const char Digits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        s += Digits[(value >> shift) & 0xF];
}

// Builds one Intel HEX record: colon, length, 16-bit address, type, data, then the two's
// complement of the byte sum of all fields after the colon. The record's bytes therefore add to 0
// modulo 256.
std::string HexRecord(uint8_t type, uint16_t adr16, const uint8_t* data, uint8_t len) {
    std::string s = ":";
    uint8_t sum = static_cast<uint8_t>(len + (adr16 >> 8) + adr16 + type);
    AppendHex(s, len, 2);
    AppendHex(s, adr16, 4);
    AppendHex(s, type, 2);
    for (uint8_t i = 0; i < len; ++i) {
        AppendHex(s, data[i], 2);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // For the end record the sum is 1, and 0x100 − 1 gives FF, exactly HexEndLine. A sum of 0
    // gives 0x100, which is cut to 00.
    AppendHex(s, static_cast<uint8_t>(0x100 - sum), 2);
    return s;
}

// A type 04 record carries the upper 16 address bits, high byte first. 0x08001000 gives
// :020000040800F2, because 2 + 4 + 8 = 0x0E and 0x100 − 0x0E = 0xF2.
std::string HexExtAdrLine(uint32_t adr) {
    const uint8_t upper[2] = {static_cast<uint8_t>(adr >> 24), static_cast<uint8_t>(adr >> 16)};
    return HexRecord(4, 0, upper, 2);
}

const std::string HexEndLine = ":00000001FF";

// adrLen address bytes (2, 3 or 4) for S1, S2, S3.
std::string SRecord(char type, int adrLen, uint32_t adr, const uint8_t* data, uint32_t len) {
    std::string s = "S";
    s += type;
    const uint8_t count = static_cast<uint8_t>(adrLen + len + 1);
    uint8_t sum = count;
    AppendHex(s, count, 2);
    for (int i = adrLen - 1; i >= 0; --i)
        sum = static_cast<uint8_t>(sum + (adr >> (8 * i)));
    AppendHex(s, adr, 2 * adrLen);
    for (uint32_t i = 0; i < len; ++i) {
        AppendHex(s, data[i], 2);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // S-records end with the ones' complement of the sum of count, address and data bytes; an
    // empty S9 record sums to 3 and ends in FC.
    AppendHex(s, static_cast<uint8_t>(0xFF - sum), 2);
    return s;
}

// The range buf[fromIdx..toIdx] cut to what buf holds; empty when toIdx lies below fromIdx.
std::span<const uint8_t> Range(std::span<const uint8_t> buf, uint32_t fromIdx, uint32_t toIdx) {
    if (fromIdx >= buf.size() || toIdx < fromIdx) return {};
    // A toIdx past the end is cut to the last index: a 100-byte buf with 90..200 gives the 10
    // bytes 90..99.
    return buf.subspan(fromIdx, std::min<size_t>(toIdx, buf.size() - 1) - fromIdx + 1);
}

// Records of up to 16 bytes with the low address bits only: the whole range lies below 0x10000.
void WriteHexShort(TOutFile& out, std::span<const uint8_t> bytes, uint32_t startAdr) {
    for (size_t i = 0; i < bytes.size(); i += 16) {
        uint8_t len = static_cast<uint8_t>(std::min<size_t>(16, bytes.size() - i));
        // The address is cut to 16 bits, which loses nothing because SaveHexFile uses this writer
        // only when the last address is below 0x10000.
        out.WriteLine(MakeHexDataLine(bytes.data() + i, static_cast<uint16_t>(startAdr + i), len));
    }
}

// Records of up to 32 bytes, each ending at the latest at the end of a 64 KiB segment; every
// segment boundary reached gets the next segment's extended linear address record, even after the
// last byte.
void WriteHexLong(TOutFile& out, std::span<const uint8_t> bytes, uint32_t startAdr) {
    out.WriteLine(HexExtAdrLine(startAdr));
    size_t i = 0;
    while (i < bytes.size()) {
        const uint32_t adr = static_cast<uint32_t>(startAdr + i);
        // Counts the bytes left before the next 64 KiB boundary. At 0x1FFF0 this is 0x10, so the
        // record holds 16 bytes and the next one starts at 0x20000 behind a new extended address
        // record.
        const size_t toSegEnd = 0x10000 - (adr & 0xFFFF);
        const size_t len = std::min({size_t(32), bytes.size() - i, toSegEnd});
        out.WriteLine(
            MakeHexDataLine(bytes.data() + i, static_cast<uint16_t>(adr), static_cast<uint8_t>(len)));
        i += len;
        if (len == toSegEnd) out.WriteLine(HexExtAdrLine(adr + static_cast<uint32_t>(len)));
    }
}

void WriteHexFileWithCfg(TOutFile& out) {
    // The last address is worked out in 64 bits so FlashStartAdr + FlashBufSize cannot wrap, and
    // it stops at the image's end when FlashMaxAdr lies beyond it.
    const uint64_t last = std::min<uint64_t>(FlashMaxAdr, uint64_t(FlashStartAdr) + FlashBufSize - 1);
    bool first = true;
    uint32_t upper = 0;
    for (uint64_t a = FlashStartAdr; a <= last; a += 16) {
        const uint32_t adr = static_cast<uint32_t>(a);
        // An extended address record goes before the first line and whenever the upper 16 address
        // bits change from one 16-byte step to the next.
        if (first || adr >> 16 != upper) out.WriteLine(HexExtAdrLine(adr));
        first = false;
        upper = adr >> 16;
        const uint8_t len = static_cast<uint8_t>(std::min<uint64_t>(16, last - a + 1));
        out.WriteLine(MakeHexDataLine(FlashBuf + (adr - FlashStartAdr), static_cast<uint16_t>(adr), len));
    }
    // The option bytes follow as two records of 4 bytes, each preceded by its own extended address
    // record.
    for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t adr = CfgStartAdr + 4 * half;
        out.WriteLine(HexExtAdrLine(adr));
        out.WriteLine(MakeHexDataLine(CfgBuf + 4 * half, static_cast<uint16_t>(adr), 4));
    }
    out.WriteLine(HexEndLine);
}

} // namespace

std::string MakeHexDataLine(const uint8_t* data, uint16_t adr16, uint8_t len) {
    return HexRecord(0, adr16, data, len);
}

void SaveBinFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t fromIdx,
                 uint32_t toIdx) {
    std::span<const uint8_t> bytes = Range(buf, fromIdx, toIdx);
    TOutFile out(fileName);
    out.Write(bytes.data(), bytes.size());
    out.Close();
}

void SaveHexFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t startAdr,
                 uint32_t fromIdx, uint32_t toIdx) {
    std::span<const uint8_t> bytes = Range(buf, fromIdx, toIdx);
    // Empty ranges go to the short writer before last is used, since with no bytes last would be
    // startAdr − 1. 32 bytes from 0xFFF0 give last 0x1000F and so the segmented form.
    const uint64_t last = uint64_t(startAdr) + bytes.size() - 1;
    TOutFile out(fileName);
    if (bytes.empty() || last < 0x10000)
        WriteHexShort(out, bytes, startAdr);
    else
        WriteHexLong(out, bytes, startAdr);
    out.WriteLine(HexEndLine);
    out.Close();
}

void SaveSRecFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t startAdr,
                  uint32_t fromIdx, uint32_t toIdx) {
    std::span<const uint8_t> bytes = Range(buf, fromIdx, toIdx);
    const uint64_t last = bytes.empty() ? startAdr : uint64_t(startAdr) + bytes.size() - 1;
    // The address width follows the last address: below 0x10000 two bytes (S1), below 0x1000000
    // three (S2), otherwise four (S3).
    const int adrLen = last < 0x10000 ? 2 : last < 0x1000000 ? 3 : 4;
    const char type = static_cast<char>('0' + adrLen - 1);
    TOutFile out(fileName);
    for (size_t i = 0; i < bytes.size(); i += 32) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(32, bytes.size() - i));
        out.WriteLine(SRecord(type, adrLen, static_cast<uint32_t>(startAdr + i), bytes.data() + i, len));
    }
    // The termination record matches the width: 11 − 2 gives S9, 11 − 3 gives S8 and 11 − 4 gives
    // S7, each with address 0 and no data.
    out.WriteLine(SRecord(static_cast<char>('0' + 11 - adrLen), adrLen, 0, nullptr, 0));
    out.Close();
}

void SaveHexFileWithCfg(const std::string& fileName, IMessageSink* box) {
    TOutFile out(fileName);
    WriteHexFileWithCfg(out);
    out.Close();
    // The message comes only after Close has returned, so a write that raised EInOutError never
    // reports success.
    if (box)
        box->ShowMessage(
            SelLangStr("File of " + fileName + " has been saved!", "文件" + fileName + "已保存！"));
}
