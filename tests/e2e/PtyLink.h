#pragma once
// The program's end of a simulated unit's line for link tests: a port over the pty slave whose
// reader thread posts received chunks to the GUI hand-over, where they go to HdlComRxData as the
// window's receive events would. Sends are written at once.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HandOver.h"
#include "HdlComRx.h"
#include "WindowLinks.h"

class TPtyLink : public ICommPort {
  public:
    TPtyLink(const std::string& slave, uint8_t unit) : unit_(unit) {
        fd_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) throw std::runtime_error("cannot open " + slave);
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
        reader_ = std::thread([this] { Read(); });
    }
    ~TPtyLink() override {
        stop_ = true;
        reader_.join();
        ::close(fd_);
    }
    uintptr_t Handle() const override { return static_cast<uintptr_t>(fd_); }
    std::string GetCommName() const override { return "COM1"; }
    void SetCommName(const std::string&) override {}
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t* b, uint16_t n) override {
        for (uint16_t done = 0; done < n;) {
            const ssize_t w = ::write(fd_, b + done, n - done);
            if (w <= 0) return false;
            done = static_cast<uint16_t>(done + w);
        }
        return true;
    }

  private:
    void Read() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            std::vector<uint8_t> chunk(2048);
            const ssize_t r = ::read(fd_, chunk.data(), chunk.size());
            if (r <= 0) continue;
            chunk.resize(static_cast<size_t>(r));
            const uint8_t unit = unit_;
            platform::PostToGui(
                [chunk, unit] { HdlComRxData(chunk.data(), static_cast<uint16_t>(chunk.size()), unit); });
        }
    }

    uint8_t unit_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Runs the hand-over until cond holds; false when the real-time guard ran out first.
inline bool PumpUntil(platform::TQueuedHandOver& gui, const std::function<bool()>& cond,
                      int guardMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (std::chrono::steady_clock::now() < end) {
        gui.Pump();
        if (cond()) return true;
        std::this_thread::yield();
    }
    gui.Pump();
    return cond();
}
