/*
 * Builds a private temp folder with a dev subfolder, opens pty pairs whose slave paths become link
 * targets for dev/<name>, and exports the folder as ZQ_DEVICE_ROOT. The destructor closes the
 * masters and deletes the folder.
 */
#include "PtyRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>

#include "FuzzSupport.h"

namespace fuzz {

namespace fs = std::filesystem;

TPtyRoot::TPtyRoot(int ptys, const std::vector<std::string>& comLinks) {
    std::string pattern = (fs::temp_directory_path() / "zqdevfuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then names the created folder.
    Check(::mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "dev");
    for (int i = 0; i < ptys; ++i) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // The master stays open until the destructor, which keeps the slave device present.
        masters_.push_back(master);
        slaves_.emplace_back(::ptsname(master));
    }
    for (size_t i = 0; i < comLinks.size(); ++i)
        LinkCom(comLinks[i], static_cast<int>(i));
    ::setenv("ZQ_DEVICE_ROOT", root_.c_str(), 1);
}

TPtyRoot::~TPtyRoot() {
    for (int master : masters_)
        ::close(master);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TPtyRoot::LinkCom(const std::string& name, int i) const {
    std::error_code ec;
    // An existing dev/<name> makes create_symlink fail into ec, so the old link stays; at() throws
    // for an unknown pty.
    fs::create_symlink(slaves_.at(static_cast<size_t>(i)), root_ / "dev" / name, ec);
}

std::string TPtyRoot::DeviceNumberText(int i) const {
    struct stat st {};
    Check(::stat(slaves_.at(static_cast<size_t>(i)).c_str(), &st) == 0);
    return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

} // namespace fuzz
