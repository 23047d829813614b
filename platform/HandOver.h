#pragma once
// The process-wide hand-over of work from worker threads to the GUI thread.
// Worker threads call PostToGui; the installed sink runs the tasks on the GUI thread, in the order
// they were posted. The application installs a Qt-backed sink; tests install a TQueuedHandOver and
// pump it.
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

using TGuiTask = std::function<void()>;

class IHandOverSink {
  public:
    virtual ~IHandOverSink() = default;
    // Called from any thread; must not run the task inline.
    virtual void Post(TGuiTask task) = 0;
};

// Installs the sink (nullptr removes it). Not thread-safe against concurrent posts: install before
// any worker thread starts.
void SetHandOverSink(IHandOverSink* sink);
IHandOverSink* HandOverSink();

// Posts a task to the GUI thread. Without a sink the task is dropped.
void PostToGui(TGuiTask task);

// A sink that only queues; the test (or a console loop) runs the tasks with Pump().
class TQueuedHandOver : public IHandOverSink {
  public:
    void Post(TGuiTask task) override;
    // Runs every task queued so far (and those they queue); returns how many ran.
    int Pump();
    // Runs the oldest task queued, if any; returns whether one ran.
    bool PumpOne();
    bool Empty();

  private:
    std::mutex mu_;
    std::deque<TGuiTask> tasks_;
};

} // namespace platform
