#pragma once
// Figures of repeated runs and the table rows the benchmarks print: every figure beside its
// reference, measured in the same run, as min and median of the runs.
#include <functional>
#include <string>
#include <vector>

struct TSample {
    double Figure = 0;
    double Reference = 0;
};

// The table's header (Markdown), printed once.
void PrintTableHead();
// One row: min and median of the figures, of the references and of the per-run ratios.
void PrintRow(const std::string& name, const std::string& unit, const std::vector<TSample>& runs);
// Runs `one` n times and prints its row.
void Measure(const std::string& name, const std::string& unit, int n, const std::function<TSample()>& one);

// Seconds of the steady clock and of the process's CPU time (every thread).
double NowS();
double CpuS();
// Bytes of memory the process has in use (resident): heap blocks and pages mapped of its own alike.
double ResidentBytes();

// A fresh temp folder, removed with the object.
class TTempDir {
  public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};
