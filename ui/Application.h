#pragma once
// The application object. Beyond the handlers that components run, it is the last net under every
// event the program handles: an exception that escapes one becomes the default error report and
// the event loop goes on.
#include <QApplication>

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
