#pragma once
// One simulated programmer unit on a pty: it answers the program's requests as a unit does,
// keeps a simulated chip, stores downloads and firmware upgrades, reports stand-alone programming
// cycles, and injects faults on request. Everything runs on the unit's own thread; every public
// method may be called from any thread.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimCfgBlock.h"
#include "SimChip.h"
#include "SimCodec.h"
#include "SimFaults.h"
#include "SimPort.h"
#include "SimWire.h"

namespace zqsim {

// What went over a unit's line: bytes both ways, the first byte read and the end of the last write.
struct TSimLineStats {
    uint64_t BytesIn = 0, BytesOut = 0;
    std::chrono::steady_clock::time_point FirstIn{}, LastOut{};
};

// Virtual time for units that answer late, in ms: the test moves it on, any thread reads it.
class TSimClock {
  public:
    uint64_t NowMs() const { return ms_; }
    void SetMs(uint64_t ms) { ms_ = ms; }

  private:
    std::atomic<uint64_t> ms_{0};
};

struct TSimConfig {
    std::string Model = "ZQ100VYR";
    std::string Version = "V1.02";
    std::string TextTail = ",";           // after the version in the device text
    uint32_t CodeFlashBytes = 512 * 1024; // the chip behind the unit
    bool ReadProtected = false;
    uint8_t OkCode = 0x06;           // the result of every successful one-byte reply
    bool Paced = false;              // bytes take the real line time both ways
    int ReplyDelayUs = 0;            // the unit's working time before each reply
    int SplitPauseUs = 3000;         // pause between the pieces of a split reply
    std::string VersionAfterUpgrade; // empty: the version marked in the received image
    std::string ModelAfterUpgrade = "ZQ100VYR";
    int AutoCycles = 0; // good stand-alone cycles that the unit runs by itself after each reset
    std::array<uint8_t, 8> ChipId = {0x46, 0x4D, 0x33, 0x33, 0x01, 0x02, 0x03, 0x04};
};

class TSimUnit {
  public:
    // Throws std::runtime_error when no pty can be made.
    explicit TSimUnit(TSimConfig cfg = {});
    ~TSimUnit();
    TSimUnit(const TSimUnit&) = delete;
    TSimUnit& operator=(const TSimUnit&) = delete;

    // The pty slave that the program opens (tests link dev/COMn to it).
    const std::string& SlavePath() const { return slavePath_; }

    // Faults: the replies to the next `times` requests of kind `on` (TSimReq::Any: of every kind;
    // FaultForever: all of them) go wrong as `fault` says, with its parameter; the first `skip`
    // requests of the kind are answered as usual before that.
    void InjectFault(TSimReq on, TSimFault fault, int times = 1, int param = 0, int skip = 0);
    void ClearFaults();
    // Closes the unit's end of the line at once; the unit stays silent until it is destroyed.
    void HangUp();
    bool IsHungUp() const { return hungUp_; }
    // Every request of kind `on` from now on is answered lateMs after it came in (the unit's
    // working time), counted on clock, which outlives the unit; lateMs 0 answers at once again.
    // Late answers go out in the order their requests came.
    void AnswerLate(TSimReq on, const TSimClock& clock, uint64_t lateMs);
    // An answer held back is due by the clock and not yet sent.
    bool LateAnswerDue() const;
    // Answers held back, not yet sent.
    size_t LateAnswersHeld() const;

    // Unasked frames, written in order by the unit's thread.
    // A stand-alone cycle: phase reports, then the completion report (0x06 when ok, else ngCode).
    // A good cycle programs the chip with the download. False when the unit has no accepted
    // download followed by a reset or start request.
    bool RunStandAloneCycle(bool ok, uint8_t ngCode = 0x31);
    void SendStatusReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b);
    void SendRaw(const TBytes& lineBytes);

    // Observations.
    // Grows while the program holds the line closed, once everything it wrote has been read.
    uint64_t IdleHangUps() const { return port_.IdleHangUps(); }
    std::vector<TSimRequest> Requests() const;
    size_t RequestCount(TSimReq k) const;
    TBytes LastFrame(TSimReq k) const; // decoded, frame check included; empty when none came
    // What was wrong with requests received: "<kind>: <fault>" per finding; empty when all were
    // well-formed.
    std::vector<std::string> Violations() const;
    std::string DeviceText() const;
    bool StandAlone() const;
    int OkCycles() const;
    int NgCycles() const;
    // Unasked frames still waiting for the unit's thread to write them.
    bool OutputPending() const;
    // The line's figures since the last call (or the start), restarted by the call.
    TSimLineStats TakeLineStats();

    // The chip.
    TBytes ReadChip(TSimArea area, uint32_t offset, size_t n) const;
    void SetChip(TSimArea area, uint32_t offset, const TBytes& bytes);
    void SetReadProtected(bool on);
    bool ReadProtected() const;

    // Downloads and upgrades.
    std::optional<TSimCfgDownload> CfgDownload() const; // the last download start received
    TBytes DownloadedCode() const; // up to the end of the highest block received, gaps 0xFF
    TBytes DownloadedData() const;
    TBytes FirmwareImage() const; // image bytes as received, unsent fourth bytes zero
    int FirmwareBlocks() const;   // blocks received since the last block 0
    bool UpgradeEnded() const;    // the end frame came after the blocks

    // Polls pred every millisecond until it holds or timeoutMs passed; tells which.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

  private:
    void Loop();
    void HandleFrame(const TCutFrame& f);
    std::optional<TBytes> Answer(const TSimRequest& r, const TBytes& f);
    TBytes AnswerChipOp(const TSimRequest& r, const TBytes& f);
    TBytes AnswerDownload(const TSimRequest& r, const TBytes& f);
    TBytes AnswerFmWrBlk(const TBytes& f);
    void EndUpgrade();
    void EnterStandAlone();
    void QueueCycle(bool ok, uint8_t ngCode);
    void QueueReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b);
    void SendReply(TBytes reply, const std::vector<TFaultRule>& faults);
    bool HoldLateAnswer(TSimReq kind, TBytes& reply, const std::vector<TFaultRule>& faults);
    void SendDueAnswers();
    // An answer other than to a probe is held back (the caller holds m_).
    bool StepAnswerHeld() const;
    void WriteOut(TBytes bytes, int splitPiece);
    void FlushOutbox();
    void CountIn(size_t n);
    void CountOut(size_t n);

    const TSimConfig cfg_;
    TSimPort port_;
    const std::string slavePath_;
    TSimFaults faults_;
    TFrameCutter cutter_;
    TBytes held_; // a merged reply waiting for the next write

    mutable std::mutex m_; // guards everything below
    TSimChip chip_;
    std::string model_, version_;
    std::vector<TSimRequest> requests_;
    std::map<TSimReq, TBytes> lastFrame_;
    std::vector<std::string> violations_;
    std::optional<TSimCfgDownload> cfgDl_;
    TBytes dlCode_, dlData_, fwImage_;
    int fwBlocks_ = 0;
    bool fwEnded_ = false;
    bool standAlone_ = false;
    int okCycles_ = 0, ngCycles_ = 0;
    std::vector<TBytes> outbox_;
    TSimLineStats line_;
    struct TLateAnswer {
        TSimReq Kind;
        uint64_t DueMs;
        TBytes Reply;
        std::vector<TFaultRule> Faults;
    };
    const TSimClock* lateClock_ = nullptr;
    std::map<TSimReq, uint64_t> lateMs_;
    std::vector<TLateAnswer> lateAnswers_;

    std::chrono::steady_clock::time_point inboundDue_{}; // when the last bytes read would be in

    std::atomic<bool> stop_{false}, hangUpAsked_{false}, hungUp_{false};
    std::thread thread_;
};

} // namespace zqsim
