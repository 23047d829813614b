#pragma once
// Writing the caller's records.
#include <cstdint>
#include <string>

#include "TRELVOUSB.h"

struct TPortTexts {
    std::string PortName, FriendlyName, Vid, Pid, Manufacturer, HardwareId;
};

// Zeroes exactly `count` records from `items`.
void ZeroRecords(TComPortInfo* items, int32_t count);

// Fills a zeroed record: each text cut to its field less one byte at most, between two UTF-8
// characters; Valid := 1.
void FillRecord(TComPortInfo& record, const TPortTexts& texts);
