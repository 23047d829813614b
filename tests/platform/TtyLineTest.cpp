// The translation of a serial line's settings into the termios words that the tty is given. A pty
// reads back 8 data bits and no parity whatever it was told, so only here can a wrong word show
// before a real adapter garbles every frame.
#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <functional>

#include "SerialTty.h"

namespace {

using platform::TTtyLine;
using platform::TTtyModes;

// The programmer units' line: 1,000,000 baud, 8 data bits, no parity, 2 stop bits, no flow
// control, DTR and RTS off.
constexpr TTtyLine UnitLine{1000000, 8, 0, 2, false, false, false, false, 0x11, 0x13, false, false};

TTtyLine UnitLineWith(const std::function<void(TTtyLine&)>& change) {
    TTtyLine line = UnitLine;
    change(line);
    return line;
}

// Whatever the tty held before: every bit set, or none.
constexpr TTtyModes AllSet{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr TTtyModes NoneSet{};

// The words that the line's own settings choose.
constexpr uint32_t LineCFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr uint32_t LineIFlags = INPCK | IXON | IXOFF;

TEST(TtyLine, EachLineSettingGivesItsTermiosFlagsWhateverTheTtyHeldBefore) {
    const struct {
        const char* what;
        TTtyLine line;
        uint32_t cflags, iflags; // the LineCFlags and LineIFlags set
    } cases[] = {
        {"the units' line", UnitLine, CS8 | CSTOPB, 0},
        {"7 data bits", UnitLineWith([](TTtyLine& l) { l.DataBits = 7; }), CS7 | CSTOPB, 0},
        {"6 data bits", UnitLineWith([](TTtyLine& l) { l.DataBits = 6; }), CS6 | CSTOPB, 0},
        {"5 data bits", UnitLineWith([](TTtyLine& l) { l.DataBits = 5; }), CS5 | CSTOPB, 0},
        {"odd parity", UnitLineWith([](TTtyLine& l) { l.Parity = 1; }), CS8 | CSTOPB | PARENB | PARODD, 0},
        {"even parity", UnitLineWith([](TTtyLine& l) { l.Parity = 2; }), CS8 | CSTOPB | PARENB, 0},
        {"mark parity", UnitLineWith([](TTtyLine& l) { l.Parity = 3; }),
         CS8 | CSTOPB | PARENB | CMSPAR | PARODD, 0},
        {"space parity", UnitLineWith([](TTtyLine& l) { l.Parity = 4; }), CS8 | CSTOPB | PARENB | CMSPAR, 0},
        {"one stop bit", UnitLineWith([](TTtyLine& l) { l.StopBits = 0; }), CS8, 0},
        {"one and a half stop bits", UnitLineWith([](TTtyLine& l) { l.StopBits = 1; }), CS8 | CSTOPB, 0},
        {"RTS/CTS flow", UnitLineWith([](TTtyLine& l) { l.HardwareFlow = true; }), CS8 | CSTOPB | CRTSCTS, 0},
        {"parity check", UnitLineWith([](TTtyLine& l) { l.ParityCheck = true; }), CS8 | CSTOPB, INPCK},
        {"XON/XOFF out", UnitLineWith([](TTtyLine& l) { l.XonXoffOut = true; }), CS8 | CSTOPB, IXON},
        {"XON/XOFF in", UnitLineWith([](TTtyLine& l) { l.XonXoffIn = true; }), CS8 | CSTOPB, IXOFF},
        {"a rate of its own", UnitLineWith([](TTtyLine& l) { l.BaudRate = 250000; }), CS8 | CSTOPB, 0},
    };
    for (const auto& c : cases)
        for (const TTtyModes& before : {AllSet, NoneSet}) {
            SCOPED_TRACE(std::string(c.what) + (before.CFlag ? ", every bit set before" : ", none before"));
            const TTtyModes m = platform::TtyLineModes(before, c.line);
            EXPECT_EQ(m.CFlag & LineCFlags, c.cflags);
            EXPECT_EQ(m.IFlag & LineIFlags, c.iflags);
            EXPECT_EQ(m.CFlag & (CBAUD | CIBAUD), static_cast<uint32_t>(BOTHER))
                << "input at the output rate";
            EXPECT_EQ(m.ISpeed, c.line.BaudRate);
            EXPECT_EQ(m.OSpeed, c.line.BaudRate);
            EXPECT_EQ(m.CFlag & (CREAD | CLOCAL), static_cast<uint32_t>(CREAD | CLOCAL));
        }
}

TEST(TtyLine, EveryByteIsHandedOnAsItCameAndAReadWaitsForOne) {
    for (const TTtyModes& before : {AllSet, NoneSet}) {
        const TTtyModes m = platform::TtyLineModes(before, UnitLine);
        EXPECT_EQ(m.IFlag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IGNPAR |
                             IUCLC | IMAXBEL),
                  0u);
        EXPECT_EQ(m.OFlag & OPOST, 0u);
        EXPECT_EQ(m.LFlag & (ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(m.Vmin, 1);
        EXPECT_EQ(m.Vtime, 0);
        EXPECT_EQ(m.Vstart, 0x11);
        EXPECT_EQ(m.Vstop, 0x13);
    }
}

} // namespace
