#pragma once
// A main window that does nothing: test recorders derive from it and override only what they
// watch, so a method added to IMainWindowLink needs one new line here and nowhere else.
#include <string>

#include "WindowLinks.h"

struct TStubMainWindow : IMainWindowLink {
    void AddInfoMsg(const std::string&) override {}
    ICommPort* CommComponent(int) override { return nullptr; }
    IGauge* GaugeComponent(int) override { return nullptr; }
    TMsgAnswer ErrorBoxYesAbort(const std::string&) override { return TMsgAnswer::maAbort; }
    void AdvanceSn(uint32_t) override {}
    void ShowRdCodeChk() override {}
    void FillEepView() override {}
    void LogRdCfgChk(uint8_t) override {}
    void SetInfoPanelText(const std::string&) override {}
    void ClearPortBoxItems() override {}
    void AddPortBoxItem(const std::string&) override {}
    int PortBoxItemCount() const override { return 0; }
    std::string PortBoxItem(int) const override { return {}; }
    void SetPortBoxText(const std::string&) override {}
    void ResetVoltageChoice() override {}
};
