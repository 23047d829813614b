/*
 * Checks that InitDevCfg puts the start-up values into the shared device state and binds each unit
 * to the main window's port and gauge components, and that ResetSharedState clears buffers,
 * strings and flags. The stubs below return fixed values and keep no state. The only thing the
 * stub window adds is a separate port and gauge object for each unit index, so the test can
 * compare addresses.
 */
#include <gtest/gtest.h>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "StubMainWindow.h"

namespace {
struct TStubPort : ICommPort {
    uintptr_t Handle() const override { return 0; }
    std::string GetCommName() const override { return "COM2"; }
    void SetCommName(const std::string&) override {}
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t*, uint16_t) override { return false; }
};
struct TStubGauge : IGauge {
    void SetMaxValue(int32_t) override {}
    int32_t MaxValue() const override { return 100; }
    void SetProgress(int32_t) override {}
    int32_t Progress() const override { return 0; }
    void SetForeColor(TGaugeColor) override {}
    TGaugeColor ForeColor() const override { return TGaugeColor::gcBlue; }
};
// CommComponent(n) and GaugeComponent(n) return element n of these arrays, so CommArr[n] must hold
// exactly &ports[n] after InitDevCfg.
struct TStubWindow : TStubMainWindow {
    TStubPort ports[MaxUnits];
    TStubGauge gauges[MaxUnits];
    ICommPort* CommComponent(int n) override { return &ports[n]; }
    IGauge* GaugeComponent(int n) override { return &gauges[n]; }
};
} // namespace

TEST(InitDevCfg, SetsTheStartUpValuesAndBindsUnitsToComponentsNumberedOneHigher) {
    // Starts from cleared shared state so no earlier test's values can make the expectations pass
    // by chance.
    ResetSharedState();
    TStubWindow win;
    // InitDevCfg asks MainWnd for its components, so the stub must be installed before the call.
    MainWnd = &win;
    // Values the reset must overwrite.
    FlashSizeKB = 128;
    CfgPageSize = 256;
    ChipSelected = 1;
    ObjFileName = "a.hex";
    ComPortName[3] = "COM4";
    InitDevCfg();
    EXPECT_EQ(FlashSizeKB, 0);
    EXPECT_EQ(CfgPageSize, 0);
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_TRUE(ObjFileName.empty());
    EXPECT_EQ(VddOnTime, 10);
    EXPECT_EQ(PwDnTime, 10);
    EXPECT_EQ(InStbTime, 17);
    EXPECT_EQ(OutStbTime, 17);
    // Every unit up to MaxUnits must get the pending init command, the 200 timeout, an empty port
    // name and its own stub port and gauge.
    for (int n = 0; n < MaxUnits; ++n) {
        EXPECT_EQ(PendCmd[n], pcInit);
        EXPECT_EQ(RxTimeOut[n], 200);
        EXPECT_TRUE(ComPortName[n].empty());
        EXPECT_EQ(CommArr[n], &win.ports[n]);
        EXPECT_EQ(GaugeArr[n], &win.gauges[n]);
    }
    // Slot 10 is never touched.
    EXPECT_EQ(PendCmd[10], 0);
    EXPECT_EQ(RxTimeOut[10], 0);
    EXPECT_EQ(CommArr[10], nullptr);
    EXPECT_EQ(GaugeArr[10], nullptr);
    // Cleared before win goes out of scope, so no global pointer is left to the destroyed stub.
    MainWnd = nullptr;
    ResetSharedState();
}

// Sets one element of each kind of shared state to a non-zero value, then expects ResetSharedState
// to return each one to zero or empty.
TEST(SharedState, ResetZeroesBuffersStringsAndFlags) {
    FlashBuf[0x1FFFFF] = 0xAA;
    RxBuf[9][100] = 1;
    ChipName = "FM33LC046N";
    SnCfgFlags = 0x7C;
    RdLength = 9;
    ResetSharedState();
    EXPECT_EQ(FlashBuf[0x1FFFFF], 0);
    EXPECT_EQ(RxBuf[9][100], 0);
    EXPECT_TRUE(ChipName.empty());
    EXPECT_EQ(SnCfgFlags, 0);
    EXPECT_EQ(RdLength, 0);
}
