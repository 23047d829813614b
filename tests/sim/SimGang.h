#pragma once
// Several simulated units with the links <root>/dev/COMn to their pty slaves, where the program
// looks for COM ports under a device root.
#include <memory>
#include <string>
#include <vector>

#include "SimUnit.h"

namespace zqsim {

class TSimGang {
  public:
    // One unit per configuration, on COM<firstCom>, COM<firstCom + 1>, ...; an existing link of
    // the same name is replaced. Throws std::runtime_error when a pty or a link cannot be made.
    TSimGang(const std::string& root, const std::vector<TSimConfig>& cfgs, int firstCom = 1);
    TSimGang(const std::string& root, int count, int firstCom = 1, const TSimConfig& cfg = {});
    // Unplugs unit i and plugs in a fresh one made from cfg under the same COM name (the old
    // unit's line hangs up).
    TSimUnit& Replug(int i, const TSimConfig& cfg = {});
    // Writes a connection configuration file naming the gang's ports in order (LF line ends).
    bool WriteConnectionFile(const std::string& path) const;
    // Removes the links, then ends the units.
    ~TSimGang();
    TSimGang(const TSimGang&) = delete;
    TSimGang& operator=(const TSimGang&) = delete;

    int Count() const { return static_cast<int>(units_.size()); }
    TSimUnit& Unit(int i) { return *units_.at(static_cast<size_t>(i)); }
    std::string ComName(int i) const { return "COM" + std::to_string(firstCom_ + i); }
    const std::string& LinkPath(int i) const { return links_.at(static_cast<size_t>(i)); }

  private:
    void RemoveLinks();
    void Link(size_t i);

    int firstCom_;
    std::vector<std::unique_ptr<TSimUnit>> units_;
    std::vector<std::string> links_;
};

} // namespace zqsim
