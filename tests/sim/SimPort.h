#pragma once
// The unit's end of the serial line: the master of a pty pair whose slave the program opens.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zqsim {

// 1,000,000 baud with 8 data bits, no parity and 2 stop bits: 11 bit times per byte.
constexpr double LineBytesPerSecond = 1000000.0 / 11.0;
constexpr size_t PacedPiece = 64;

class TSimPort {
  public:
    // Throws std::runtime_error when no pty can be made.
    TSimPort();
    ~TSimPort();
    TSimPort(const TSimPort&) = delete;
    TSimPort& operator=(const TSimPort&) = delete;

    const std::string& SlavePath() const { return slave_; }

    // Reads what is there, waiting up to timeoutMs. 0 on time-out, on a wake-up or while no one
    // holds the slave open; -1 once the port is closed.
    long Read(uint8_t* buf, size_t n, int timeoutMs);
    // Writes every byte, at the line rate when paced: in pieces of PacedPiece bytes (as a USB
    // adapter hands them on), each written once its last byte would be in at the far end of a
    // wire. False when a wake-up or a closed line cut the write short.
    bool Write(const uint8_t* p, size_t n, bool paced);
    // Ends a Read of the port's own thread early, from any thread; a Write goes on.
    void Wake();
    // Cuts every Write short from now on and ends a Read early (for shutdown and hang-up).
    void Abort();
    // Closes the master: the program's side sees the line hang up. Only the port's own thread
    // closes it.
    void Close();
    // Reads that found no one holding the slave open and nothing left to read: once it grows
    // after the program closed the line, every byte the program wrote has been read.
    uint64_t IdleHangUps() const { return idleHangUps_; }

  private:
    bool WaitWritable();
    void DrainWake();

    std::atomic<bool> aborted_{false};
    std::atomic<uint64_t> idleHangUps_{0};
    int master_ = -1;
    int wake_ = -1;
    std::string slave_;
};

} // namespace zqsim
