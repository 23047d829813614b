// Loaded into a starting Qt program (LD_PRELOAD) by the start-up benchmark: when the program's
// first window gets its first paint, one byte goes to the fd named by ZQ_START_MARK_FD.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdlib>
#include <unistd.h>

namespace {

class TFirstPaint : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Paint && target->isWidgetType() &&
            static_cast<QWidget*>(target)->isWindow()) {
            if (const char* fd = std::getenv("ZQ_START_MARK_FD")) {
                const char mark = 'p';
                [[maybe_unused]] const ssize_t n = ::write(std::atoi(fd), &mark, 1);
            }
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

void WatchFirstPaint() {
    QCoreApplication::instance()->installEventFilter(new TFirstPaint);
}

__attribute__((constructor)) void Install() {
    qAddPreRoutine(WatchFirstPaint);
}

} // namespace
