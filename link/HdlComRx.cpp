#include "HdlComRx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <iterator>
#include <vector>

#include "CmdFrames.h"
#include "DefGlobals.h"
#include "FrameCodec.h"
#include "HdlFmWrUpX.h"
#include "LanguagSX.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitRoll.h"

namespace {
constexpr uint8_t IgnoredTag = 0xFA;
constexpr uint16_t ReplyTimeOut = 1000; // at least 10 s after every reply, in 10 ms ticks
constexpr uint16_t LinkedTimeOut = 500;
constexpr char ThisModel[] = "ZQ100VYR";
constexpr char GenericModel[] = "ZQ100XX";

// The firmware upgrade belongs to this layer; the chip operations register theirs at start-up.
constinit std::array<TReplyHandler, 256> ReplyHandlers = [] {
    std::array<TReplyHandler, 256> table{};
    table[pcFmWrUpgrade] = HdlFmWrBlkAck;
    return table;
}();
TStatusReportHandler StatusReportHandler = nullptr;

// Receive handling of a unit in progress, and the chunks that arrived meanwhile.
bool RxActive[UnitSlots] = {};
std::deque<std::vector<uint8_t>> RxPending[UnitSlots];

// Cuts and hands on every complete frame; keeps the rest from its first delimiter on.
void CutRxFrames(uint8_t unit) {
    uint16_t pos = 0, kept = 0, frameLen = 0;
    for (;;) {
        kept = pos;
        if (!GetRxFrame(pos, frameLen, unit)) break;
        if (DevLinked[unit] == 1)
            DispatchCmdReply(frameLen, unit);
        else
            HdlDevIdReply(frameLen, unit);
    }
    // A handler may have dropped the unit's bytes meanwhile (receive error, new search).
    const uint16_t len = RxLen[unit];
    kept = std::min(kept, len);
    while (kept < len && RxBuf[unit][kept] != FrameEnd)
        ++kept;
    std::memmove(RxBuf[unit], RxBuf[unit] + kept, len - kept);
    RxLen[unit] = static_cast<uint16_t>(len - kept);
}

void ProcessChunk(const uint8_t* data, uint32_t len, uint8_t unit) {
    uint32_t done = 0;
    while (done < len) {
        // The buffer holds the largest legal reply fully escaped plus a chunk; an unfinished frame
        // that fills it is no reply at all.
        if (RxLen[unit] >= RxBufSize) RxLen[unit] = 0;
        const uint32_t n = std::min<uint32_t>(len - done, RxBufSize - RxLen[unit]);
        std::memcpy(RxBuf[unit] + RxLen[unit], data + done, n);
        RxLen[unit] = static_cast<uint16_t>(RxLen[unit] + n);
        done += n;
        CutRxFrames(unit);
    }
}

// Decodes the unit's RxFrameBuf into its CmdBuf; false (frame dropped) when it does not decode.
bool DecodeRxFrame(uint16_t frameLen, uint8_t unit, uint16_t& decLen) {
    decLen = CmdBufSize;
    return SlipDecFrame(RxFrameBuf[unit], CmdBuf[unit], decLen, frameLen) == drOk;
}

void HandStatusReport(uint8_t unit, uint16_t decLen) {
    if (StatusReportHandler) StatusReportHandler(unit, decLen);
}

void ShowInfoPanel(const std::string& text) {
    if (MainWnd) MainWnd->SetInfoPanelText(text);
}

void FillNameBuf(char* nameBuf, const char* name) {
    std::memset(nameBuf, 0, DevNameBufLen);
    std::strncpy(nameBuf, name, DevNameBufLen - 1);
}

// The device text: up to n + 1 bytes from textOfs, never beyond the reply; control and non-ASCII
// bytes read as zero.
std::vector<uint8_t> DevText(const uint8_t* reply, uint16_t len, uint8_t textOfs) {
    const uint32_t n = static_cast<uint32_t>(reply[6] | reply[7] << 8) + 1;
    const uint32_t end = std::min<uint32_t>(textOfs + n, len);
    std::vector<uint8_t> text;
    for (uint32_t i = textOfs; i < end; ++i)
        text.push_back(reply[i] < 0x20 || reply[i] >= 0x80 ? 0 : reply[i]);
    return text;
}

// Opens like the probe it answers; no step's reply does.
bool OpensAsProbe(const uint8_t* reply, uint16_t len) {
    return len >= 3 && reply[0] == wcDevProbe && reply[1] == 0xA5 && reply[2] == 0x35;
}

bool IsIdReply(const uint8_t* reply, uint16_t len) {
    return len >= 8 && OpensAsProbe(reply, len) && (reply[6] | reply[7]) != 0;
}

// Matches the name and copies the device text into nameBuf; the result codes as ChkDevIdReplyNoVer.
uint8_t MatchDevName(const std::vector<uint8_t>& text, char* nameBuf) {
    const size_t nameLen = strnlen(nameBuf, DevNameBufLen);
    for (size_t i = 0; i < nameLen; ++i) {
        const uint8_t c = i < text.size() ? text[i] : 0;
        if (c != static_cast<uint8_t>(nameBuf[i])) return IdNameMismatch;
    }
    std::memset(nameBuf, 0, DevNameBufLen);
    for (size_t i = 0; i < text.size() && i < DevNameBufLen - 1 && text[i] != 0; ++i)
        nameBuf[i] = static_cast<char>(text[i]);
    return IdMatch;
}

// The "V..." token behind the first blank that a "V" follows; a zero or the end of the text ends
// the token as its last (zero) character. No such "V": a single zero.
std::vector<uint8_t> VersionToken(const std::vector<uint8_t>& text) {
    constexpr size_t maxToken = 8;
    std::vector<uint8_t> token;
    size_t v = 1;
    while (v < text.size() && !(text[v] == 'V' && text[v - 1] == ' '))
        ++v;
    if (v >= text.size()) return {0};
    for (size_t pos = v; token.size() < maxToken; ++pos) {
        const uint8_t c = pos < text.size() ? text[pos] : 0;
        if (c == 0) {
            token.push_back(0);
            break;
        }
        if (pos > v && (c == ' ' || c == ',')) break;
        token.push_back(c);
    }
    return token;
}

// Textual comparison with the loaded firmware's version, up to its terminating zero.
bool VersionOlder(const std::vector<uint8_t>& token) {
    const size_t verLen = strnlen(FmWrVersion, sizeof FmWrVersion);
    for (size_t j = 0; j < token.size() && j <= verLen && j < sizeof FmWrVersion; ++j) {
        const uint8_t file = static_cast<uint8_t>(FmWrVersion[j]);
        if (token[j] != file) return token[j] < file;
    }
    return false;
}

void LinkUnit(const char* devText, uint8_t unit) {
    RollIdentified(unit);
    DevLinked[unit] = 1;
    PendCmd[unit] = pcNone;
    RxTimeOut[unit] = LinkedTimeOut;
    ShowInfoPanel(devText);
    // Both lines go out with the first unit's prefix, whichever unit answered.
    LogUnitMsg(StrFmt("Checking Device %d In %s............", unit + 1, ComPortName[unit].c_str()), 0);
    LogUnitMsg(StrFmt(SelLangStr("Find Device: %s!", "找到设备：%s!").c_str(), devText), 0);
}

// Still the old firmware after its port's upgrade: upgrading again would only loop.
void RefuseUnupgraded(uint8_t unit) {
    DevLinked[unit] = 0;
    SetFmWrNoEffect(unit);
    LogUnitMsg(
        StrFmt(SelLangStr("Firmware %d upgrade did not take effect!", "编程器%d固件升级未生效！").c_str(),
               unit + 1),
        unit);
}

void RejectUnit(uint8_t unit) {
    DevLinked[unit] = 0;
    const std::string text = SelLangStr("No Device Found or Device not Matched!", "未找到设备或设备不匹配！");
    ShowInfoPanel(text);
    LogUnitMsg(text, 0);
}
} // namespace

void RegisterReplyHandler(TPendCmd cmd, TReplyHandler handler) {
    ReplyHandlers[cmd] = handler;
}

TReplyHandler ReplyHandler(uint8_t cmd) {
    return ReplyHandlers[cmd];
}

void RegisterStatusReportHandler(TStatusReportHandler handler) {
    StatusReportHandler = handler;
}

void HdlComRxData(const uint8_t* data, uint16_t len, uint8_t unit) {
    if (unit >= MaxUnits || !data) return;
    if (RxActive[unit]) {
        RxPending[unit].emplace_back(data, data + len);
        return;
    }
    RxActive[unit] = true;
    struct TActiveGuard {
        uint8_t unit;
        ~TActiveGuard() { RxActive[unit] = false; }
    } guard{unit};
    // Chunks left over by a handler that threw are older than this one.
    if (RxPending[unit].empty())
        ProcessChunk(data, len, unit);
    else
        RxPending[unit].emplace_back(data, data + len);
    while (!RxPending[unit].empty()) {
        const std::vector<uint8_t> chunk = std::move(RxPending[unit].front());
        RxPending[unit].pop_front();
        ProcessChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), unit);
    }
}

bool GetRxFrame(uint16_t& pos, uint16_t& frameLen, uint8_t unit) {
    const uint8_t* rx = RxBuf[unit];
    uint8_t* frame = RxFrameBuf[unit];
    frameLen = 0;
    while (pos < RxLen[unit]) {
        if (rx[pos] != FrameEnd) {
            ++pos;
            continue;
        }
        frame[0] = FrameEnd;
        frameLen = 1;
        ++pos;
        if (pos < RxLen[unit] && rx[pos] == FrameEnd) {
            frameLen = 0; // a run of delimiters opens one frame
            continue;
        }
        while (pos < RxLen[unit]) {
            const uint8_t b = rx[pos++];
            frame[frameLen++] = b;
            if (b == FrameEnd) return true;
        }
        return false;
    }
    return false;
}

void StartDevCount() {
    RollNewSearch();
}

void HdlDevIdReply(uint16_t frameLen, uint8_t unit) {
    uint16_t decLen = 0;
    if (!DecodeRxFrame(frameLen, unit, decLen)) return;
    const uint8_t* reply = CmdBuf[unit];
    if (reply[0] == wcStatusReport) {
        HandStatusReport(unit, decLen);
        return;
    }
    if (reply[0] == IgnoredTag) return;
    char name[DevNameBufLen];
    FillNameBuf(name, ThisModel);
    const uint8_t r = ChkDevIdReply(reply, decLen, name, DevTextOfs);
    char generic[DevNameBufLen];
    FillNameBuf(generic, GenericModel);
    const bool isGeneric = r != IdMatch && r != IdOlderFirmware &&
                           ChkDevIdReplyNoVer(reply, decLen, generic, DevTextOfs) == IdMatch;
    // Too late for the run's downloads: nothing starts, the roll tells.
    if (RollHandedOver() && (r == IdMatch || r == IdOlderFirmware || isGeneric)) {
        RollAnsweredLate(unit);
        return;
    }
    const bool upgradedBefore = FmWrUpgradedOnPort(unit);
    if (r == IdMatch || (r == IdOlderFirmware && !upgradedBefore)) {
        LinkUnit(name, unit);
        if (r == IdOlderFirmware) StartFmWrUpgrade(unit);
        return;
    }
    if (r == IdOlderFirmware || (isGeneric && upgradedBefore))
        RefuseUnupgraded(unit);
    else if (isGeneric && FmWrValid == 1)
        StartFmWrUpgrade(unit); // linked by its upgrade
    else if (isGeneric)
        SetFmWrNoEffect(unit); // silently: it answered, but nothing can upgrade it
    else
        RejectUnit(unit);
}

void DispatchCmdReply(uint16_t frameLen, uint8_t unit) {
    uint16_t decLen = 0;
    if (!DecodeRxFrame(frameLen, unit, decLen)) return;
    const uint8_t status = ChkRxFrame(CmdBuf[unit], decLen);
    if (CmdBuf[unit][0] == wcStatusReport) {
        HandStatusReport(unit, decLen);
        return;
    }
    // A late answer to an earlier probe: the unit is linked already, and its step awaits another
    // reply.
    if (OpensAsProbe(CmdBuf[unit], decLen)) return;
    TReplyHandler handler = ReplyHandler(PendCmd[unit]);
    if (!handler) return;
    // Only a reply keeps the awaited step alive, never filler, noise or a status report. Renews,
    // never shortens: an erase keeps its longer time-out.
    RxTimeOut[unit] = std::max(RxTimeOut[unit], ReplyTimeOut);
    handler(status, unit, decLen);
}

uint8_t ChkDevIdReplyNoVer(const uint8_t* reply, uint16_t len, char* nameBuf, uint8_t textOfs) {
    if (!IsIdReply(reply, len)) return IdNotIdReply;
    return MatchDevName(DevText(reply, len, textOfs), nameBuf);
}

uint8_t ChkDevIdReply(const uint8_t* reply, uint16_t len, char* nameBuf, uint8_t textOfs) {
    if (!IsIdReply(reply, len)) return IdNotIdReply;
    const std::vector<uint8_t> text = DevText(reply, len, textOfs);
    if (MatchDevName(text, nameBuf) != IdMatch) return IdNameMismatch;
    return VersionOlder(VersionToken(text)) ? IdOlderFirmware : IdMatch;
}
