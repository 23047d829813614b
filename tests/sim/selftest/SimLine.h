#pragma once
// The program's end of a simulated unit's line, for the unit's own tests: raw bytes out, frames in.
#include <optional>
#include <string>

#include "SimCodec.h"

namespace zqsim {

class TTestLine {
  public:
    explicit TTestLine(const std::string& slavePath);
    ~TTestLine();
    bool IsOpen() const { return fd_ >= 0; }

    // A request as the program sends it: encoded, then five bytes 0xFF.
    void Send(const TBytes& frame);
    void SendRaw(const TBytes& line);
    // The next frame from the unit, waiting at most guardMs.
    std::optional<TBytes> Next(int guardMs = 5000);
    // True once the unit's end of the line is gone.
    bool WaitHangUp(int guardMs = 5000);
    // Every byte received so far.
    const TBytes& Raw() const { return raw_; }

  private:
    bool ReadSome(int waitMs);

    int fd_ = -1;
    TFrameCutter cutter_;
    TBytes raw_;
    bool hup_ = false;
};

} // namespace zqsim
