#pragma once
// The application object. Beyond the handlers that components run, it is the last net under every
// event the program handles: an exception that escapes one becomes the default error report and
// the event loop goes on.
#include <QApplication>

class TApplication : public QApplication {
  public:
    // Sets the font the window layouts were made for: 11 pixels (8 points on the 96-dpi screens of
    // the design), in a face that holds the Chinese texts too.
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (standard buttons, file dialogs) in Chinese or in Qt's English; Qt's translations
// come from its translations folder (the Debian package qt6-translations-l10n). Without them Qt's
// texts stay English.
void UseQtTexts(bool chinese);
