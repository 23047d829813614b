#include "SimPort.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zqsim {

namespace {

void MakeSlaveRaw(const std::string& path) {
    // Raw from the start: an echo would send a request straight back before the program sets
    // its own line settings.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return;
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ::close(fd);
}

} // namespace

TSimPort::TSimPort() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo terminal for the simulated unit");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo terminal name for the simulated unit");
    slave_ = name;
    MakeSlaveRaw(slave_);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) throw std::runtime_error("no eventfd for the simulated unit");
}

TSimPort::~TSimPort() {
    Close();
    if (wake_ >= 0) ::close(wake_);
}

void TSimPort::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
}

void TSimPort::Abort() {
    aborted_ = true;
    Wake();
}

void TSimPort::DrainWake() {
    uint64_t v;
    [[maybe_unused]] ssize_t r = ::read(wake_, &v, sizeof v);
}

void TSimPort::Close() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

long TSimPort::Read(uint8_t* buf, size_t n, int timeoutMs) {
    if (master_ < 0) return -1;
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0) return 0;
    if (p[1].revents & POLLIN) {
        DrainWake();
        return 0;
    }
    if (p[0].revents & POLLIN) {
        const ssize_t r = ::read(master_, buf, n);
        return r > 0 ? r : 0;
    }
    if (p[0].revents & POLLHUP) {
        // No one holds the slave open: the line is idle until the program opens it (again).
        ++idleHangUps_;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

bool TSimPort::WaitWritable() {
    pollfd p[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
    if (::poll(p, 2, 50) < 0 && errno != EINTR) return false;
    if (p[1].revents & POLLIN)
        DrainWake(); // a wake-up meant for Read: Read looks at its flags after this write
    return !aborted_;
}

bool TSimPort::Write(const uint8_t* p, size_t n, bool paced) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    size_t done = 0;
    while (done < n) {
        if (master_ < 0) return false;
        const size_t piece = paced ? std::min<size_t>(PacedPiece, n - done) : n - done;
        if (paced) {
            // A piece is readable only once its last byte would have come over the wire.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>((done + piece) / LineBytesPerSecond));
            std::this_thread::sleep_until(due);
        }
        const ssize_t r = ::write(master_, p + done, piece);
        if (r < 0) {
            if (errno != EAGAIN && errno != EINTR) return false;
            if (!WaitWritable()) return false;
            continue;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

} // namespace zqsim
