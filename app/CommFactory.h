#pragma once
// Where the main window gets its ten serial-port components from. Tests pass stand-in ports.
#include <functional>
#include <memory>

#include "WindowLinks.h"

// Makes the component of unit 0..9 (SPComm1..SPComm10).
using TCommFactory = std::function<std::unique_ptr<ICommPort>(int unit)>;

// The program's components: TComm at the units' line settings, events not yet bound.
TCommFactory DefaultCommFactory();
