#pragma once
// Programmer firmware files (.FWR) for tests, and the firmware image inside them.
// An image is laid out in 4-byte groups of which only the first three bytes travel to a unit;
// 2048 image bytes make one upgrade block covering 1024 addresses from 0x1000.
#include <cstdint>
#include <string>

#include "SimCodec.h"

namespace zqsim {

constexpr uint16_t FwrStartAdr = 0x1000;
constexpr size_t FwrKeyTableBytes = 3290, FwrFillerBytes = 876;
constexpr size_t FwrBlockImageBytes = 2048;

struct TFwrFields {
    std::string Version = "V1.03"; // stored plain in 8 bytes, cut or zero padded
    TBytes Image;                  // the image as a unit will hold it
    uint16_t EndAdr = 0;           // 0: the last address that the image's blocks cover
    uint16_t KeyWord = 0x3C5A;     // W of the header
    uint32_t Seed = 7;             // key table and filler bytes
    bool BadSum = false;           // store a sum that is off by one
};

// The whole file: masked magic, version, header words, key table, masked body, filler, sum.
TBytes MakeFwrFile(const TFwrFields& fields);
// Writes the file; false with a reason in err when it cannot.
bool WriteFwrFile(const std::string& path, const TFwrFields& fields, std::string* err = nullptr);

// An image of the given number of blocks whose sent bytes begin with "FWVER " + version and a
// zero, so that a simulated unit can tell which version it received. The unsent fourth byte of
// every group is 0x5A.
TBytes MakeFwrImage(const std::string& version, unsigned blocks);
// The first three bytes of every group, in order.
TBytes SentBytesOfImage(const TBytes& image);
// The version that MakeFwrImage put into an image; empty when the image has no such mark.
std::string VersionInFwrImage(const TBytes& image);

} // namespace zqsim
