/*
 * Decides before Qt starts whether any display answers, so the entry can print one line and exit
 * instead of Qt aborting. X is tried with a real xcb connection, and Wayland by connecting to its
 * Unix socket. PlatformChosen lets a platform named for Qt skip both checks.
 */
#include "DisplayReach.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Named(const char* value) {
    return value && *value;
}

bool XReachable() {
    if (!Named(std::getenv("DISPLAY"))) return false;
    // libxcb reads DISPLAY as Qt's X platform does (local socket, host and port, authorisation).
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns a connection object even on failure, so it is freed in both cases.
    xcb_disconnect(connection);
    return reached;
}

std::string Told(const char* name) {
    const char* value = std::getenv(name);
    return std::string(name) +
           (Named(value) ? " \"" + std::string(value) + "\" does not answer" : " is not set");
}

} // namespace

bool PlatformChosen(int argc, char** argv) {
    if (Named(std::getenv("QT_QPA_PLATFORM"))) return true;
    // The bound i + 1 < argc skips argv[0] and counts -platform only when a value follows it.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

bool WaylandReachable(const char* display, const char* runtimeDir) {
    if (!Named(display)) return false;
    std::string path = display;
    if (path[0] != '/') {
        if (!Named(runtimeDir)) return false;
        // A bare name such as wayland-0 with runtimeDir /run/user/1000 becomes
        // /run/user/1000/wayland-0.
        path = std::string(runtimeDir) + "/" + path;
    }
    sockaddr_un addr{};
    // The path and its NUL must fit in sun_path; a longer path counts as unreachable rather than
    // being cut short.
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return reached;
}

bool DisplayReachable() {
    return XReachable() || WaylandReachable(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
}

std::string NoDisplayLine() {
    return "ZQ100VYR shows a window and no display answers (" + Told("DISPLAY") + ", " +
           Told("WAYLAND_DISPLAY") +
           "): start it in a desktop session, or on a virtual display with scripts/with-xvfb ./run, or try "
           "it "
           "against simulated units without a display with ./run demo\n";
}
