/*
 * Simulates one programmer unit on a pty. A thread started by the constructor reads the line, cuts
 * frames, and answers each request against a simulated chip and download buffers. Replies can be
 * paced at line rate and altered by injected fault rules. State read by tests sits under m_, and
 * the loop flushes queued output and due late answers before each read. A good configuration
 * download followed by Reset or StartApp enters stand-alone mode, where cycles program the chip
 * and queue status reports.
 */
#include "SimUnit.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "SimFwrFile.h"

namespace zqsim {

namespace {

// A stand-alone cycle's serial number into the code it programs, when all four bytes lie in the
// code flash.
void PutSn(uint32_t sn, uint32_t at, bool bigEndian, uint32_t flashBytes, TBytes& code) {
    // The 64-bit sum keeps at + 4 from wrapping. The number is written only when its last byte
    // lies inside the flash.
    if (uint64_t{at} + 4 > flashBytes) return;
    // A shorter image is padded with blank 0xFF up to the number's end.
    if (code.size() < at + 4u) code.resize(at + 4u, 0xFF);
    for (uint32_t k = 0; k < 4; ++k)
        code[at + k] = static_cast<uint8_t>(sn >> (bigEndian ? 8 * (3 - k) : 8 * k));
}

constexpr uint8_t ResReadProtected = 0x13, ResNotBlank = 0x15, ResFailed = 0x15, ResPacketErr = 0x20,
                  ResUnknownCmd = 0x25;
constexpr size_t MaxCodeImage = 0x200000, MaxDataImage = 0x10000, MaxFwImage = 0x10000;
constexpr size_t MaxRead = 4096;
// A unit's receive buffer: about twice the line form of the largest request with every byte escaped.
constexpr size_t MaxPending = 16384;

const uint8_t* Payload(const TBytes& f) {
    return f.data() + HeaderBytes;
}
size_t PayloadSize(const TBytes& f) {
    // The payload excludes the header and the trailing 2-byte check; a frame too short for both
    // gives 0.
    return f.size() >= HeaderBytes + 2 ? f.size() - HeaderBytes - 2 : 0;
}
const uint8_t* Param(const TBytes& f) {
    return Payload(f);
}

void StoreBlock(TBytes& image, size_t limit, size_t offset, const uint8_t* p, size_t n) {
    // A block starting at or past limit is dropped, a block crossing it is cut, and gaps fill with
    // 0xFF. With limit 0x10000, offset 0xFC00 and 2048 bytes, 1024 bytes are stored.
    if (offset >= limit) return;
    n = std::min(n, limit - offset);
    if (image.size() < offset + n) image.resize(offset + n, 0xFF);
    std::copy(p, p + n, image.begin() + static_cast<std::ptrdiff_t>(offset));
}

int ParamOr(const TFaultRule& r, int dflt) {
    // A zero or negative Param falls back to the fault's default.
    return r.Param > 0 ? r.Param : dflt;
}

// At 1,000,000/11 bytes per second, 100 bytes take 1.1 ms.
std::chrono::steady_clock::duration LineTime(long bytes) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / LineBytesPerSecond));
}

// Lists each failed check, comma-separated, for example "magic, copies differ".
std::string CfgRejectReason(const TSimCfgDownload& d) {
    std::string why;
    const auto add = [&](bool bad, const char* what) {
        if (bad) why += why.empty() ? what : std::string(", ") + what;
    };
    add(!d.MagicOk, "magic");
    add(!d.Chk1Ok, "first copy's frame check");
    add(!d.Sum1Ok, "first copy's byte sum");
    add(!d.Chk2Ok, "second copy's frame check");
    add(!d.Sum2Ok, "second copy's byte sum");
    add(!d.CopiesEqual, "copies differ");
    return why;
}

// The reply is rebuilt through MakeReply with at most keep payload bytes. A keep larger than the
// payload leaves the payload whole.
TBytes CutPayload(const TBytes& reply, size_t keep) {
    const size_t n = std::min(PayloadSize(reply), keep);
    return MakeReply(reply, TBytes(reply.begin() + HeaderBytes, reply.begin() + HeaderBytes + n));
}

} // namespace

TSimUnit::TSimUnit(TSimConfig cfg)
    : cfg_(std::move(cfg)), slavePath_(port_.SlavePath()), chip_(cfg_.CodeFlashBytes), model_(cfg_.Model),
      version_(cfg_.Version) {
    chip_.ReadProtected = cfg_.ReadProtected;
    // The thread starts last, after the chip protection is set, since Loop reads this state at
    // once.
    thread_ = std::thread([this] { Loop(); });
}

TSimUnit::~TSimUnit() {
    // stop_ ends the loop and Abort cuts a pending read or write short, so join returns.
    stop_ = true;
    port_.Abort();
    thread_.join();
}

void TSimUnit::InjectFault(TSimReq on, TSimFault fault, int times, int param, int skip) {
    faults_.Add(on, fault, times, param, skip);
}

void TSimUnit::ClearFaults() {
    faults_.Clear();
}

void TSimUnit::HangUp() {
    // Only a flag is set here: the port is closed by the loop thread, its own thread.
    hangUpAsked_ = true;
    port_.Abort();
}

void TSimUnit::Loop() {
    uint8_t buf[4096];
    while (!stop_) {
        // The close happens once; after it the loop only idles until the unit is destroyed.
        if (hangUpAsked_ && !hungUp_) {
            hungUp_ = true;
            port_.Close();
        }
        if (hungUp_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Queued output and due late answers go out before each read, so a Wake from another
        // thread gets them sent within one pass.
        FlushOutbox();
        SendDueAnswers();
        // The 20 ms time-out bounds how late a due late answer or a hang-up request is noticed.
        const long n = port_.Read(buf, sizeof buf, 20);
        if (n <= 0) continue;
        CountIn(static_cast<size_t>(n));
        // Tracks when the last received byte would have come over the wire. Each chunk adds its
        // line time after the later of now and the previous due time, so 110 bytes at once move it
        // 1.21 ms ahead.
        if (cfg_.Paced) inboundDue_ = std::max(inboundDue_, std::chrono::steady_clock::now()) + LineTime(n);
        cutter_.Feed(buf, static_cast<size_t>(n));
        // Frames are handled until none is complete or a hang-up fault closed the line mid-chunk.
        while (!hungUp_)
            if (auto f = cutter_.Next())
                HandleFrame(*f);
            else
                break;
        // More than MaxPending bytes without a closing delimiter are dropped and logged instead of
        // being buffered without bound.
        if (cutter_.Pending() > MaxPending) {
            cutter_.Drop();
            std::lock_guard<std::mutex> g(m_);
            violations_.push_back("line: more than 16 KiB without a frame end");
        }
    }
}

void TSimUnit::HandleFrame(const TCutFrame& f) {
    // A frame with a bad escape is logged and gets no reply.
    if (f.BadEscape) {
        std::lock_guard<std::mutex> g(m_);
        violations_.push_back("frame: bad escape sequence");
        return;
    }
    const TSimRequest r = ParseRequest(f.Bytes);
    std::optional<TBytes> reply;
    {
        // Recording, the checks and the answer run under m_ because the answer changes chip and
        // download state that tests read.
        std::lock_guard<std::mutex> g(m_);
        requests_.push_back(r);
        lastFrame_[r.Kind] = f.Bytes;
        for (auto& v : RequestFaults(r, f.Bytes))
            violations_.push_back(std::string(ReqName(r.Kind)) + ": " + v);
        // Probe answers held back do not count; only a held step answer makes this request early.
        if (StepAnswerHeld())
            violations_.push_back(std::string(ReqName(r.Kind)) +
                                  ": came before the answer to the step before");
        reply = Answer(r, f.Bytes);
    }
    // Faults are taken outside the lock. A request without a reply can still take a hang-up.
    const auto faults = faults_.Take(r.Kind, reply.has_value());
    for (const auto& rule : faults)
        if (rule.Fault == TSimFault::HangUp) {
            hungUp_ = true; // before the close: the far end may look at once
            port_.Close();
            return;
        }
    // Requests without a reply send nothing. A held answer keeps its faults for SendDueAnswers.
    if (!reply || HoldLateAnswer(r.Kind, *reply, faults)) return;
    if (cfg_.Paced) std::this_thread::sleep_until(inboundDue_); // a request is in after its last byte
    if (cfg_.ReplyDelayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(cfg_.ReplyDelayUs));
    SendReply(std::move(*reply), faults);
}

void TSimUnit::AnswerLate(TSimReq on, const TSimClock& clock, uint64_t lateMs) {
    std::lock_guard<std::mutex> g(m_);
    // Only a pointer to the clock is kept, so the clock must outlive the unit's late answers. A
    // delay of 0 turns holding off for that kind.
    lateClock_ = &clock;
    lateMs_[on] = lateMs;
}

bool TSimUnit::HoldLateAnswer(TSimReq kind, TBytes& reply, const std::vector<TFaultRule>& faults) {
    std::lock_guard<std::mutex> g(m_);
    const auto late = lateMs_.find(kind);
    if (late == lateMs_.end() || late->second == 0) return false;
    // Answers queue in arrival order, and only the front is checked for being due. An earlier
    // answer with a longer delay therefore holds back later ones.
    lateAnswers_.push_back({kind, lateClock_->NowMs() + late->second, std::move(reply), faults});
    return true;
}

// Called under m_ from HandleFrame.
bool TSimUnit::StepAnswerHeld() const {
    return std::any_of(lateAnswers_.begin(), lateAnswers_.end(),
                       [](const TLateAnswer& a) { return a.Kind != TSimReq::Probe; });
}

bool TSimUnit::LateAnswerDue() const {
    std::lock_guard<std::mutex> g(m_);
    return !lateAnswers_.empty() && lateAnswers_.front().DueMs <= lateClock_->NowMs();
}

size_t TSimUnit::LateAnswersHeld() const {
    std::lock_guard<std::mutex> g(m_);
    return lateAnswers_.size();
}

void TSimUnit::SendDueAnswers() {
    // Each due answer is moved out under the lock and sent without it, so a slow write does not
    // block the test thread's accessors.
    for (;;) {
        TLateAnswer due;
        {
            std::lock_guard<std::mutex> g(m_);
            if (lateAnswers_.empty() || lateAnswers_.front().DueMs > lateClock_->NowMs()) return;
            due = std::move(lateAnswers_.front());
            lateAnswers_.erase(lateAnswers_.begin());
        }
        SendReply(std::move(due.Reply), due.Faults);
    }
}

std::optional<TBytes> TSimUnit::Answer(const TSimRequest& r, const TBytes& f) {
    // A probe is answered before the check test, so it gets the id text even with a bad check.
    if (r.Kind == TSimReq::Probe) return MakeIdReply(model_ + " " + version_ + cfg_.TextTail);
    // A bad check, or a frame too short for header and check, gets a packet error.
    if (!r.CheckOk || f.size() < HeaderBytes + 2) return MakeResultReply(f, ResPacketErr);
    switch (r.Kind) {
    case TSimReq::DnldCfg:
    case TSimReq::DnldCode:
    case TSimReq::DnldData:
        return AnswerDownload(r, f);
    case TSimReq::Reset:
    case TSimReq::StartApp:
        // Neither request is answered; the mode changes only after a good configuration download.
        EnterStandAlone();
        return std::nullopt;
    case TSimReq::FmWrBlk:
        return AnswerFmWrBlk(f);
    case TSimReq::FmWrEnd:
        EndUpgrade();
        return std::nullopt;
    case TSimReq::Unknown:
        return MakeResultReply(f, ResUnknownCmd);
    default:
        return AnswerChipOp(r, f);
    }
}

TBytes TSimUnit::AnswerChipOp(const TSimRequest& r, const TBytes& f) {
    const size_t n = PayloadSize(f);
    const bool needsBlock = r.Kind == TSimReq::PrgCode || r.Kind == TSimReq::PrgData;
    // PrgCode and PrgData need the parameter block plus one data block, WtOpb needs it plus 256
    // option bytes, and the rest need the block only.
    const size_t need = ParamBytes + (needsBlock ? BlockBytes : r.Kind == TSimReq::WtOpb ? 256 : 0);
    if (n < need) return MakeResultReply(f, ResPacketErr);
    const uint8_t* p = Param(f);
    // Arg counts 1 KiB units: Arg 3 addresses offset 3072.
    const uint32_t offset = r.Arg * 1024u;
    const bool locked = chip_.ReadProtected;
    switch (r.Kind) {
    case TSimReq::BlankChk:
        if (locked) return MakeResultReply(f, ResReadProtected);
        // The data-flash size for the blank test comes from parameter offset 22.
        return MakeResultReply(f, chip_.IsBlank(GetU16(p + 22)) ? cfg_.OkCode : ResNotBlank);
    case TSimReq::Erase:
        // Erase runs even on a protected chip, and the chip's erase lifts the protection.
        chip_.Erase();
        return MakeResultReply(f, cfg_.OkCode);
    case TSimReq::WtOpb:
        chip_.Set(TSimArea::Option, 0, TBytes(p + ParamBytes, p + ParamBytes + 256));
        return MakeResultReply(f, cfg_.OkCode);
    case TSimReq::RdOpb: {
        const uint16_t size = GetU16(p + 26);
        // The size at parameter offset 26 is used only from 8 up to the option area's size;
        // otherwise 256 bytes are read.
        return MakeReply(f,
                         chip_.Read(TSimArea::Option, 0, size >= 8 && size <= SimOptionBytes ? size : 256));
    }
    case TSimReq::RdChipId:
        return MakeReply(f, TBytes(cfg_.ChipId.begin(), cfg_.ChipId.end()));
    case TSimReq::RdSpecAdr: {
        const uint32_t adr = GetU32(p + 48);
        const uint16_t len = GetU16(p + 52);
        // The length is tested before the protection, so a bad length on a protected chip gets the
        // failure code.
        if (len == 0 || len > MaxRead) return MakeResultReply(f, ResFailed);
        if (locked) return MakeResultReply(f, ResReadProtected);
        const uint32_t flashStart = GetU32(p + 38), eepStart = GetU32(p + 16);
        // The unsigned subtraction tests both bounds at once. With start 0x08000000 and 0x10000
        // bytes, 0x0800FFFF maps to offset 0xFFFF, while 0x07FFFFFF wraps to a huge value and
        // falls through.
        if (adr - flashStart < cfg_.CodeFlashBytes)
            return MakeReply(f, chip_.Read(TSimArea::Code, adr - flashStart, len));
        // A data-flash start of 0xFFFFFFFF skips the data area.
        if (eepStart != 0xFFFFFFFF && adr - eepStart < SimDataFlashBytes)
            return MakeReply(f, chip_.Read(TSimArea::Data, adr - eepStart, len));
        const uint16_t cfgLow = GetU16(p + 30);
        // Any other address reads the option area at the address minus the low configuration word,
        // cut to 16 bits.
        return MakeReply(f, chip_.Read(TSimArea::Option, static_cast<uint16_t>(adr - cfgLow), len));
    }
    case TSimReq::PrgCode:
    case TSimReq::PrgData:
        if (locked) return MakeResultReply(f, ResReadProtected);
        chip_.Program(r.Kind == TSimReq::PrgCode ? TSimArea::Code : TSimArea::Data, offset, p + ParamBytes,
                      BlockBytes);
        return MakeResultReply(f, cfg_.OkCode);
    case TSimReq::RdCode:
    case TSimReq::RdData:
        if (locked) return MakeResultReply(f, ResReadProtected);
        return MakeReply(
            f, chip_.Read(r.Kind == TSimReq::RdCode ? TSimArea::Code : TSimArea::Data, offset, BlockBytes));
    default:
        return MakeResultReply(f, ResUnknownCmd);
    }
}

TBytes TSimUnit::AnswerDownload(const TSimRequest& r, const TBytes& f) {
    const size_t n = PayloadSize(f);
    if (r.Kind == TSimReq::DnldCfg) {
        // The configuration comes as two copies; fewer bytes than both is a packet error.
        if (n < 2 * CfgBlkBytes) return MakeResultReply(f, ResPacketErr);
        // A new configuration download clears earlier code and data and leaves stand-alone mode,
        // even when the block is then rejected.
        cfgDl_ = UnscrambleCfg(f);
        dlCode_.clear();
        dlData_.clear();
        standAlone_ = false;
        if (!cfgDl_->Good()) {
            // violations_ needs no lock here because Answer runs under m_ in HandleFrame.
            violations_.push_back("download start: configuration block rejected (" +
                                  CfgRejectReason(*cfgDl_) + ")");
            return MakeResultReply(f, ResPacketErr);
        }
        return MakeResultReply(f, cfg_.OkCode);
    }
    if (n < BlockBytes) return MakeResultReply(f, ResPacketErr);
    const bool code = r.Kind == TSimReq::DnldCode;
    // Blocks may arrive in any order, each at Arg KiB, and gaps stay 0xFF.
    StoreBlock(code ? dlCode_ : dlData_, code ? MaxCodeImage : MaxDataImage, r.Arg * 1024u, Payload(f),
               BlockBytes);
    return MakeResultReply(f, cfg_.OkCode);
}

TBytes TSimUnit::AnswerFmWrBlk(const TBytes& f) {
    // Firmware blocks have one fixed frame size; any other size is a packet error.
    if (f.size() != FmWrFrameBytes) return MakeResultReply(f, ResPacketErr);
    // The block number is header byte 1 divided by 4. Block 0 starts a new upgrade by clearing the
    // image and the count.
    const unsigned block = f[1] / 4u;
    const uint8_t klo = f[2], khi = f[3];
    if (block == 0) {
        fwImage_.clear();
        fwBlocks_ = 0;
        fwEnded_ = false;
    }
    uint8_t part[FmWrImagePart];
    for (size_t j = 0; j < FmWrImagePart; ++j) {
        // Each byte is the xor of the payload's two halves and then of a key byte. Group position
        // 1 uses the high key byte, positions 0 and 2 use the low one, and position 3 is stored as
        // 0.
        const uint8_t x = f[HeaderBytes + j] ^ f[HeaderBytes + FmWrImagePart + j];
        const size_t inGroup = j % 4;
        part[j] = inGroup == 3 ? 0 : static_cast<uint8_t>(x ^ (inGroup == 1 ? khi : klo));
    }
    StoreBlock(fwImage_, MaxFwImage, block * FmWrImagePart, part, FmWrImagePart);
    // Frames are counted, so a repeated block counts twice.
    ++fwBlocks_;
    return MakeResultReply(f, cfg_.OkCode);
}

void TSimUnit::EndUpgrade() {
    // An end with no block received leaves version and model unchanged.
    if (fwBlocks_ == 0) return;
    fwEnded_ = true;
    const std::string marked = VersionInFwrImage(fwImage_);
    // A configured version wins over the mark in the image, and the model takes ModelAfterUpgrade
    // whenever an upgrade ends.
    if (!cfg_.VersionAfterUpgrade.empty())
        version_ = cfg_.VersionAfterUpgrade;
    else if (!marked.empty())
        version_ = marked;
    model_ = cfg_.ModelAfterUpgrade;
}

void TSimUnit::EnterStandAlone() {
    // Without a good configuration download the unit stays out of stand-alone mode and queues no
    // cycles.
    if (!cfgDl_ || !cfgDl_->Good()) return;
    standAlone_ = true;
    for (int i = 0; i < cfg_.AutoCycles; ++i)
        QueueCycle(true, 0);
}

void TSimUnit::QueueReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b) {
    // Reports are encoded now and written by FlushOutbox on the loop thread.
    outbox_.push_back(EncodeFrame(MakeStatusReport(phase, result, a, b)));
}

void TSimUnit::QueueCycle(bool ok, uint8_t ngCode) {
    const TCfgBlock& blk = cfgDl_->Block;
    QueueReport(PhInit, 0, 0, 0);
    // Only good cycles advance the serial number: start 1000 with step 2 gives 1000, 1002, 1004,
    // and failed cycles do not count.
    const uint32_t sn = CfgSnStart(blk) + static_cast<uint32_t>(okCycles_) * CfgSnStep(blk);
    if (CfgSnEnabled(blk))
        QueueReport(PhSnEcho, 0, static_cast<uint16_t>(sn), static_cast<uint16_t>(sn >> 16));
    QueueReport(PhBlankChk, 0, 0, 0);
    // A failed cycle reports its code after the blank check and leaves the chip untouched.
    if (!ok) {
        ++ngCycles_;
        QueueReport(PhDone, ngCode, 0, 0);
        return;
    }
    const uint16_t eepSize = CfgEepSize(blk);
    // The chip is erased only when the code flash or the first eepSize data bytes are not blank.
    if (!chip_.IsBlank(eepSize)) {
        QueueReport(PhErase, 0, 0, 0);
        chip_.Erase();
    }
    const uint16_t pages = CfgFlashPages(blk);
    // Progress is reported every 16 pages: 40 pages give reports at 0, 16 and 32.
    for (uint16_t a = 0; a < pages; a += 16)
        QueueReport(PhPrgFlash, 0, a, pages);
    // At most 256 bytes per page of downloaded code are programmed: 4 pages cap it at 1024 bytes.
    const size_t codeLen = std::min<size_t>(dlCode_.size(), pages * 256u);
    TBytes code(dlCode_.begin(), dlCode_.begin() + static_cast<std::ptrdiff_t>(codeLen));
    if (CfgSnEnabled(blk)) PutSn(sn, CfgSnAddr(blk), CfgSnBigEndian(blk), cfg_.CodeFlashBytes, code);
    chip_.Program(TSimArea::Code, 0, code.data(), code.size());
    const bool data = !dlData_.empty();
    if (data) {
        // Data pages round up: 300 bytes make 2 pages.
        const uint16_t dataPages = static_cast<uint16_t>((eepSize + 255) / 256);
        for (uint16_t a = 0; a < dataPages; a += 16)
            QueueReport(PhPrgEep, 0, a, dataPages);
        chip_.Program(TSimArea::Data, 0, dlData_.data(), std::min<size_t>(dlData_.size(), eepSize));
    }
    QueueReport(PhVfyFlash, 0, 0, 0);
    if (data) QueueReport(PhVfyEep, 0, 0, 0);
    QueueReport(PhPrgOpb, 0, 0, 0);
    // The option area gets bytes 112 to 239 of the configuration block.
    chip_.Set(TSimArea::Option, 0, TBytes(blk.begin() + 112, blk.begin() + 240));
    ++okCycles_;
    QueueReport(PhDone, 0x06, CfgSumWordA(blk), CfgSumWordB(blk));
}

bool TSimUnit::RunStandAloneCycle(bool ok, uint8_t ngCode) {
    {
        std::lock_guard<std::mutex> g(m_);
        // Cycles run only in stand-alone mode. The Wake lets the loop flush the reports without
        // waiting out its read time-out.
        if (!standAlone_) return false;
        QueueCycle(ok, ngCode);
    }
    port_.Wake();
    return true;
}

void TSimUnit::SendStatusReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b) {
    {
        std::lock_guard<std::mutex> g(m_);
        QueueReport(phase, result, a, b);
    }
    port_.Wake();
}

void TSimUnit::SendRaw(const TBytes& lineBytes) {
    {
        std::lock_guard<std::mutex> g(m_);
        outbox_.push_back(lineBytes);
    }
    port_.Wake();
}

void TSimUnit::FlushOutbox() {
    std::vector<TBytes> out;
    {
        std::lock_guard<std::mutex> g(m_);
        // The outbox is swapped out so the writes happen without m_.
        out.swap(outbox_);
    }
    for (auto& b : out)
        WriteOut(std::move(b), 0);
}

bool TSimUnit::OutputPending() const {
    std::lock_guard<std::mutex> g(m_);
    return !outbox_.empty();
}

void TSimUnit::SendReply(TBytes reply, const std::vector<TFaultRule>& faults) {
    int split = 0;
    bool merge = false;
    size_t filler = 0;
    for (const auto& r : faults) {
        switch (r.Fault) {
        // Silence drops the reply whatever other faults are listed.
        case TSimFault::Silence:
            return;
        case TSimFault::Result:
            // Result and ShortData replace the reply in a first pass, so the second pass's cuts
            // and check damage apply to the replacement.
            reply = MakeResultReply(reply, static_cast<uint8_t>(r.Param));
            break;
        case TSimFault::ShortData:
            reply = CutPayload(reply, static_cast<size_t>(ParamOr(r, 16)));
            break;
        default:
            break;
        }
    }
    for (const auto& r : faults) {
        switch (r.Fault) {
        case TSimFault::Short:
            reply.resize(std::min<size_t>(reply.size(), ParamOr(r, 5)));
            break;
        case TSimFault::BadCheck:
            // Flips bits of the last byte, which is the check's high byte when the reply is whole.
            if (!reply.empty()) reply.back() ^= 0x5A;
            break;
        case TSimFault::Split:
            split = ParamOr(r, 16);
            break;
        case TSimFault::Merge:
            merge = true;
            break;
        case TSimFault::Filler:
            filler = static_cast<size_t>(ParamOr(r, 5));
            break;
        default:
            break;
        }
    }
    // Filler goes before the opening delimiter, where a frame cutter skips it as outside any
    // frame.
    TBytes line(filler, 0xFF);
    const TBytes enc = EncodeFrame(reply);
    line.insert(line.end(), enc.begin(), enc.end());
    if (merge) {
        // The held bytes are prepended to the next write, so two replies leave in one write.
        held_.insert(held_.end(), line.begin(), line.end());
        return;
    }
    WriteOut(std::move(line), split);
}

void TSimUnit::WriteOut(TBytes bytes, int splitPiece) {
    if (!held_.empty()) {
        bytes.insert(bytes.begin(), held_.begin(), held_.end());
        held_.clear();
    }
    if (splitPiece <= 0) {
        // Bytes are counted only when the whole write succeeded.
        if (port_.Write(bytes.data(), bytes.size(), cfg_.Paced)) CountOut(bytes.size());
        return;
    }
    for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(splitPiece)) {
        // Pauses come between pieces, never before the first.
        if (at > 0) std::this_thread::sleep_for(std::chrono::microseconds(cfg_.SplitPauseUs));
        const size_t n = std::min(bytes.size() - at, static_cast<size_t>(splitPiece));
        if (!port_.Write(bytes.data() + at, n, cfg_.Paced)) return;
        CountOut(n);
    }
}

void TSimUnit::CountIn(size_t n) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> g(m_);
    // FirstIn marks the first byte since the last TakeLineStats reset.
    if (line_.BytesIn == 0) line_.FirstIn = now;
    line_.BytesIn += n;
}

void TSimUnit::CountOut(size_t n) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> g(m_);
    line_.BytesOut += n;
    line_.LastOut = now;
}

TSimLineStats TSimUnit::TakeLineStats() {
    std::lock_guard<std::mutex> g(m_);
    // Returns the counts so far and resets them, so each call covers the bytes since the previous
    // one.
    return std::exchange(line_, {});
}

std::vector<TSimRequest> TSimUnit::Requests() const {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
}

size_t TSimUnit::RequestCount(TSimReq k) const {
    std::lock_guard<std::mutex> g(m_);
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), [k](const TSimRequest& r) {
        // Any counts every request.
        return k == TSimReq::Any || r.Kind == k;
    }));
}

TBytes TSimUnit::LastFrame(TSimReq k) const {
    std::lock_guard<std::mutex> g(m_);
    const auto it = lastFrame_.find(k);
    return it == lastFrame_.end() ? TBytes{} : it->second;
}

std::vector<std::string> TSimUnit::Violations() const {
    std::lock_guard<std::mutex> g(m_);
    return violations_;
}

std::string TSimUnit::DeviceText() const {
    std::lock_guard<std::mutex> g(m_);
    return model_ + " " + version_ + cfg_.TextTail;
}

bool TSimUnit::StandAlone() const {
    std::lock_guard<std::mutex> g(m_);
    return standAlone_;
}

int TSimUnit::OkCycles() const {
    std::lock_guard<std::mutex> g(m_);
    return okCycles_;
}

int TSimUnit::NgCycles() const {
    std::lock_guard<std::mutex> g(m_);
    return ngCycles_;
}

TBytes TSimUnit::ReadChip(TSimArea area, uint32_t offset, size_t n) const {
    std::lock_guard<std::mutex> g(m_);
    return chip_.Read(area, offset, n);
}

void TSimUnit::SetChip(TSimArea area, uint32_t offset, const TBytes& bytes) {
    std::lock_guard<std::mutex> g(m_);
    chip_.Set(area, offset, bytes);
}

void TSimUnit::SetReadProtected(bool on) {
    std::lock_guard<std::mutex> g(m_);
    chip_.ReadProtected = on;
}

bool TSimUnit::ReadProtected() const {
    std::lock_guard<std::mutex> g(m_);
    return chip_.ReadProtected;
}

std::optional<TSimCfgDownload> TSimUnit::CfgDownload() const {
    std::lock_guard<std::mutex> g(m_);
    return cfgDl_;
}

TBytes TSimUnit::DownloadedCode() const {
    std::lock_guard<std::mutex> g(m_);
    return dlCode_;
}

TBytes TSimUnit::DownloadedData() const {
    std::lock_guard<std::mutex> g(m_);
    return dlData_;
}

TBytes TSimUnit::FirmwareImage() const {
    std::lock_guard<std::mutex> g(m_);
    return fwImage_;
}

int TSimUnit::FirmwareBlocks() const {
    std::lock_guard<std::mutex> g(m_);
    return fwBlocks_;
}

bool TSimUnit::UpgradeEnded() const {
    std::lock_guard<std::mutex> g(m_);
    return fwEnded_;
}

// Polls pred once per millisecond and returns true as soon as it holds, even with a time-out of 0.
bool TSimUnit::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zqsim
