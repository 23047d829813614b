/*
 * Gives the program file's path from a test override or the /proc/self/exe link, and cuts paths at
 * their last separator.
 */
#include "ProgramPath.h"

#include <climits>
#include <unistd.h>

namespace platform {

namespace {
std::string g_override;
}

std::string ProgramFilePath() {
    if (!g_override.empty())
        return g_override;
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the returned length sizes the string; a failure gives
    // an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExtractFilePath(const std::string& path) {
    size_t pos = path.find_last_of("\\/:");
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ProgramFolder() { return ExtractFilePath(ProgramFilePath()); }

void SetProgramFilePathOverride(const std::string& path) { g_override = path; }

} // namespace platform
