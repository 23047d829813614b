#pragma once
// TComm: one programmer unit's serial-port component. It opens the tty behind a COM name
// exclusively, runs one reader and one writer thread on it and hands everything that happens on
// the port to the GUI thread (platform::PostToGui), where the events run one at a time, in the
// order the threads posted them. Everything public is GUI-thread only.
//
// Session rule: each OpenComm starts a session. Whatever a session's threads posted and the GUI
// thread has not run yet is dropped once CloseComm has begun (or the component is gone), so no
// event of an old session reaches a handler, and a session raises at most one hang-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "SerialTty.h"
#include "WindowLinks.h"

// Raised by OpenComm only: misuse, or a failed event or thread creation.
class ECommsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TByteSize : uint8_t { _5, _6, _7, _8 };             // data bits = ordinal + 5
enum class TParity : uint8_t { None, Odd, Even, Mark, Space }; // parity code = ordinal
enum class TStopBits : uint8_t { _1, _1_5, _2 };               // stop-bit code = ordinal
enum class TDtrControl : uint8_t { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl : uint8_t { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };

// Flags of OnReceiveError's EventMask.
constexpr uint32_t ceRxOver = 0x0001;  // the driver's input buffer overflowed
constexpr uint32_t ceOverrun = 0x0002; // the UART lost a byte
constexpr uint32_t ceRxParity = 0x0004;
constexpr uint32_t ceFrame = 0x0008;
constexpr uint32_t ceBreak = 0x0010;
// Bits of OnModemStateChange's ModemEvent.
constexpr uint32_t meRing = 4;
constexpr uint32_t meCarrier = 8;

class TComm;
// Buffer holds BufferLength (1..2048) bytes and a zero byte behind them; it lives until the
// handler returns.
using TReceiveDataEvent = std::function<void(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm* Sender, uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm* Sender, uint32_t ModemEvent)>;
using TNotifyEvent = std::function<void(TComm* Sender)>;
using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;

struct TCommSession;
struct TCommAnchor;

class TComm : public ICommPort {
  public:
    TComm();
    // Closes the port when it is still open (its threads cannot outlive the component).
    ~TComm() override;
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // The tty's fd while open, 0 while closed.
    uintptr_t Handle() const override;
    std::string GetCommName() const override { return commName_; }
    void SetCommName(const std::string& name) override { commName_ = name; }
    void OpenComm() override;
    int OpenFault() const override { return openFault_; }
    // Lets the writer finish the blocks queued so far (at most CloseDrainMs), then stops both
    // threads, purges and closes the tty.
    void CloseComm() override;
    // Hands a copy of the bytes on and returns at once, without waiting for the write. While the
    // writer is idle, what the tty takes at once is written here; the writer writes the rest and
    // every block sent while it is busy. Blocks reach the line whole, in the order of the calls.
    bool SendCommData(const uint8_t* buffer, uint16_t length) override;

    static constexpr int CloseDrainMs = 500;

    // Line-state properties: a new value set while open is sent to the tty at once (Parity only
    // at the next open or line-state change). The tty has no counterpart for DSR flow, DSR
    // sensitivity, continue-after-XOFF, the XON/XOFF limits, error-character replacement and NUL
    // discarding: those are kept but change nothing. DTR handshake holds DTR on; RTS handshake is
    // the RTS/CTS flow; RTS toggle holds RTS on.
    uint32_t BaudRate() const { return line_.BaudRate; }
    void SetBaudRate(uint32_t v) { SetLineProp(line_.BaudRate, v); }
    bool ParityCheck() const { return line_.ParityCheck; }
    void SetParityCheck(bool v) { SetLineProp(line_.ParityCheck, v); }
    bool Outx_CtsFlow() const { return line_.Outx_CtsFlow; }
    void SetOutx_CtsFlow(bool v) { SetLineProp(line_.Outx_CtsFlow, v); }
    bool Outx_DsrFlow() const { return line_.Outx_DsrFlow; }
    void SetOutx_DsrFlow(bool v) { SetLineProp(line_.Outx_DsrFlow, v); }
    TDtrControl DtrControl() const { return line_.DtrControl; }
    void SetDtrControl(TDtrControl v) { SetLineProp(line_.DtrControl, v); }
    bool DsrSensitivity() const { return line_.DsrSensitivity; }
    void SetDsrSensitivity(bool v) { SetLineProp(line_.DsrSensitivity, v); }
    bool TxContinueOnXoff() const { return line_.TxContinueOnXoff; }
    void SetTxContinueOnXoff(bool v) { SetLineProp(line_.TxContinueOnXoff, v); }
    bool Outx_XonXoffFlow() const { return line_.Outx_XonXoffFlow; }
    void SetOutx_XonXoffFlow(bool v) { SetLineProp(line_.Outx_XonXoffFlow, v); }
    bool Inx_XonXoffFlow() const { return line_.Inx_XonXoffFlow; }
    void SetInx_XonXoffFlow(bool v) { SetLineProp(line_.Inx_XonXoffFlow, v); }
    bool ReplaceWhenParityError() const { return line_.ReplaceWhenParityError; }
    void SetReplaceWhenParityError(bool v) { SetLineProp(line_.ReplaceWhenParityError, v); }
    bool IgnoreNullChar() const { return line_.IgnoreNullChar; }
    void SetIgnoreNullChar(bool v) { SetLineProp(line_.IgnoreNullChar, v); }
    TRtsControl RtsControl() const { return line_.RtsControl; }
    void SetRtsControl(TRtsControl v) { SetLineProp(line_.RtsControl, v); }
    uint16_t XonLimit() const { return line_.XonLimit; }
    void SetXonLimit(uint16_t v) { SetLineProp(line_.XonLimit, v); }
    uint16_t XoffLimit() const { return line_.XoffLimit; }
    void SetXoffLimit(uint16_t v) { SetLineProp(line_.XoffLimit, v); }
    TByteSize ByteSize() const { return line_.ByteSize; }
    void SetByteSize(TByteSize v) { SetLineProp(line_.ByteSize, v); }
    TParity Parity() const { return parity_; }
    void SetParity(TParity v) { parity_ = v; }
    TStopBits StopBits() const { return line_.StopBits; }
    void SetStopBits(TStopBits v) { SetLineProp(line_.StopBits, v); }
    char XonChar() const { return line_.XonChar; }
    void SetXonChar(char v) { SetLineProp(line_.XonChar, v); }
    char XoffChar() const { return line_.XoffChar; }
    void SetXoffChar(char v) { SetLineProp(line_.XoffChar, v); }
    char ReplacedChar() const { return line_.ReplacedChar; }
    void SetReplacedChar(char v) { SetLineProp(line_.ReplacedChar, v); }
    // The line that the tty is given from these properties, at the open and at every change.
    platform::TTtyLine TtyLine() const;

    // Time-out properties, in ms. A received chunk ends as soon as it holds the end of a frame of
    // the programmer protocol, when the line has been quiet for ReadIntervalTimeout after at
    // least one byte (0: with what has arrived so far), when 2048
    // bytes have arrived, or when ReadTotalTimeoutMultiplier * 2048 + ReadTotalTimeoutConstant
    // (when not 0) has passed. The writer always finishes a block, so the write time-outs change
    // nothing.
    uint32_t ReadIntervalTimeout() const { return timeouts_.ReadInterval; }
    void SetReadIntervalTimeout(uint32_t v) { SetTimeoutProp(timeouts_.ReadInterval, v); }
    uint32_t ReadTotalTimeoutMultiplier() const { return timeouts_.ReadTotalMultiplier; }
    void SetReadTotalTimeoutMultiplier(uint32_t v) { SetTimeoutProp(timeouts_.ReadTotalMultiplier, v); }
    uint32_t ReadTotalTimeoutConstant() const { return timeouts_.ReadTotalConstant; }
    void SetReadTotalTimeoutConstant(uint32_t v) { SetTimeoutProp(timeouts_.ReadTotalConstant, v); }
    uint32_t WriteTotalTimeoutMultiplier() const { return timeouts_.WriteTotalMultiplier; }
    void SetWriteTotalTimeoutMultiplier(uint32_t v) { SetTimeoutProp(timeouts_.WriteTotalMultiplier, v); }
    uint32_t WriteTotalTimeoutConstant() const { return timeouts_.WriteTotalConstant; }
    void SetWriteTotalTimeoutConstant(uint32_t v) { SetTimeoutProp(timeouts_.WriteTotalConstant, v); }

    // Events, run on the GUI thread; an event without a handler is skipped.
    TReceiveDataEvent OnReceiveData;
    TReceiveErrorEvent OnReceiveError;         // a line error; reading goes on
    TModemStateChangeEvent OnModemStateChange; // carrier detect and/or ring changed
    TNotifyEvent OnRequestHangup;              // the reader or the writer failed and ended
    TSendDataEmptyEvent OnSendDataEmpty;       // the writer's queue ran empty (and once at start)

    struct TLineState {
        uint32_t BaudRate = 9600;
        bool ParityCheck = false, Outx_CtsFlow = false, Outx_DsrFlow = false;
        TDtrControl DtrControl = TDtrControl::DtrDisable;
        bool DsrSensitivity = false, TxContinueOnXoff = false;
        bool Outx_XonXoffFlow = false, Inx_XonXoffFlow = false;
        bool ReplaceWhenParityError = false, IgnoreNullChar = false;
        TRtsControl RtsControl = TRtsControl::RtsDisable;
        uint16_t XonLimit = 500, XoffLimit = 500;
        TByteSize ByteSize = TByteSize::_8;
        TStopBits StopBits = TStopBits::_2;
        char XonChar = 0x11, XoffChar = 0x13, ReplacedChar = 0x00;
    };
    struct TTimeouts {
        uint32_t ReadInterval = 3, ReadTotalMultiplier = 0, ReadTotalConstant = 0;
        uint32_t WriteTotalMultiplier = 0, WriteTotalConstant = 0;
    };

  private:
    template <class T> void SetLineProp(T& field, T value) {
        if (field == value) return;
        field = value;
        if (session_) ApplyCommState();
    }
    void SetTimeoutProp(uint32_t& field, uint32_t value) {
        if (field == value) return;
        field = value;
        if (session_) ApplyCommTimeouts();
    }
    void ApplyCommState();
    void ApplyCommTimeouts();
    void StopReadThread();
    void StopWriteThread();
    void ReleasePort();

    std::string commName_ = "COM2";
    int openFault_ = 0;
    TLineState line_;
    TParity parity_ = TParity::None;
    TTimeouts timeouts_;
    std::shared_ptr<TCommAnchor> anchor_;
    std::shared_ptr<TCommSession> session_; // null while closed
};
