#include "ParseFilVyr.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"
#include "MessageSink.h"

namespace {

constexpr uint32_t BinLoadMax = 0x100000;

// One chip area as the readers see it. An area of size 0 (no EEP area: bounds 0xFFFFFFFF; no chip
// chosen yet) holds no address at all.
struct TArea {
    uint32_t First, Last;
    bool Present;
    std::span<uint8_t> Buf;

    bool Holds(uint32_t adr) const { return Present && First <= Last && adr >= First && adr <= Last; }
};

TArea EepArea() {
    return {EepStartAdr, EepEndAdr, EepSize != 0, EepBuf};
}
TArea CfgArea() {
    return {CfgStartAdr, CfgEndAdr, CfgSize != 0, CfgBuf};
}
TArea FlashArea() {
    return {FlashStartAdr, FlashEndAdr, FlashSizeKB != 0, FlashBuf};
}

// Stores the bytes from the area's index of adr on and returns how many were stored; bytes that
// would fall beyond the buffer are dropped. The index is taken in 64 bits, so no address can wrap
// it back into the buffer.
uint32_t StoreInArea(const TArea& area, uint32_t adr, std::span<const uint8_t> data) {
    const uint64_t idx = uint64_t(adr) - area.First;
    if (idx >= area.Buf.size()) return 0;
    const size_t n = std::min<uint64_t>(data.size(), area.Buf.size() - idx);
    std::copy_n(data.begin(), n, area.Buf.begin() + static_cast<ptrdiff_t>(idx));
    return static_cast<uint32_t>(n);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The byte of the two hexadecimal digits at pos; none when the line ends before or either is no digit.
std::optional<uint8_t> HexByteAt(std::string_view line, size_t pos) {
    if (line.size() < pos + 2 || !IsHexDigit(line[pos]) || !IsHexDigit(line[pos + 1])) return std::nullopt;
    return HexPairToByte(line[pos], line[pos + 1]);
}

// Decodes the pairs of chars into bytes; false when any char is not a hexadecimal digit.
bool DecodeHexPairs(std::string_view chars, std::vector<uint8_t>& bytes) {
    if (!std::all_of(chars.begin(), chars.end(), IsHexDigit)) return false;
    bytes.clear();
    for (size_t i = 0; i + 1 < chars.size(); i += 2)
        bytes.push_back(HexPairToByte(chars[i], chars[i + 1]));
    return true;
}

uint8_t ByteSum(std::span<const uint8_t> bytes) {
    uint8_t s = 0;
    for (uint8_t b : bytes)
        s = static_cast<uint8_t>(s + b);
    return s;
}

// The state of one file's reading.
class TParseRun {
  public:
    explicit TParseRun(uint32_t& sum) : Sum(sum) {}

    uint32_t LineNo = 0; // 32 bits: a long file's line numbers never wrap
    uint8_t Status = psOk;
    uint32_t ChipBytes = 0; // stored in one of the chip's areas

    // An event's code replaces the earlier one, but a checksum error is never hidden by a milder
    // finding after it: the bytes it stored may be wrong.
    void Note(uint8_t status) {
        if (Status != psSumErr || status == psFormatErr) Status = status;
    }

    // One data record of at least one byte at adr: address range, sum, and its area.
    void PlaceData(uint32_t adr, std::span<const uint8_t> data) {
        const uint64_t end = uint64_t(adr) + data.size() - 1;
        const uint32_t last = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
        if (!AnyData || adr < MinAdr) MinAdr = adr;
        AnyData = true;
        MaxAdr = std::max(MaxAdr, last);
        for (uint8_t b : data)
            Sum += b;
        if (TArea a = EepArea(); a.Holds(adr)) {
            EepLoaded = 1;
            StoreWithinArea(a, adr, data);
        } else if (TArea c = CfgArea(); c.Holds(adr)) {
            CfgLoaded = 1;
            StoreWithinArea(c, adr, data);
        } else if (TArea f = FlashArea(); f.Holds(adr)) {
            const uint32_t inside = StoreWithinArea(f, adr, data);
            FlashMaxAdr = std::max(FlashMaxAdr, adr + inside - 1);
        } else {
            LogOutOfChip(adr);
            Note(psOutOfChip);
        }
    }

    uint8_t Finish(uint32_t& minAdr, uint32_t& maxAdr, uint32_t* chipBytes) const {
        minAdr = AnyData ? MinAdr : 0;
        maxAdr = MaxAdr;
        if (chipBytes) *chipBytes = ChipBytes;
        return Status;
    }

  private:
    // The chip takes the bytes of a record up to its area's last address; the rest lies outside
    // it. Returns how many bytes the area holds (at least 1: the area holds adr).
    uint32_t StoreWithinArea(const TArea& area, uint32_t adr, std::span<const uint8_t> data) {
        const auto inside =
            static_cast<uint32_t>(std::min<uint64_t>(data.size(), uint64_t(area.Last) - adr + 1));
        ChipBytes += StoreInArea(area, adr, data.first(inside));
        if (inside < data.size()) {
            LogOutOfChip(adr);
            Note(psOutOfChip);
        }
        return inside;
    }

    void LogOutOfChip(uint32_t adr) const {
        if (!LogMemo) return;
        char line[80];
        std::snprintf(line, sizeof line, "Has Data out of Chip memory: Line=%u,Adr=0x%08X.", LineNo, adr);
        LogMemo->AddLine(line);
    }

    uint32_t& Sum;
    bool AnyData = false;
    uint32_t MinAdr = 0, MaxAdr = 0;
};

// Calls handle(line) for every line of the text (ended by LF, CR LF or a lone CR; the last line may
// lack its end) until it returns false.
template <class F> void ForEachLine(std::string_view text, F handle) {
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (next < text.size() && text[end] == '\r' && text[next] == '\n') ++next;
        text.remove_prefix(next);
        if (!handle(line)) return;
    }
}

// A record may stand behind blanks or tabs, as editors indent it.
std::string_view SkipIndent(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return line;
}

// A text file may begin with the UTF-8 byte-order mark that editors write; it is no part of the
// first line.
std::string_view SkipByteOrderMark(std::string_view text) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.starts_with(Bom)) text.remove_prefix(Bom.size());
    return text;
}

// Intel HEX state beyond the common run: both bases stay in force once set.
struct THexBases {
    uint32_t Segment = 0, Linear = 0;
};

// One Intel HEX line; false ends the reading.
bool HexLine(std::string_view text, TParseRun& run, THexBases& bases, std::vector<uint8_t>& rec) {
    const std::string_view line = SkipIndent(text);
    if (line.size() < 5) return true;
    if (line[0] != ':') {
        run.Note(psNoColon);
        return true;
    }
    // rec: length, address high, address low, type, data..., checksum
    const std::optional<uint8_t> lenField = HexByteAt(line, 1);
    const uint32_t len = lenField.value_or(0);
    if (!lenField || line.size() < 11 + 2 * len || !DecodeHexPairs(line.substr(1, 10 + 2 * len), rec)) {
        run.Note(psSumErr);
        return true;
    }
    if (len == 0) return true;
    const uint8_t type = rec[3];
    const uint32_t field = uint32_t(rec[1]) << 8 | rec[2];
    if (type != 0 && field != 0) {
        run.Note(psFormatErr);
        return false;
    }
    if (type == 0)
        run.PlaceData(bases.Linear + bases.Segment + field, std::span(rec).subspan(4, len));
    else if (type == 2)
        bases.Segment = (uint32_t(rec[4]) << 8 | rec[5]) * 16;
    else if (type == 4)
        bases.Linear = (uint32_t(rec[4]) << 8 | rec[5]) << 16;
    if (ByteSum(rec) != 0) run.Note(psSumErr);
    return true;
}

// One S-record line; false ends the reading.
bool SRecLine(std::string_view text, TParseRun& run, std::vector<uint8_t>& rec) {
    const std::string_view line = SkipIndent(text);
    if (line.size() < 3) return true;
    if (line[0] != 'S') {
        run.Note(psFormatErr);
        return false;
    }
    const int t = line[1] - '0';
    if (t < 1 || t > 3) return true;
    const uint32_t adrLen = t + 1;
    // rec: count, address bytes, data..., checksum; count covers all but itself
    const std::optional<uint8_t> countField = HexByteAt(line, 2);
    const uint32_t count = countField.value_or(0);
    if (!countField || count < adrLen + 1 || line.size() < 4 + 2 * count ||
        !DecodeHexPairs(line.substr(2, 2 + 2 * count), rec)) {
        run.Note(psSumErr);
        return true;
    }
    const uint32_t dataLen = count - adrLen - 1;
    if (dataLen != 0) {
        uint32_t adr = 0;
        for (uint32_t i = 1; i <= adrLen; ++i)
            adr = adr << 8 | rec[i];
        run.PlaceData(adr, std::span(rec).subspan(1 + adrLen, dataLen));
    }
    if (ByteSum(rec) != 0xFF) run.Note(psSumErr);
    return true;
}

template <class F>
uint8_t RunParser(std::string_view text, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                  uint32_t* chipBytes, F lineParser) {
    TParseRun run(sum);
    std::vector<uint8_t> rec;
    ForEachLine(SkipByteOrderMark(text), [&](std::string_view line) {
        ++run.LineNo;
        return lineParser(line, run, rec);
    });
    return run.Finish(minAdr, maxAdr, chipBytes);
}

uint8_t Report(uint8_t status, IMessageSink* box) {
    if (std::string text = ParseStatusText(status); box && !text.empty()) box->ShowMessage(text);
    return status;
}

} // namespace

std::string ParseStatusText(uint8_t status) {
    switch (status) {
    case psFormatErr:
        return SelLangStr("File format not matched!", "文件格式不匹配！");
    case psSumErr:
        return SelLangStr("Parse Data Has CheckSum Error!", "解析数据校验和错误！");
    case psOutOfChip:
        return SelLangStr("Address Out of Chip!", "地址超出芯片范围！");
    default:
        return {};
    }
}

void FillBuf(std::span<uint8_t> buf, uint32_t count, uint8_t value) {
    std::fill_n(buf.begin(), std::min<size_t>(count, buf.size()), value);
}

uint8_t HexPairToByte(char hi, char lo) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        return static_cast<unsigned char>(c) - 0x30;
    };
    return static_cast<uint8_t>(16 * value(hi) + value(lo));
}

uint8_t ParseHexText(std::string_view text, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                     uint32_t* chipBytes) {
    THexBases bases;
    return RunParser(text, minAdr, maxAdr, sum, chipBytes,
                     [&](std::string_view line, TParseRun& run, std::vector<uint8_t>& rec) {
                         return HexLine(line, run, bases, rec);
                     });
}

uint8_t ParseSRecText(std::string_view text, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                      uint32_t* chipBytes) {
    return RunParser(text, minAdr, maxAdr, sum, chipBytes, SRecLine);
}

uint8_t ParseHexFile(const std::string& fileName, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                     IMessageSink* box, uint32_t* chipBytes) {
    return Report(ParseHexText(ReadFileText(fileName), minAdr, maxAdr, sum, chipBytes), box);
}

uint8_t ParseSRecFile(const std::string& fileName, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                      IMessageSink* box, uint32_t* chipBytes) {
    return Report(ParseSRecText(ReadFileText(fileName), minAdr, maxAdr, sum, chipBytes), box);
}

void LoadBinFile(const std::string& fileName, std::span<uint8_t> buf, uint32_t& lastIdx) {
    lastIdx = ReadFileHead(fileName, buf, BinLoadMax) - 1;
}

void LoadBinFileSum(const std::string& fileName, std::span<uint8_t> buf, uint32_t& lastIdx, uint32_t& sum) {
    const uint32_t taken = ReadFileHead(fileName, buf, BinLoadMax);
    lastIdx = taken - 1;
    sum = 0;
    for (uint32_t i = 0; i < taken; ++i)
        sum += buf[i];
}

std::span<uint8_t> BufFromIdx(std::span<uint8_t> buf, uint32_t idx) {
    return idx < buf.size() ? buf.subspan(idx) : std::span<uint8_t>();
}
