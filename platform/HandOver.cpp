/*
 * Keeps one process-wide sink in an atomic pointer that PostToGui forwards to, and provides a
 * queueing sink whose mutex-guarded deque is drained oldest first by Pump or PumpOne.
 */
#include "HandOver.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<IHandOverSink*> g_sink{nullptr};
}

void SetHandOverSink(IHandOverSink* sink) {
    g_sink.store(sink);
}
IHandOverSink* HandOverSink() {
    return g_sink.load();
}

void PostToGui(TGuiTask task) {
    if (IHandOverSink* s = g_sink.load()) s->Post(std::move(task));
}

void TQueuedHandOver::Post(TGuiTask task) {
    std::lock_guard<std::mutex> lock(mu_);
    tasks_.push_back(std::move(task));
}

int TQueuedHandOver::Pump() {
    int ran = 0;
    while (PumpOne())
        ++ran;
    return ran;
}

bool TQueuedHandOver::PumpOne() {
    TGuiTask task;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    // The task runs after the lock is released, so it may post further tasks without deadlocking,
    // and Pump then runs those too.
    task();
    return true;
}

bool TQueuedHandOver::Empty() {
    std::lock_guard<std::mutex> lock(mu_);
    return tasks_.empty();
}

} // namespace platform
