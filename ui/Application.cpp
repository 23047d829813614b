#include "Application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <exception>
#include <memory>

#include "Handler.h"

namespace {

// The event loop waits in poll() itself rather than through GLib's main context: the window's
// 10 ms tick, a reply and a gauge repaint each wake it, and GLib's way costs about a third more CPU
// a wake-up. Set before the application object exists, which picks its event loop; an operator's
// own setting stays.
int& PlainEventLoop(int& argc) {
    ::setenv("QT_NO_GLIB", "1", 0);
    return argc;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(PlainEventLoop(argc), argv) {
    QFont font = QApplication::font();
    font.setFamilies({"WenQuanYi Micro Hei", font.family()});
    font.setPixelSize(11);
    QApplication::setFont(font);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    } catch (...) {
        ShowErrorReport("Unknown exception");
    }
    return false;
}

void UseQtTexts(bool chinese) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    if (!chinese) return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        installed = std::move(translator);
}
