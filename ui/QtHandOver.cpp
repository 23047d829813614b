#include "QtHandOver.h"

#include <QCoreApplication>

#include "Handler.h"

void TQtHandOverSink::Post(platform::TGuiTask task) {
    // Queued calls to one receiver keep their order, whatever thread posted them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [task = std::move(task)] { RunHandler(task); }, Qt::QueuedConnection);
}
