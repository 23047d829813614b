#pragma once
// Where the main window gets its ten serial-port components from. Tests pass stand-in ports.
#include <functional>
#include <memory>

#include "WindowLinks.h"

#include <cstdint>

// Makes the component of unit 0..9 (SPComm1..SPComm10).
using TCommFactory = std::function<std::unique_ptr<ICommPort>(int unit)>;

// The components the program uses: real serial-port components with the line settings of the
// programmer units (1,000,000 baud, 8N2, no flow control, DTR and RTS off), events still unbound.
TCommFactory DefaultCommFactory();

// What a unit's component reports to the main window, on the GUI thread.
struct TUnitCommEvents {
    std::function<void(int unit, const uint8_t* buffer, uint16_t length)> ReceiveData;
    std::function<void(int unit, uint32_t eventMask)> ReceiveError;
    std::function<void(int unit)> RequestHangup;
};

// Binds the events to the unit's component when it is a real one; a stand-in has no events.
void BindUnitCommEvents(ICommPort* port, int unit, const TUnitCommEvents& events);
