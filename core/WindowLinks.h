#pragma once
// What the lower layers see of the windows and of the port components: small interfaces that the
// main window, its gauges, its information memo and the serial-port components implement. core
// never sees a widget or a thread.
#include <cstdint>
#include <string>

// One unit's serial-port component, as the shared per-unit array `CommArr` refers to it.
class ICommPort {
  public:
    virtual ~ICommPort() = default;
    // The port handle; 0 while the port is closed (callers test it after OpenComm).
    virtual uintptr_t Handle() const = 0;
    virtual std::string GetCommName() const = 0;
    virtual void SetCommName(const std::string& name) = 0;
    // Opens the port named by CommName; a port that cannot be opened (absent, held by another, no
    // COM name) leaves Handle() 0 without an exception. Misuse (empty name, already open) and a
    // failed thread start raise ECommsError.
    virtual void OpenComm() = 0;
    // Why the last OpenComm left the port closed without an exception, as an errno value (EACCES or
    // EPERM no permission, EBUSY in use, ENOENT not there, ENOTTY no serial port, EINVAL no COM
    // name, or the open's own error); 0 when it opened, raised, or the port cannot tell.
    virtual int OpenFault() const { return 0; }
    // Does nothing while the port is closed. Blocks already queued are still written (within a
    // short bound); no event of the closed session is delivered afterwards.
    virtual void CloseComm() = 0;
    // Queues a copy of the bytes for the writer and returns at once; false when nothing was queued
    // (port closed, length 0).
    virtual bool SendCommData(const uint8_t* buffer, uint16_t length) = 0;
};

enum class TGaugeColor : uint8_t { gcBlue, gcRed };

// One unit's progress gauge.
class IGauge {
  public:
    virtual ~IGauge() = default;
    virtual void SetMaxValue(int32_t max) = 0;
    virtual int32_t MaxValue() const = 0;
    // The shown position never exceeds the maximum.
    virtual void SetProgress(int32_t pos) = 0;
    virtual int32_t Progress() const = 0;
    virtual void SetForeColor(TGaugeColor color) = 0;
    virtual TGaugeColor ForeColor() const = 0;
};

// The main window's information memo.
class ILogMemo {
  public:
    virtual ~ILogMemo() = default;
    virtual void AddLine(const std::string& line) = 0;
    virtual int LineCount() const = 0;
    virtual std::string Line(int index) const = 0;
    virtual void Clear() = 0;
};

// Answer of a modal error box with the buttons Yes and Abort.
enum class TMsgAnswer : uint8_t { maYes, maAbort };

// The main window as the lower layers reach it. Methods are added here as the layers need them;
// tests implement it with recorders.
class IMainWindowLink {
  public:
    virtual ~IMainWindowLink() = default;
    // Appends "> time text" to the information log.
    virtual void AddInfoMsg(const std::string& text) = 0;
    // The components numbered n + 1 (SPComm1..SPComm10, Gauge1..Gauge10) for unit n (0..9).
    virtual ICommPort* CommComponent(int unit) = 0;
    virtual IGauge* GaugeComponent(int unit) = 0;
    // Shows a modal error box with Yes and Abort and returns the button chosen. Other units' events
    // and the timers keep running while it is open.
    virtual TMsgAnswer ErrorBoxYesAbort(const std::string& text) = 0;
    // Advances SnStart by `by` (modulo 2^32) and shows it: a run with serial numbers on has ended.
    virtual void AdvanceSn(uint32_t by) = 0;
    // After a code-flash read into FlashBuf: logs the checksums read and refills the code view.
    virtual void ShowRdCodeChk() = 0;
    // After a data-flash read into EepBuf: recomputes its checksums and refills the data view.
    virtual void FillEepView() = 0;
    // Logs the option bytes that the unit's reply in CmdBuf carries (8 bytes from byte 8 on).
    virtual void LogRdCfgChk(uint8_t unit) = 0;
    // Shows the text in the device panel (InfoPanel).
    virtual void SetInfoPanelText(const std::string& text) = 0;
    // The port box ComboBoxCOM: its items are the port list (item i for unit i), its edit text
    // shows one port or a prompt. Setting the text from code runs no change handler.
    virtual void ClearPortBoxItems() = 0;
    virtual void AddPortBoxItem(const std::string& item) = 0;
    virtual int PortBoxItemCount() const = 0;
    virtual std::string PortBoxItem(int index) const = 0;
    virtual void SetPortBoxText(const std::string& text) = 0;
    // Every chip selection returns the interface-voltage choice (RadioGpVolt) to its first item,
    // 3.3 V, and enables it.
    virtual void ResetVoltageChoice() = 0;
};
