#pragma once
// Where frames of the programmer protocol close in a stream of received bytes, by the rules of the
// receive path's frame cutter: bytes outside a frame are skipped, a run of delimiters opens one
// frame, the next delimiter closes it. The serial reader uses it to hand a chunk on as soon as a
// reply is complete, instead of waiting for the line to fall quiet.
#include <cstddef>
#include <cstdint>

#include "FrameCodec.h"

class TFrameEndWatch {
  public:
    // True when the bytes close at least one frame.
    bool Feed(const uint8_t* bytes, size_t n) {
        bool closed = false;
        for (size_t i = 0; i < n; ++i) {
            const bool delimiter = bytes[i] == FrameEnd;
            if (delimiter && inFrame_ && !afterDelimiter_) {
                inFrame_ = false;
                closed = true;
            } else if (delimiter) {
                inFrame_ = true;
            }
            afterDelimiter_ = delimiter;
        }
        return closed;
    }
    // The line fell quiet: the watch starts afresh, so that one that lost step with the receive
    // path (which drops bytes after a receive error or an overflow) finds it again.
    void Reset() { inFrame_ = afterDelimiter_ = false; }

  private:
    bool inFrame_ = false;
    bool afterDelimiter_ = false;
};
