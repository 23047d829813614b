#pragma once
// Simulated programmer units on ptys behind COM links of a temp device root, each reached through a
// real serial-port component whose receive events the test pumps on its own thread.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "HandOver.h"
#include "SPCOMMA.h"
#include "SimUnit.h"

class SimRigTest : public EngineTest {
  protected:
    std::filesystem::path root;
    platform::TQueuedHandOver handOver;
    std::vector<std::unique_ptr<zqsim::TSimUnit>> sims;
    std::vector<std::unique_ptr<TComm>> comms;

    void SetUp() override {
        EngineTest::SetUp();
        char tmpl[] = "/tmp/zq_e2e_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "dev");
        ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        platform::SetHandOverSink(&handOver);
        AppDir = root.string() + "/";
        ChipSeriesCode = 0x24;
        ChipPartIdx = 3;
        CfgSize = 512;
        CfgPageSize = 256;
        EepPageSize = 256;
        OpbCountCode = 4;
    }
    void TearDown() override {
        for (auto& c : comms)
            c->CloseComm();
        comms.clear();
        handOver.Pump();
        sims.clear();
        platform::SetHandOverSink(nullptr);
        ::unsetenv("ZQ_DEVICE_ROOT");
        std::filesystem::remove_all(root);
        EngineTest::TearDown();
    }
    // Starts a simulated unit for the next unit index and opens its port; the unit is linked.
    zqsim::TSimUnit& AddUnit(zqsim::TSimConfig cfg = {}) {
        const uint8_t u = static_cast<uint8_t>(sims.size());
        cfg.CodeFlashBytes = FlashSizeKB * 1024u;
        sims.push_back(std::make_unique<zqsim::TSimUnit>(cfg));
        const std::string name = "COM" + std::to_string(u + 1);
        std::filesystem::create_symlink(sims.back()->SlavePath(), root / "dev" / name);
        comms.push_back(std::make_unique<TComm>());
        TComm& c = *comms.back();
        c.SetCommName(name);
        c.SetBaudRate(1000000);
        c.SetStopBits(TStopBits::_2);
        c.OnReceiveData = [u](TComm*, const uint8_t* b, uint16_t n) { HdlComRxData(b, n, u); };
        c.OpenComm();
        EXPECT_NE(c.Handle(), 0u);
        CommArr[u] = &c;
        DevLinked[u] = 1;
        return *sims.back();
    }
    // Runs the receive events until pred holds; false when the real-time guard ran out first, or at
    // once when a unit found a request malformed (a broken link: the case fails with that finding,
    // not 20 s later). Once a wait has failed, the case has failed: every later wait of it looks
    // once and waits no more.
    bool PumpUntil(const std::function<bool()>& pred, int guardMs = 20000) {
        std::string finding;
        const bool held = zqsim::TSimUnit::WaitFor(
            [&] {
                handOver.Pump();
                finding = FirstViolation();
                return !finding.empty() || pred();
            },
            guardRanOut ? 0 : guardMs);
        if (!finding.empty()) ADD_FAILURE() << "a unit found a request malformed: " << finding;
        guardRanOut = guardRanOut || !held || !finding.empty();
        return held && finding.empty();
    }
    std::string FirstViolation() const {
        for (size_t u = 0; u < sims.size(); ++u) {
            const auto v = sims[u]->Violations();
            if (!v.empty()) return "unit " + std::to_string(u) + ": " + v.front();
        }
        return {};
    }
    bool guardRanOut = false;
    bool PumpUntilIdle(uint8_t unit) {
        return PumpUntil([unit] { return UnitBusy[unit] == 0; });
    }
    void ExpectWellFormedRequests() {
        for (auto& s : sims)
            EXPECT_EQ(s->Violations(), std::vector<std::string>{});
    }
};
