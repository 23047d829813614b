/*
 * Measure calls a sample function n times and hands the samples to PrintRow, which prints the min
 * and median of the figures, the references and the per-run ratios as one Markdown row under
 * PrintTableHead's header. NowS, CpuS and ResidentBytes read the steady clock, the process CPU
 * clock and /proc/self/statm, and TTempDir makes a scratch folder and removes it.
 */
#include "BenchStats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

double Min(std::vector<double> v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Takes the vector by value so sorting leaves the caller's data alone; an even count averages the
// two middle values, e.g. {1,2,3,4} gives 2.5.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace

void PrintTableHead() {
    std::printf("| benchmark | unit | figure min | figure median | reference min | reference median | "
                "ratio min | ratio median |\n|---|---|---:|---:|---:|---:|---:|---:|\n");
}

void PrintRow(const std::string& name, const std::string& unit, const std::vector<TSample>& runs) {
    std::vector<double> fig, ref, ratio;
    for (const TSample& s : runs) {
        fig.push_back(s.Figure);
        ref.push_back(s.Reference);
        // A zero reference gives a ratio of 0 instead of a division by zero, which pulls the ratio
        // min of that row down to 0.
        ratio.push_back(s.Reference != 0 ? s.Figure / s.Reference : 0);
    }
    std::printf("| %s | %s | %.4g | %.4g | %.4g | %.4g | %.3f | %.3f |\n", name.c_str(), unit.c_str(),
                Min(fig), Median(fig), Min(ref), Median(ref), Min(ratio), Median(ratio));
    // Each row appears as soon as it is measured, even when stdout is a pipe.
    std::fflush(stdout);
}

void Measure(const std::string& name, const std::string& unit, int n, const std::function<TSample()>& one) {
    std::vector<TSample> runs;
    for (int i = 0; i < n; ++i)
        runs.push_back(one());
    PrintRow(name, unit, runs);
}

double NowS() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuS() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    if (!(statm >> size >> resident)) throw std::runtime_error("no /proc/self/statm");
    // The second field of statm counts resident pages, so it is scaled by the page size.
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

TTempDir::TTempDir() {
    char pattern[] = "/tmp/zqbench-XXXXXX";
    // mkdtemp fills in the six X characters in place, so pattern holds the created path
    // afterwards.
    if (!mkdtemp(pattern)) throw std::runtime_error("no temp folder");
    path_ = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
