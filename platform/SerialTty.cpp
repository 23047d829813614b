// The kernel's termios2 (for BOTHER rates) and glibc's <termios.h> cannot share a translation unit;
// this file uses the kernel one only.
#include "SerialTty.h"

#include <asm/termbits.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ComName.h"

namespace platform {

namespace {

std::function<bool(int, TTtyCounters&)> counterSource;
std::function<int(int, unsigned long, serial_struct&)> serialSource;

int SerialRequest(int fd, unsigned long request, serial_struct& info) {
    return serialSource ? serialSource(fd, request, info) : ::ioctl(fd, request, &info);
}

// The kernel's fixed majors of the Unix98 pty slaves, which it lists nowhere in sys/dev/char.
constexpr unsigned PtySlaveMajorFirst = 136, PtySlaveMajorLast = 143;

// A character device of the tty class: its entry <root>/sys/dev/char/MAJ:MIN has the subsystem
// <root>/sys/class/tty. Without an entry only a pty slave is one.
bool IsTtyClassDevice(dev_t device) {
    namespace fs = std::filesystem;
    std::string root = DeviceRoot();
    if (root.back() != '/') root += '/';
    const fs::path entry = fs::path(root + "sys/dev/char") /
                           (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(entry, ec)))
        return major(device) >= PtySlaveMajorFirst && major(device) <= PtySlaveMajorLast;
    return fs::equivalent(entry / "subsystem", root + "sys/class/tty", ec);
}

// The device number of the tty that the COM name resolves to; none for anything else (another
// character device, a file), which is therefore never opened (an open can have effects of its
// own: a watchdog starts counting). `fault` tells why there is none (see OpenComTty).
std::optional<dev_t> ComDevice(const std::string& path, int& fault) {
    struct stat st {};
    if (path.empty()) {
        fault = EINVAL;
        return std::nullopt;
    }
    if (::stat(path.c_str(), &st) != 0) {
        fault = errno;
        return std::nullopt;
    }
    if (!S_ISCHR(st.st_mode)) {
        fault = ENOENT;
        return std::nullopt;
    }
    if (!IsTtyClassDevice(st.st_rdev)) {
        fault = ENOTTY;
        return std::nullopt;
    }
    return st.st_rdev;
}

bool IsDevice(int fd, dev_t device) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// An entry of the fd folder that leads to the device. Targets that are no path (sockets, pipes,
// anonymous inodes) are passed over without a stat.
bool FdLeadsTo(int fdDir, const char* name, dev_t device) {
    char target[8];
    if (::readlinkat(fdDir, name, target, sizeof target) <= 0 || target[0] != '/') return false;
    struct stat st {};
    return ::fstatat(fdDir, name, &st, 0) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

bool ProcessHolds(const char* pid, dev_t device) {
    const std::string fdPath = std::string("/proc/") + pid + "/fd";
    DIR* dir = ::opendir(fdPath.c_str());
    if (!dir) return false; // gone, or another user's without the rights to look
    bool holds = false;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.' && FdLeadsTo(::dirfd(dir), e->d_name, device)) {
            holds = true;
            break;
        }
    ::closedir(dir);
    return holds;
}

// A tty that a process opened without locking it is in use all the same: its open files are the
// entries of /proc/<pid>/fd. This process counts as well: an exclusive open fails on a port that
// its own caller holds, whichever way the caller opened it.
bool HeldByAnyProcess(dev_t device) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool held = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        if (ProcessHolds(e->d_name, device)) {
            held = true;
            break;
        }
    }
    ::closedir(proc);
    return held;
}

// The tty of the COM name, opened when no process holds it, without becoming
// the controlling tty and without waiting for a carrier; -1 otherwise, with `fault` set. The
// open must reach the device that was tested, or it is closed again.
int OpenFreeDevice(const std::string& comName, int& fault) {
    const std::string path = ResolveComName(comName);
    const std::optional<dev_t> device = ComDevice(path, fault);
    if (!device) return -1;
    if (HeldByAnyProcess(*device)) {
        fault = EBUSY;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fault = errno;
        return -1;
    }
    if (!IsDevice(fd, *device)) { // the link was changed in between
        ::close(fd);
        fault = ENOENT;
        return -1;
    }
    return fd;
}

bool IsTty(int fd) {
    struct termios2 t {};
    return ::ioctl(fd, TCGETS2, &t) == 0;
}

bool LockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

tcflag_t SizeFlag(uint8_t dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

tcflag_t ParityFlags(uint8_t parity) {
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3:
        return PARENB | CMSPAR | PARODD;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

void SetModemLine(int fd, int bit, bool on) {
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

} // namespace

int OpenComTty(const std::string& comName) {
    int fault = 0;
    return OpenComTty(comName, fault);
}

int OpenComTty(const std::string& comName, int& fault) {
    fault = 0;
    int fd = OpenFreeDevice(comName, fault);
    if (fd == 0) { // a handle of 0 reads as a closed port
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        fault = errno;
        ::close(fd);
        fd = moved;
    }
    if (fd < 0) return -1;
    const bool tty = IsTty(fd);
    if (!tty || !LockExclusive(fd)) {
        ::close(fd);
        fault = tty ? EBUSY : ENOTTY;
        return -1;
    }
    fault = 0;
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

void CloseComTty(int fd) {
    if (fd < 0) return;
    // The exclusive flag lives on the tty, not on this file: a pty's tty outlives our close.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

TTtyModes TtyLineModes(TTtyModes m, const TTtyLine& line) {
    m.IFlag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK |
                 IGNPAR | IUCLC | IMAXBEL);
    if (line.ParityCheck) m.IFlag |= INPCK;
    if (line.XonXoffOut) m.IFlag |= IXON;
    if (line.XonXoffIn) m.IFlag |= IXOFF;
    m.OFlag &= ~OPOST;
    m.LFlag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    m.CFlag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    m.CFlag |= CREAD | CLOCAL | BOTHER | SizeFlag(line.DataBits) | ParityFlags(line.Parity);
    if (line.StopBits != 0) m.CFlag |= CSTOPB;
    if (line.HardwareFlow) m.CFlag |= CRTSCTS;
    m.ISpeed = m.OSpeed = line.BaudRate; // CIBAUD 0: input runs at the output rate
    m.Vmin = 1;
    m.Vtime = 0;
    m.Vstart = line.XonChar;
    m.Vstop = line.XoffChar;
    return m;
}

bool ApplyTtyLine(int fd, const TTtyLine& line) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    const TTtyModes m = TtyLineModes({t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_ispeed, t.c_ospeed,
                                      t.c_cc[VMIN], t.c_cc[VTIME], t.c_cc[VSTART], t.c_cc[VSTOP]},
                                     line);
    t.c_iflag = m.IFlag;
    t.c_oflag = m.OFlag;
    t.c_cflag = m.CFlag;
    t.c_lflag = m.LFlag;
    t.c_ispeed = m.ISpeed;
    t.c_ospeed = m.OSpeed;
    t.c_cc[VMIN] = m.Vmin;
    t.c_cc[VTIME] = m.Vtime;
    t.c_cc[VSTART] = m.Vstart;
    t.c_cc[VSTOP] = m.Vstop;
    const bool ok = ::ioctl(fd, TCSETS2, &t) == 0;
    SetModemLine(fd, TIOCM_DTR, line.DtrOn);
    SetModemLine(fd, TIOCM_RTS, line.RtsOn);
    return ok;
}

void PurgeTty(int fd, int which) {
    if ((which & tpInput) && (which & tpOutput))
        ::ioctl(fd, TCFLSH, TCIOFLUSH);
    else if (which & tpInput)
        ::ioctl(fd, TCFLSH, TCIFLUSH);
    else if (which & tpOutput)
        ::ioctl(fd, TCFLSH, TCOFLUSH);
}

void SetTtyCounterSource(std::function<bool(int fd, TTtyCounters& counters)> fn) {
    counterSource = std::move(fn);
}

bool ReadTtyCounters(int fd, TTtyCounters& counters) {
    if (counterSource) return counterSource(fd, counters);
    struct serial_icounter_struct ic {};
    if (::ioctl(fd, TIOCGICOUNT, &ic) != 0) return false;
    counters = {static_cast<uint32_t>(ic.frame),       static_cast<uint32_t>(ic.overrun),
                static_cast<uint32_t>(ic.parity),      static_cast<uint32_t>(ic.brk),
                static_cast<uint32_t>(ic.buf_overrun), static_cast<uint32_t>(ic.dcd),
                static_cast<uint32_t>(ic.rng)};
    return true;
}

bool RequestLowLatency(int fd) {
    serial_struct info{};
    if (SerialRequest(fd, TIOCGSERIAL, info) != 0) return false;
    if (info.flags & ASYNC_LOW_LATENCY) return true;
    info.flags |= ASYNC_LOW_LATENCY;
    return SerialRequest(fd, TIOCSSERIAL, info) == 0;
}

void SetTtySerialSource(std::function<int(int fd, unsigned long request, serial_struct& info)> fn) {
    serialSource = std::move(fn);
}

int TtyOutputQueue(int fd) {
    int n = 0;
    return ::ioctl(fd, TIOCOUTQ, &n) == 0 ? n : -1;
}

bool ExclusiveOpenTest(const std::string& comName) {
    int fault = 0;
    return ExclusiveOpenTest(comName, fault);
}

bool ExclusiveOpenTest(const std::string& comName, int& fault) {
    fault = 0;
    const int fd = OpenFreeDevice(comName, fault);
    if (fd < 0) return false;
    const bool ok = LockExclusive(fd);
    ::close(fd);
    if (!ok) fault = EBUSY;
    return ok;
}

} // namespace platform
