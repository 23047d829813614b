// The serial-port components that the program gives its ten units.
#include <gtest/gtest.h>

#include "CommFactory.h"
#include "SPCOMMA.h"

namespace {

TEST(UnitComm, EveryUnitGetsTheProgrammersLineSettingsAndItsChunkGap) {
    const TCommFactory factory = DefaultCommFactory();
    for (int unit = 0; unit < 10; ++unit) {
        SCOPED_TRACE(unit);
        const std::unique_ptr<ICommPort> port = factory(unit);
        const auto* comm = dynamic_cast<const TComm*>(port.get());
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(comm->BaudRate(), 1000000u);
        EXPECT_EQ(comm->ByteSize(), TByteSize::_8);
        EXPECT_EQ(comm->Parity(), TParity::None);
        EXPECT_EQ(comm->StopBits(), TStopBits::_2);
        EXPECT_EQ(comm->DtrControl(), TDtrControl::DtrDisable);
        EXPECT_EQ(comm->RtsControl(), TRtsControl::RtsDisable);
        EXPECT_FALSE(comm->Outx_CtsFlow() || comm->Outx_XonXoffFlow() || comm->Inx_XonXoffFlow());
        EXPECT_EQ(comm->ReadIntervalTimeout(), unit < 4 ? 5u : 3u);
        EXPECT_EQ(comm->ReadTotalTimeoutConstant(), 0u);
        EXPECT_EQ(comm->GetCommName(), "COM2");
        EXPECT_EQ(comm->Handle(), 0u);
        // What the tty is given (a pty reads back 8 data bits and no parity whatever it got).
        const platform::TTtyLine line = comm->TtyLine();
        EXPECT_EQ(line.BaudRate, 1000000u);
        EXPECT_EQ(line.DataBits, 8);
        EXPECT_EQ(line.Parity, 0);
        EXPECT_EQ(line.StopBits, 2);
        EXPECT_FALSE(line.ParityCheck || line.HardwareFlow || line.XonXoffOut || line.XonXoffIn);
        EXPECT_FALSE(line.DtrOn || line.RtsOn);
    }
}

TEST(UnitComm, BoundEventsReportTheUnitTheyBelongTo) {
    const std::unique_ptr<ICommPort> port = DefaultCommFactory()(7);
    std::vector<std::string> seen;
    // BindUnitCommEvents ties the port's three events to handlers that take the unit number first,
    // so each handler must see 7 even though the port passes only itself as sender.
    BindUnitCommEvents(port.get(), 7,
                       {[&](int unit, const uint8_t*, uint16_t n) {
                            seen.push_back("data " + std::to_string(unit) + " " + std::to_string(n));
                        },
                        [&](int unit, uint32_t mask) {
                            seen.push_back("error " + std::to_string(unit) + " " + std::to_string(mask));
                        },
                        [&](int unit) { seen.push_back("hangup " + std::to_string(unit)); }});
    auto* comm = dynamic_cast<TComm*>(port.get());
    const uint8_t bytes[] = {1, 2, 3};
    // The events are fired directly in data, error, hangup order, and the recorded strings must
    // match that order; ceFrame arrives as mask 8 and the byte count 3 passes through unchanged.
    comm->OnReceiveData(comm, bytes, 3);
    comm->OnReceiveError(comm, ceFrame);
    comm->OnRequestHangup(comm);
    EXPECT_EQ(seen, (std::vector<std::string>{"data 7 3", "error 7 8", "hangup 7"}));
}

} // namespace
