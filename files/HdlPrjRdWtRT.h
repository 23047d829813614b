#pragma once
// The project file (*.pzq): chip, object-file summary, code and EEP images, option bytes and the
// job settings (as the configuration block a download sends) in one scrambled, summed file.
#include <cstdint>
#include <span>
#include <string>

class IMessageSink;

enum TPrjResult : uint8_t {
    prOk = 0,
    prBadMagic = 5,
    prNoCfg = 10,
    prNoMfm = 13,
    prNoEep = 15,
    prSumErr = 16,
};

// Version byte of the last file loaded successfully; ApplyPrjCfgBlk reads it.
extern uint8_t PrjFileVer;

// Writes the shared state as a project file. The caller has set PrjFlags and collected the window's
// settings. An existing file is replaced only by the complete new one; any I/O failure leaves it as
// it was, raises EInOutError and reports nothing. box may be null.
void SavePrjFile(const std::string& fileName, uint8_t modelCode, IMessageSink* box);

// Reads and checks a project file. Only a file read completely with a matching sum, whose flash
// size, code length and page count fit the code image and the chip and whose data-flash image the
// chip holds, changes the shared state (header values, PrjCfgBuf, FlashBuf, EepBuf: both images are
// erased to 0xFF first); any other result leaves all of it as it was. Code sizes that do not fit
// give prNoMfm, a data-flash image the chip cannot hold (it has none, or a smaller area) prNoEep.
// The outcome goes to the information log and, outside command-line mode, to box. A file that
// cannot be opened raises EInOutError.
TPrjResult LoadPrjFile(const std::string& fileName, IMessageSink* box);
// The same over the file's bytes.
TPrjResult LoadPrjData(std::span<const uint8_t> data, IMessageSink* box);

// Unpacks the configuration block in PrjCfgBuf into the shared state and derives the area ends.
void ApplyPrjCfgBlk();

// The programmer model name of a model code ("Quorin200XXX" for an unknown code).
std::string GetPrgModelName(uint8_t code);
