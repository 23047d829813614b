#pragma once
// The present USB-serial ports, as the enumeration lists them.
#include <cstdint>
#include <optional>

#include "TRELVOUSB.h"

// Fills zeroed records from `items` on, at most `maxCount`, in COM-number order; the number
// filled, or nullopt when the device list is not available.
std::optional<int32_t> ListUsbPorts(TComPortInfo* items, int32_t maxCount);
