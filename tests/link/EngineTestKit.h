#pragma once
// The unit engine over recorder ports: the handlers registered, the chip described, replies fed
// through the receive path as a unit sends them.
#include "CmdFrames.h"
#include "HdlComRx.h"
#include "LinkTestKit.h"
#include "ReplyHandlers.h"

class EngineTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        RegisterReplyHandlers();
        std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
        std::fill(std::begin(EepBuf), std::end(EepBuf), 0xFF);
        for (int u = 0; u < MaxUnits; ++u) {
            DevLinked[u] = 1;
            PendCmd[u] = pcNone;
        }
        ChipSelected = 1;
        FlashSizeKB = 32;
        FlashPageCnt = 128;
        FlashEndAdr = 0x7FFF;
        EepStartAdr = 0x1FFFFC00;
        EepEndAdr = EepStartAdr + 0x19FF;
    }
    void Feed(uint8_t unit, const TBytes& frame) {
        const TBytes line = Encode(frame);
        HdlComRxData(line.data(), static_cast<uint16_t>(line.size()), unit);
    }
    void ReplyCode(uint8_t unit, uint8_t code) { Feed(unit, Reply(0x93, {code})); }
    // A data reply carrying the bytes of an image from index `from`.
    void ReplyData(uint8_t unit, const uint8_t* image, uint32_t from, uint32_t n) {
        Feed(unit, Reply(0x9B, TBytes(image + from, image + from + n)));
    }
    size_t SentCount(uint8_t unit) const { return win.ports[unit].sent.size(); }
    std::string LastLog() const {
        const auto t = LogTexts();
        return t.empty() ? std::string() : t.back();
    }
};
