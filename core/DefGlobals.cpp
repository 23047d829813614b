#include "DefGlobals.h"

#include <memory>

#include "DefFlags.h"

TDefGlobalsData DefGlobalsData{};
TDefFlagsData DefFlagsData{};
IMainWindowLink* MainWnd = nullptr;

void ResetSharedState() {
    // The data is far too large for the stack: copy from a zero-initialised heap instance.
    static const std::unique_ptr<const TDefGlobalsData> fresh(new TDefGlobalsData{});
    DefGlobalsData = *fresh;
    DefFlagsData = TDefFlagsData{};
}
