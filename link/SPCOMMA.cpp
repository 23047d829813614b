#include "SPCOMMA.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FrameEndWatch.h"
#include "HandOver.h"
#include "SerialTty.h"

namespace {

constexpr size_t ChunkMax = 2048;
// How often the reader looks at the driver's error and modem counters (only where it has them).
constexpr int CounterPollMs = 50;
// The output queue's drain is polled at this pace while the port closes.
constexpr int DrainPollMs = 2;

using Clock = std::chrono::steady_clock;

} // namespace

// What the GUI-thread tasks of a component check before they run: the component is alive and the
// session that posted them is still the current one.
struct TCommAnchor {
    TComm* comm;
    uint64_t session;
};

// The state one open session shares between the GUI thread and its two threads.
struct TCommSession {
    int fd = -1;
    int closeFd = -1; // eventfd; readable once the threads are to stop
    uint64_t id = 0;
    std::weak_ptr<TCommAnchor> anchor;
    std::atomic<bool> hungUp{false};
    std::atomic<uint32_t> readInterval{0}, readTotalMultiplier{0}, readTotalConstant{0};

    std::mutex mu; // guards the six below
    std::condition_variable cv;
    std::deque<std::vector<uint8_t>> queue;
    bool writing = false;  // a block is on its way to the tty, written by the writer or the GUI thread
    bool failed = false;   // a write failed: the writer ends and nothing more is written
    bool draining = false; // write what is queued, then end
    bool stop = false;     // end now
    bool writerDone = false;

    std::thread reader, writer;

    // Runs `deliver` on the GUI thread unless the session has ended by then.
    void Post(std::function<void(TComm&)> deliver) {
        platform::PostToGui([a = anchor, id = id, deliver = std::move(deliver)] {
            if (auto anchor = a.lock(); anchor && anchor->session == id) deliver(*anchor->comm);
        });
    }
    // Posts a call of one of the component's events (skipped when it has no handler).
    template <class Event, class... Args> void PostEvent(Event TComm::*event, Args... args) {
        Post([event, args...](TComm& c) {
            if (c.*event) (c.*event)(&c, args...);
        });
    }
    void PostHangup() {
        if (!hungUp.exchange(true)) PostEvent(&TComm::OnRequestHangup);
    }
    void SignalClose() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(closeFd, &one, sizeof one);
    }
};

namespace {

// Nice values for the two threads: the reader above the writer, both above the GUI thread. Only
// a privileged process gets them; elsewhere the threads run at normal priority.
void RaisePriority(int nice) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

// EBADF: the fd was closed under the thread, which then ends quietly.
bool IsHangupError(int err) {
    return err != EBADF;
}

// Writes as much of the n bytes as the tty takes now. Returns the count written; err is 0, or
// EAGAIN when the tty took no more, or the error of a failed write.
size_t WriteNow(int fd, const uint8_t* p, size_t n, int& err) {
    size_t pos = 0;
    err = 0;
    while (pos < n) {
        const ssize_t w = ::write(fd, p + pos, n - pos);
        if (w > 0) {
            pos += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        err = w == 0 ? EIO : errno;
        break;
    }
    return pos;
}

class TReadThread {
  public:
    explicit TReadThread(TCommSession& s) : s_(s) {}

    void Execute() {
        RaisePriority(-2);
        haveCounters_ = platform::ReadTtyCounters(s_.fd, counters_);
        while (Step()) {
        }
        platform::PurgeTty(s_.fd, platform::tpInput);
    }

  private:
    // One wake-up; false when the thread is to end.
    bool Step() {
        pollfd fds[2] = {{s_.closeFd, POLLIN, 0}, {s_.fd, POLLIN, 0}};
        const int r = ::poll(fds, 2, haveCounters_ ? CounterPollMs : -1);
        if (r < 0 && errno == EINTR) return true;
        if (r < 0) return Fail(errno);
        if (fds[0].revents) return false;
        if (fds[1].revents & POLLIN) {
            if (!ReadChunk()) return false;
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return Fail(fds[1].revents & POLLNVAL ? EBADF : EIO);
        }
        CheckCounters();
        return true;
    }

    bool Fail(int err) {
        if (IsHangupError(err)) s_.PostHangup();
        return false;
    }

    // Reads until what came holds the end of a frame, the line has been quiet for the read
    // interval, the chunk is full or the total time-out has passed, and posts what came. A reply
    // thus goes on as soon as it is complete; the interval only bounds the wait for the rest of
    // an unfinished one (the receive path takes chunks cut anywhere). False when the thread is to
    // end.
    bool ReadChunk() {
        auto chunk = std::make_shared<std::vector<uint8_t>>(ChunkMax + 1, 0);
        size_t got = 0;
        const uint64_t total = uint64_t{s_.readTotalMultiplier} * ChunkMax + s_.readTotalConstant;
        const auto deadline = Clock::now() + std::chrono::milliseconds(total);
        for (;;) {
            const ssize_t r = ::read(s_.fd, chunk->data() + got, ChunkMax - got);
            if (r > 0) {
                const bool frameClosed = frameEnds_.Feed(chunk->data() + got, static_cast<size_t>(r));
                got += static_cast<size_t>(r);
                if (frameClosed || got == ChunkMax) break;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r == 0 || errno != EAGAIN) { // end of file: the tty hung up
                const int err = r == 0 ? EIO : errno;
                PostChunk(chunk, got);
                return Fail(err);
            }
            const int wait = WaitMs(total != 0, deadline);
            if (got == 0) return true;
            if (wait == 0) break;
            pollfd fds[2] = {{s_.closeFd, POLLIN, 0}, {s_.fd, POLLIN, 0}};
            if (::poll(fds, 2, wait) < 0 && errno != EINTR) break;
            if (fds[0].revents) return false;
            if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) { // quiet for the interval
                frameEnds_.Reset();
                break;
            }
        }
        PostChunk(chunk, got);
        return true;
    }

    // How long to wait for the next byte of a chunk: the read interval, cut by the total deadline.
    int WaitMs(bool haveTotal, Clock::time_point deadline) const {
        int64_t wait = std::min<int64_t>(s_.readInterval, std::numeric_limits<int>::max());
        if (haveTotal) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = std::min<int64_t>(wait, std::max<int64_t>(left.count(), 0));
        }
        return static_cast<int>(wait);
    }

    void PostChunk(const std::shared_ptr<std::vector<uint8_t>>& chunk, size_t got) {
        if (got == 0) return;
        (*chunk)[got] = 0;
        s_.Post([chunk, got](TComm& c) {
            if (c.OnReceiveData) c.OnReceiveData(&c, chunk->data(), static_cast<uint16_t>(got));
        });
    }

    void CheckCounters() {
        platform::TTtyCounters now{};
        if (!haveCounters_ || !platform::ReadTtyCounters(s_.fd, now)) return;
        uint32_t errors = 0, modem = 0;
        if (now.BufOverrun != counters_.BufOverrun) errors |= ceRxOver;
        if (now.Overrun != counters_.Overrun) errors |= ceOverrun;
        if (now.Parity != counters_.Parity) errors |= ceRxParity;
        if (now.Frame != counters_.Frame) errors |= ceFrame;
        if (now.Break != counters_.Break) errors |= ceBreak;
        if (now.Dcd != counters_.Dcd) modem |= meCarrier;
        if (now.Ring != counters_.Ring) modem |= meRing;
        counters_ = now;
        if (errors) s_.PostEvent(&TComm::OnReceiveError, errors);
        if (modem) s_.PostEvent(&TComm::OnModemStateChange, modem);
    }

    TCommSession& s_;
    TFrameEndWatch frameEnds_;
    bool haveCounters_ = false;
    platform::TTtyCounters counters_{};
};

class TWriteThread {
  public:
    explicit TWriteThread(TCommSession& s) : s_(s) {}

    void Execute() {
        RaisePriority(-1);
        // After a drain nothing is left to purge; a purge then could only hurt: on a pty it drops
        // what the far side has not read yet.
        if (WriteQueued())
            WaitOutputDrained();
        else
            platform::PurgeTty(s_.fd, platform::tpOutput);
        std::lock_guard<std::mutex> lock(s_.mu);
        s_.writerDone = true;
        s_.cv.notify_all();
    }

  private:
    // Writes blocks in queue order until the queue is empty in a drain, or the session stops or
    // fails. True when it ended by draining.
    bool WriteQueued() {
        bool report = true; // the empty queue is reported once at start and after every write
        for (;;) {
            std::vector<uint8_t> block;
            {
                std::unique_lock<std::mutex> lock(s_.mu);
                if (s_.stop || s_.failed) return false;
                if (s_.queue.empty()) {
                    if (s_.draining) return true;
                    if (report) {
                        report = false;
                        lock.unlock();
                        s_.PostEvent(&TComm::OnSendDataEmpty);
                        continue;
                    }
                    s_.cv.wait(lock,
                               [&] { return s_.stop || s_.failed || s_.draining || !s_.queue.empty(); });
                    continue;
                }
                block = std::move(s_.queue.front());
                s_.queue.pop_front();
                s_.writing = true;
            }
            const bool written = WriteBlock(block);
            std::lock_guard<std::mutex> lock(s_.mu);
            s_.writing = false;
            if (!written) {
                s_.failed = true;
                return false;
            }
            report = true;
        }
    }

    // False when the block could not be written whole (a failure has posted the hang-up).
    bool WriteBlock(const std::vector<uint8_t>& block) {
        size_t pos = 0;
        while (pos < block.size()) {
            const ssize_t w = ::write(s_.fd, block.data() + pos, block.size() - pos);
            if (w > 0) {
                pos += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w == 0 || errno != EAGAIN) return Fail(w == 0 ? EIO : errno);
            pollfd fds[2] = {{s_.closeFd, POLLIN, 0}, {s_.fd, POLLOUT, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return Fail(errno);
            if (fds[0].revents) return false;
            if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[1].revents & POLLOUT))
                return Fail(fds[1].revents & POLLNVAL ? EBADF : EIO);
        }
        return true;
    }

    bool Fail(int err) {
        if (IsHangupError(err)) s_.PostHangup();
        return false;
    }

    // Until the driver has sent what was written, or the close signal comes.
    void WaitOutputDrained() {
        pollfd fd{s_.closeFd, POLLIN, 0};
        while (platform::TtyOutputQueue(s_.fd) > 0)
            if (::poll(&fd, 1, DrainPollMs) != 0) return;
    }

    TCommSession& s_;
};

} // namespace

TComm::TComm() : anchor_(std::make_shared<TCommAnchor>(TCommAnchor{this, 0})) {}

TComm::~TComm() {
    CloseComm();
}

uintptr_t TComm::Handle() const {
    return session_ ? static_cast<uintptr_t>(session_->fd) : 0;
}

void TComm::OpenComm() {
    openFault_ = 0;
    if (commName_.empty()) throw ECommsError("No Specific COM Port");
    if (session_) throw ECommsError("Serial port \"" + commName_ + "\" already opened");
    const int fd = platform::OpenComTty(commName_, openFault_);
    if (fd < 0) return; // absent, held by another, no character device or no tty: stays closed
    // Input only: what an earlier session wrote may still wait for the far side to read it (on a
    // pty, the reset sent just before the port was closed and opened again).
    platform::PurgeTty(fd, platform::tpInput);
    auto s = std::make_shared<TCommSession>();
    s->fd = fd;
    s->id = ++anchor_->session;
    s->anchor = anchor_;
    session_ = s;
    ApplyCommTimeouts();
    ApplyCommState(); // a tty that refuses the line stays open, as a real port would
    // Short replies would otherwise wait for the adapter's latency timer; a driver without the
    // setting keeps the port as it is.
    platform::RequestLowLatency(fd);
    s->closeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->closeFd < 0) {
        ReleasePort();
        throw ECommsError("Unable to create event");
    }
    try {
        s->reader = std::thread([s] { TReadThread(*s).Execute(); });
    } catch (const std::system_error&) {
        ReleasePort();
        throw ECommsError("Unable to create read thread");
    }
    try {
        s->writer = std::thread([s] { TWriteThread(*s).Execute(); });
    } catch (const std::system_error&) {
        StopReadThread();
        ReleasePort();
        throw ECommsError("Unable to create write thread");
    }
}

void TComm::CloseComm() {
    if (!session_) return;
    ++anchor_->session; // from here on nothing this session posted reaches a handler
    StopWriteThread();
    StopReadThread();
    ReleasePort();
}

bool TComm::SendCommData(const uint8_t* buffer, uint16_t length) {
    if (!session_ || !session_->writer.joinable() || length == 0 || buffer == nullptr) return false;
    TCommSession& s = *session_;
    std::unique_lock<std::mutex> lock(s.mu);
    if (s.writerDone || s.failed || s.draining || s.stop) return false;
    if (s.writing || !s.queue.empty()) {
        s.queue.emplace_back(buffer, buffer + length);
        s.cv.notify_all();
        return true;
    }
    // The writer is idle: this thread writes what the tty takes now, which saves the writer a
    // wake-up per block; the writer finishes a block the tty could not take whole. Only this
    // thread queues blocks, so none can overtake this one.
    s.writing = true;
    lock.unlock();
    int err = 0;
    const size_t written = WriteNow(s.fd, buffer, length, err);
    lock.lock();
    s.writing = false;
    if (err != 0 && err != EAGAIN) {
        s.failed = true; // the writer ends as after a failed write of its own
        s.cv.notify_all();
        lock.unlock();
        if (IsHangupError(err)) s.PostHangup();
        return true;
    }
    if (written < length) {
        s.queue.emplace_front(buffer + written, buffer + length);
        s.cv.notify_all();
        return true;
    }
    lock.unlock();
    if (OnSendDataEmpty) s.PostEvent(&TComm::OnSendDataEmpty);
    return true;
}

platform::TTtyLine TComm::TtyLine() const {
    platform::TTtyLine t{};
    t.BaudRate = line_.BaudRate;
    t.DataBits = static_cast<uint8_t>(static_cast<int>(line_.ByteSize) + 5);
    t.Parity = static_cast<uint8_t>(parity_);
    t.StopBits = static_cast<uint8_t>(line_.StopBits);
    t.ParityCheck = line_.ParityCheck;
    t.HardwareFlow = line_.Outx_CtsFlow || line_.RtsControl == TRtsControl::RtsHandshake;
    t.XonXoffOut = line_.Outx_XonXoffFlow;
    t.XonXoffIn = line_.Inx_XonXoffFlow;
    t.XonChar = static_cast<uint8_t>(line_.XonChar);
    t.XoffChar = static_cast<uint8_t>(line_.XoffChar);
    t.DtrOn = line_.DtrControl != TDtrControl::DtrDisable;
    t.RtsOn = line_.RtsControl != TRtsControl::RtsDisable;
    return t;
}

void TComm::ApplyCommState() {
    platform::ApplyTtyLine(session_->fd, TtyLine());
}

void TComm::ApplyCommTimeouts() {
    session_->readInterval = timeouts_.ReadInterval;
    session_->readTotalMultiplier = timeouts_.ReadTotalMultiplier;
    session_->readTotalConstant = timeouts_.ReadTotalConstant;
}

void TComm::StopWriteThread() {
    TCommSession& s = *session_;
    if (!s.writer.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(s.mu);
        s.draining = true;
        s.cv.notify_all();
        s.cv.wait_for(lock, std::chrono::milliseconds(CloseDrainMs), [&] { return s.writerDone; });
        s.stop = true;
        s.cv.notify_all();
    }
    s.SignalClose();
    s.writer.join();
}

void TComm::StopReadThread() {
    TCommSession& s = *session_;
    if (!s.reader.joinable()) return;
    s.SignalClose();
    platform::PurgeTty(s.fd, platform::tpInput);
    s.reader.join();
}

void TComm::ReleasePort() {
    if (session_->closeFd >= 0) ::close(session_->closeFd);
    platform::CloseComTty(session_->fd);
    session_.reset();
    ++anchor_->session;
}
