#include "Application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <exception>
#include <memory>

#include "Handler.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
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
