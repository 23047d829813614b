#pragma once
// The tty behind a COM name, as the serial-port component and the port detection use it: an
// exclusive open, line settings, purge, error and modem counters, the output queue.
//
// Exclusive means TIOCEXCL (keeps out other openers without privileges) plus an flock on the open
// file (keeps out every other opener that tests it, this process included). A tty that any
// process, this one included, holds open without either is in use too: it is looked for among the
// /proc/<pid>/fd entries that this process may read (its own user's processes; every process for
// root). A COM name is opened only when it resolves to a tty: a character device whose entry
// <root>/sys/dev/char/MAJ:MIN belongs to the class <root>/sys/class/tty, or, without an entry, a
// pty slave (majors 136..143, which the kernel lists nowhere there); never another character
// device. Every call on an fd reports failure instead of raising.
#include <cstdint>
#include <functional>
#include <string>

struct serial_struct; // <linux/serial.h>

namespace platform {

struct TTtyLine {
    uint32_t BaudRate; // any rate; set through BOTHER, so rates outside the B-table work too
    uint8_t DataBits;  // 5..8
    uint8_t Parity;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t StopBits;  // 0 one, 1 one and a half, 2 two (the tty knows one and two only)
    bool ParityCheck;  // mark received bytes with a parity error instead of passing them
    bool HardwareFlow; // RTS/CTS handshake
    bool XonXoffOut, XonXoffIn;
    uint8_t XonChar, XoffChar;
    bool DtrOn, RtsOn; // the lines' levels (a tty without modem lines ignores them)
};

// The non-blocking fd of the tty that the COM name resolves to, opened exclusively, or -1 when
// the name resolves to no tty, a process (this one too) holds it, the open fails, the device
// refuses the tty calls, or someone else holds it locked. Nothing is left open on failure.
int OpenComTty(const std::string& comName);
// The same; on failure `fault` tells why, as an errno value: EINVAL the text is no COM name; ENOENT
// nothing is there (no link, a link to nothing, no character device); ENOTTY a character device
// that is no tty, or one that refuses the tty calls; EBUSY a process holds it or it is locked;
// else the error of the open itself (EACCES or EPERM: no permission; EBUSY: another's exclusive
// flag). 0 after a success.
int OpenComTty(const std::string& comName, int& fault);
void CloseComTty(int fd);

// The words of the kernel's termios2 that a line sets. A pty reads back 8 data bits and no
// parity whatever it was given, so what a real adapter gets is seen here, not on a pty.
struct TTtyModes {
    uint32_t IFlag, OFlag, CFlag, LFlag;
    uint32_t ISpeed, OSpeed;
    uint8_t Vmin, Vtime, Vstart, Vstop;
};
// The tty's current modes turned into raw mode with the line; the bits that the line does not
// concern stay as they were.
TTtyModes TtyLineModes(TTtyModes current, const TTtyLine& line);

// Raw mode with the given line (TtyLineModes); false when the tty refused the settings.
bool ApplyTtyLine(int fd, const TTtyLine& line);

enum : int { tpInput = 1, tpOutput = 2 };
// Drops what waits in the input and/or output buffers.
void PurgeTty(int fd, int which);

// Running totals since the port's driver started counting.
struct TTtyCounters {
    uint32_t Frame, Overrun, Parity, Break, BufOverrun;
    uint32_t Dcd, Ring; // transitions
};
// False when the driver keeps no counters (ptys, many USB adapters).
bool ReadTtyCounters(int fd, TTtyCounters& counters);
// Test seam: the counters come from `fn` instead of the driver (an empty function restores the
// driver). Set it only while no port is open: the components' reader threads call it.
void SetTtyCounterSource(std::function<bool(int fd, TTtyCounters& counters)> fn);

// Asks the tty's driver to hand on received bytes at once instead of collecting them
// (ASYNC_LOW_LATENCY through TIOCGSERIAL / TIOCSSERIAL; the FTDI driver then runs its latency timer
// at 1 ms instead of 16 ms). False when the driver has no such setting (a pty, CDC ACM): the port
// works all the same, only its short replies may wait longer.
bool RequestLowLatency(int fd);
// Test seam: the serial-settings requests (TIOCGSERIAL, TIOCSSERIAL) go to `fn`, which answers as
// the ioctl does (0, or -1 with errno), instead of the driver; an empty function restores the
// driver. Set it only while no port is being opened.
void SetTtySerialSource(std::function<int(int fd, unsigned long request, serial_struct& info)> fn);

// Bytes written but not yet sent, or -1 when the driver cannot tell.
int TtyOutputQueue(int fd);

// Opens the character device of the COM name exclusively and closes it again: true when it is free.
// The second form tells why it is not, as OpenComTty does (an errno value).
bool ExclusiveOpenTest(const std::string& comName);
bool ExclusiveOpenTest(const std::string& comName, int& fault);

} // namespace platform
