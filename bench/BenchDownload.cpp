// Downloads of a full image to simulated units: against the wire time of the bytes when the units
// are paced as a wire paces them, and the host's time per block when they are not; the program's
// own turnaround per block from time stamps of its reads and writes; the paced ten-unit download
// once more with every core busy.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "BenchSuites.h"
#include "BenchWindow.h"
#include "BusyCores.h"
#include "ChoosePart.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "TurnStamps.h"

namespace {

constexpr double LineBytesPerSecond = 1000000.0 / 11.0; // 8N2 at 1 Mbaud

struct TDownloadRun {
    double ElapsedS = 0; // first byte of the first request in to the end of the last reply
    double WireS = 0;    // the busiest line's bytes, both ways, at the line rate
    double CpuPerUnitS = 0;
    double HostS = 0; // the same span as the program saw it
    int Exchanges = 0;
    double TurnaroundS = 0; // median over every block of every unit
};

double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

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
    std::vector<int> fds;
    for (int unit = 0; unit < units; ++unit)
        fds.push_back(static_cast<int>(CommArr[unit]->Handle()));
    turnstamps::Watch(fds);
    const double t0 = NowS(), cpu0 = CpuS();
    DnldDoneCnt = 0;
    bench.Window().DnldAllUnits();
    if (!RunUntil([&] { return DnldDoneCnt == units; }, 120))
        throw std::runtime_error("a download did not end");
    if (DnldFailCnt != 0) throw std::runtime_error("a download failed");
    TDownloadRun run;
    run.HostS = NowS() - t0;
    run.CpuPerUnitS = (CpuS() - cpu0) / units;
    run.TurnaroundS = MedianOf(turnstamps::Take());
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

namespace {

void PacedRows(const TImage& image, int units, int runs, const std::string& load) {
    std::vector<TSample> time, cpu, turn;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<TBusyCores> busy;
        if (!load.empty()) busy = std::make_unique<TBusyCores>();
        const TDownloadRun r = RunDownload(units, image.Chip, true);
        time.push_back({r.ElapsedS, r.WireS});
        cpu.push_back({r.CpuPerUnitS, r.HostS});
        turn.push_back({r.TurnaroundS * 1e3, r.WireS * 1e3 / r.Exchanges});
    }
    const std::string name = Label("paced download", image, units) + load;
    PrintRow(name + ": time against wire time", "s", time);
    PrintRow(name + ": CPU per unit against the time", "s", cpu);
    PrintRow(name + ": turnaround per block (median) against the line time of a block", "ms", turn);
}

} // namespace

void BenchDownloadPaced(int runs) {
    for (const TImage& image : Images)
        for (int units : UnitCounts)
            PacedRows(image, units, runs, "");
    PacedRows(Images[1], 10, runs, ", every core busy");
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
