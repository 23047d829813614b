// Downloads of a full image to simulated units: against the wire time of the bytes when the units
// are paced at the line rate, and the host's time per block when they are not.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "BenchSuites.h"
#include "BenchWindow.h"
#include "ChoosePart.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"

namespace {

constexpr double LineBytesPerSecond = 1000000.0 / 11.0; // 8N2 at 1 Mbaud

struct TDownloadRun {
    double ElapsedS = 0; // first byte of the first request in to the end of the last reply
    double WireS = 0;    // the busiest line's bytes, both ways, at the line rate
    double CpuPerUnitS = 0;
    double HostS = 0; // the same span as the program saw it
    int Exchanges = 0;
};

// The part selected as the chip dialog does, and a full code-flash image for it with no byte
// 0xFF, as a loaded file leaves it.
void LoadFullImage(const char* part) {
    ChoosePart(part);
    const uint32_t size = FlashSizeKB * 1024u;
    for (uint32_t i = 0; i < size; ++i)
        FlashBuf[i] = static_cast<uint8_t>((i * 31 + (i >> 9)) % 255);
    FlashEndAdr = FlashStartAdr + size - 1;
    DataLoaded = 1;
}

TDownloadRun RunDownload(int units, const char* chip, bool paced) {
    TBenchWindow bench(units, paced);
    bench.StartIdentified();
    LoadFullImage(chip);
    bench.Sim().TakeLineFigures();
    const double t0 = NowS(), cpu0 = CpuS();
    DnldDoneCnt = 0;
    bench.Window().DnldAllUnits();
    if (!RunUntil([&] { return DnldDoneCnt == units; }, 120))
        throw std::runtime_error("a download did not end");
    if (DnldFailCnt != 0) throw std::runtime_error("a download failed");
    TDownloadRun run;
    run.HostS = NowS() - t0;
    run.CpuPerUnitS = (CpuS() - cpu0) / units;
    run.Exchanges = 1 + static_cast<int>(FlashSizeKB / 4);
    const auto lines = bench.Sim().TakeLineFigures();
    int64_t first = lines.at(0).FirstInNs, last = lines.at(0).LastOutNs;
    for (const TLineFigures& l : lines) {
        first = std::min(first, l.FirstInNs);
        last = std::max(last, l.LastOutNs);
        run.WireS = std::max(run.WireS, static_cast<double>(l.BytesIn + l.BytesOut) / LineBytesPerSecond);
    }
    run.ElapsedS = static_cast<double>(last - first) * 1e-9;
    return run;
}

struct TImage {
    const char* Name;
    const char* Chip; // a part whose code flash is as large
};
constexpr TImage Images[] = {{"256 KiB", "FM33LC046N"}, {"512 KiB", "FM33A068"}};
constexpr int UnitCounts[] = {1, 10};

std::string Label(const char* what, const TImage& image, int units) {
    return std::string(what) + " " + image.Name + ", " + std::to_string(units) +
           (units == 1 ? " unit" : " units");
}

} // namespace

void BenchDownloadPaced(int runs) {
    for (const TImage& image : Images)
        for (int units : UnitCounts) {
            std::vector<TSample> time, cpu;
            for (int i = 0; i < runs; ++i) {
                const TDownloadRun r = RunDownload(units, image.Chip, true);
                time.push_back({r.ElapsedS, r.WireS});
                cpu.push_back({r.CpuPerUnitS, r.HostS});
            }
            PrintRow(Label("paced download", image, units) + ": time against wire time", "s", time);
            PrintRow(Label("paced download", image, units) + ": CPU per unit against the time", "s", cpu);
        }
}

void BenchDownloadUnpaced(int runs) {
    for (const TImage& image : Images)
        for (int units : UnitCounts)
            Measure(Label("unpaced download", image, units) + ": host time per block against its line time",
                    "ms", runs, [&] {
                        const TDownloadRun r = RunDownload(units, image.Chip, false);
                        return TSample{r.ElapsedS * 1e3 / r.Exchanges, r.WireS * 1e3 / r.Exchanges};
                    });
}
