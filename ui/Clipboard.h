#pragma once
// The system clipboard's text.
#include <string>

void SetClipboardText(const std::string& text);
std::string ClipboardText();
