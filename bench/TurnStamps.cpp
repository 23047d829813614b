/*
 * Linking with --wrap sends every read and write through __wrap_read and __wrap_write, which call
 * the system versions through __real_read and __real_write. A read that brings bytes on a watched
 * fd stamps the time and marks a reply pending. The next write on that fd takes the mark and
 * records the seconds since that read. Watch resets the samples and chooses the fds; Take stops
 * watching and hands the samples over.
 */
#include "TurnStamps.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unistd.h>
#include <utility>

extern "C" ssize_t __real_read(int fd, void* buf, size_t n);
extern "C" ssize_t __real_write(int fd, const void* buf, size_t n);

namespace {

// Fds at or above 1024 are never watched and pass through untouched.
constexpr int MaxFd = 1024;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One port: the last read that brought bytes, and whether a write has followed it yet. The
// reader thread reads; the GUI or the writer thread writes.
struct TPortStamps {
    std::atomic<bool> watched{false};
    std::atomic<int64_t> lastReadNs{0};
    std::atomic<bool> replyPending{false};
};

std::array<TPortStamps, MaxFd> ports;
std::mutex samplesMu;
std::vector<double> samples;

TPortStamps* Watched(int fd) {
    if (fd < 0 || fd >= MaxFd) return nullptr;
    TPortStamps& p = ports[static_cast<size_t>(fd)];
    return p.watched.load(std::memory_order_relaxed) ? &p : nullptr;
}

} // namespace

extern "C" ssize_t __wrap_read(int fd, void* buf, size_t n) {
    const ssize_t r = __real_read(fd, buf, n);
    if (r > 0)
        if (TPortStamps* p = Watched(fd)) {
            p->lastReadNs.store(NowNs(), std::memory_order_relaxed);
            // The release store pairs with the acquire exchange in __wrap_write, so the writer
            // sees the lastReadNs stored before it.
            p->replyPending.store(true, std::memory_order_release);
        }
    return r;
}

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t n) {
    // The exchange lets only the first write after a read count; later writes of the same request
    // add nothing. After several reads the last one counts: reads at 1.000 s and 1.002 s and a
    // write at 1.0025 s give 0.0005 s.
    if (TPortStamps* p = Watched(fd); p && p->replyPending.exchange(false, std::memory_order_acquire)) {
        const double s = static_cast<double>(NowNs() - p->lastReadNs.load(std::memory_order_relaxed)) * 1e-9;
        std::lock_guard<std::mutex> lock(samplesMu);
        samples.push_back(s);
    }
    return __real_write(fd, buf, n);
}

namespace turnstamps {

void Watch(const std::vector<int>& fds) {
    for (TPortStamps& p : ports)
        p.watched = false;
    {
        std::lock_guard<std::mutex> lock(samplesMu);
        samples.clear();
    }
    for (int fd : fds)
        if (fd >= 0 && fd < MaxFd) {
            TPortStamps& p = ports[static_cast<size_t>(fd)];
            // The pending mark is cleared before watching starts, so no earlier read on this fd is
            // counted.
            p.replyPending = false;
            p.watched = true;
        }
}

std::vector<double> Take() {
    for (TPortStamps& p : ports)
        p.watched = false;
    std::lock_guard<std::mutex> lock(samplesMu);
    return std::exchange(samples, {});
}

} // namespace turnstamps
