#pragma once
// Which of the created editor windows serves a series.
#include <cstdint>

#include "OpbEditorForm.h"

// The editor window of the series; nullptr for a series without an editor (FM33M0xx, codes the
// catalogue does not hold) and while that editor's window does not exist.
TOpbEditorForm* OpbEditorForSeries(uint8_t series);
