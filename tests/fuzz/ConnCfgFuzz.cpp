// The application's reader of ConfigQkt.ini over arbitrary file contents, with all ten units'
// port components present. Checks the unit count, the port slots and the port box against what the
// reader promises, and that nothing else of the shared state changes.
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "DefGlobals.h"
#include "FuzzSupport.h"
#include "HdlDevCfgRT.h"
#include "IntText.h"
#include "StubMainWindow.h"

namespace {

using fuzz::Check;

struct TNamedPort : ICommPort {
    uintptr_t Handle() const override { return 0; }
    std::string GetCommName() const override { return Name; }
    void SetCommName(const std::string& name) override { Name = name; }
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t*, uint16_t) override { return false; }
    std::string Name;
};

struct TPortBox : TStubMainWindow {
    void ClearPortBoxItems() override { Items.clear(); }
    void AddPortBoxItem(const std::string& item) override { Items.push_back(item); }
    int PortBoxItemCount() const override { return static_cast<int>(Items.size()); }
    std::string PortBoxItem(int i) const override { return Items.at(static_cast<size_t>(i)); }
    void SetPortBoxText(const std::string& text) override { Text = text; }
    std::vector<std::string> Items{"stale"};
    std::string Text = "stale";
};

// A port name as the reader takes it: empty, or from a 'C' on, upper-cased.
bool IsTakenPort(const std::string& port) {
    if (port.empty()) return true;
    if (port[0] != 'C') return false;
    for (const char c : port)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::TScratchFile file("ConfigQkt.ini");
    file.Write(fuzz::AsText(data, size));
    ResetSharedState();
    fuzz::ScribbleBuffers();
    TPortBox box;
    std::array<TNamedPort, MaxUnits> ports;
    for (int i = 0; i < MaxUnits; ++i)
        CommArr[i] = &ports[static_cast<size_t>(i)];
    MainWnd = &box;
    fuzz::TStateSnapshot before;
    bool raised = false;
    try {
        ReadConnectionCfg(file.Path());
    } catch (const platform::EConvertError&) {
        raised = true; // a unit count that is no integer
    }
    MainWnd = nullptr;
    before.Allow(TotDev).Allow(ComPortName);
    Check(before.Unchanged());
    Check(TotDev <= MaxUnits);
    Check(ComPortName[MaxUnits].empty());
    for (int i = 0; i < MaxUnits; ++i) {
        Check(IsTakenPort(ComPortName[i]));
        Check(ports[static_cast<size_t>(i)].Name == ComPortName[i]);
    }
    for (const std::string& item : box.Items)
        Check(IsTakenPort(item));
    if (!raised) Check(box.Text == ComPortName[0]);
    return 0;
}
