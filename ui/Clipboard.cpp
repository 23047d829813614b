/*
 * Reads and writes the system clipboard's text, converting between std::string and QString.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "Handler.h"

void SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QStr(text));
}

std::string ClipboardText() {
    return StdStr(QGuiApplication::clipboard()->text());
}
