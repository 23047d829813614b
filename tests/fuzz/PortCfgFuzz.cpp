// The port-listing library's connection-file reader. Byte 0 of an input picks how many records
// the caller gives (1..4); the rest is the file. COM3 and COM4 exist (pty slaves), so entries can
// pass the open test. Traps when a result, the count or a record breaks the library's contract.
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "PortRecordCheck.h"
#include "PtyRoot.h"
#include "TRELVOUSB.h"

namespace {

using fuzz::Check;

void CheckRecord(const TComPortInfo& rec) {
    fuzz::CheckRecordTexts(rec);
    Check(std::strcmp(rec.PortName, "COM3") == 0 || std::strcmp(rec.PortName, "COM4") == 0);
    Check(std::strcmp(rec.Manufacturer, "Unknown") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const fuzz::TPtyRoot root(2, {"COM3", "COM4"});
    static const fuzz::TScratchFile file("ConfigQkt.ini");
    file.Write(fuzz::AsText(data + 1, size - 1));

    const int32_t given = 1 + data[0] % 4;
    TComPortInfo recs[fuzz::PortRecordSlots];
    std::memset(static_cast<void*>(recs), fuzz::PortRecordGuard, sizeof recs);
    int32_t count = -1;
    const int32_t code = LoadComPortsFromConfig(file.Path().c_str(), recs, given, &count);
    Check(code == tlOk ? count >= 1 && count <= given : code == tlCfgNoPort && count == 0);
    for (int32_t i = 0; i < count; ++i)
        CheckRecord(recs[i]);
    fuzz::CheckUnusedRecords(recs, count, given);
    return 0;
}
