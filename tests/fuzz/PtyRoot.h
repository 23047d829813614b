#pragma once
// A device root for the targets that look for ports: a temp folder installed as ZQ_DEVICE_ROOT for
// the process, with a few pty slaves (real character devices) that dev/COMn links can point to.
// Made once per process and removed at its exit.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fuzz {

class TPtyRoot {
  public:
    // comLinks[i], when given, is linked to pty i.
    explicit TPtyRoot(int ptys, const std::vector<std::string>& comLinks = {});
    ~TPtyRoot();
    TPtyRoot(const TPtyRoot&) = delete;
    TPtyRoot& operator=(const TPtyRoot&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    int Ptys() const { return static_cast<int>(slaves_.size()); }
    // dev/<name> pointing to pty i.
    void LinkCom(const std::string& name, int i) const;
    // "major:minor" of pty i, as sys/class/tty/<tty>/dev holds it.
    std::string DeviceNumberText(int i) const;

  private:
    std::filesystem::path root_;
    std::vector<int> masters_;
    std::vector<std::string> slaves_;
};

} // namespace fuzz
