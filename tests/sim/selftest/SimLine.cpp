/*
 * Provides the test side of a unit's terminal. It opens the terminal raw and non-blocking and
 * writes bytes with retries. It reads into a frame cutter and keeps a copy of every byte received,
 * noting when the unit's end goes away.
 */
#include "SimLine.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zqsim {

TTestLine::TTestLine(const std::string& slavePath) {
    // Non-blocking, so reads and writes return at once; raw mode, so bytes such as 0xC0 pass
    // unchanged. If the open fails, fd_ stays negative and IsOpen is false.
    fd_ = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
}

TTestLine::~TTestLine() {
    if (fd_ >= 0) ::close(fd_);
}

void TTestLine::SendRaw(const TBytes& line) {
    size_t done = 0;
    while (done < line.size()) {
        // A partial write is resumed; when nothing is written, it waits up to one second for room,
        // and gives up silently on a timeout, a hang-up or an error.
        const ssize_t r = ::write(fd_, line.data() + done, line.size() - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLHUP | POLLERR))) return;
    }
}

void TTestLine::Send(const TBytes& frame) {
    TBytes line = EncodeFrame(frame);
    line.insert(line.end(), 5, 0xFF);
    SendRaw(line);
}

bool TTestLine::ReadSome(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    uint8_t buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
        // A read of zero bytes or a hang-up flag marks the line as gone, which ends Next and
        // WaitHangUp.
        hup_ = hup_ || (p.revents & POLLHUP) != 0 || n == 0;
        return false;
    }
    raw_.insert(raw_.end(), buf, buf + n);
    cutter_.Feed(buf, static_cast<size_t>(n));
    return true;
}

std::optional<TBytes> TTestLine::Next(int guardMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        // A frame that is already cut is returned without reading, so frames that arrived together
        // come out one call at a time.
        if (auto f = cutter_.Next()) return f->Bytes;
        if (hup_ || std::chrono::steady_clock::now() >= end) return std::nullopt;
        ReadSome(20);
    }
}

bool TTestLine::WaitHangUp(int guardMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!hup_ && std::chrono::steady_clock::now() < end)
        ReadSome(20);
    return hup_;
}

} // namespace zqsim
