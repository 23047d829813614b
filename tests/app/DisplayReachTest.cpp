// Which Wayland sockets count as a display that answers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DisplayReach.h"

namespace {

namespace fs = std::filesystem;

// A socket at path; listening, or closed again as a compositor that died leaves it.
int Socket(const fs::path& path, bool listening) {
    // Binds a Unix stream socket at path. When not listening, the descriptor is closed but the
    // socket file stays on disk, so the path exists while nothing accepts connections on it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path longer than sun_path instead of writing past it.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (listening) {
        EXPECT_EQ(listen(fd, 1), 0);
        return fd;
    }
    close(fd);
    return -1;
}

TEST(DisplayReach, AWaylandDisplayAnswersOnlyWhereACompositorListens) {
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
    char pattern[] = "/tmp/zqwayland-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const int live = Socket(dir / "wayland-1", true);
    // The returned -1 is dropped, since only the socket file left behind matters.
    Socket(dir / "wayland-gone", false);
    const std::string absolute = (dir / "wayland-1").string();
    const struct {
        const char* what;
        const char* display;
        const char* runtimeDir;
        bool reached;
    } cases[] = {
        {"a name in the runtime folder", "wayland-1", dir.c_str(), true},
        {"an absolute path, whatever the runtime folder", absolute.c_str(), nullptr, true},
        {"a socket left behind", "wayland-gone", dir.c_str(), false},
        {"a name that is not there", "wayland-9", dir.c_str(), false},
        {"a name without a runtime folder", "wayland-1", nullptr, false},
        {"no name", nullptr, dir.c_str(), false},
        {"an empty name", "", dir.c_str(), false},
    };
    // The case text is streamed so that a failure names the case.
    for (const auto& c : cases)
        EXPECT_EQ(WaylandReachable(c.display, c.runtimeDir), c.reached) << c.what;
    // The listening socket is closed before the folder holding both socket files is removed.
    close(live);
    fs::remove_all(dir);
}

} // namespace
