#pragma once
// Load for the rows measured on a busy PC: one process per core that spins at normal priority
// for as long as the object lives.
#include <sys/types.h>
#include <vector>

class TBusyCores {
  public:
    TBusyCores();
    ~TBusyCores();
    TBusyCores(const TBusyCores&) = delete;
    TBusyCores& operator=(const TBusyCores&) = delete;
    int Count() const { return static_cast<int>(pids_.size()); }

  private:
    std::vector<pid_t> pids_;
};
