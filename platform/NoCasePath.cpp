/*
 * Resolves a path one component at a time against folder listings, comparing names with only ASCII
 * letters folded to upper case. FindNoCasePath walks the components, SingleEntryLike picks the
 * single matching entry in each folder, and FindNoCaseFile adds the empty-path and regular-file
 * checks.
 */
#include "NoCasePath.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The one entry of the folder that equals name ignoring case; none when there is none or several.
std::optional<std::string> SingleEntryLike(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // An empty folder means a relative path still at its start, so the working folder is listed.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> found;
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (!SameIgnoringCase(entryName, name)) continue;
        // A second match makes the name ambiguous, so no entry is chosen.
        if (found) return std::nullopt;
        found = entryName;
    }
    return found;
}

// The existing path that `path` names ignoring case, "" when there is none.
std::string FindNoCasePath(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    // An absolute path starts the walk at the root; the path is never empty here because
    // FindNoCaseFile checks that first.
    fs::path found = path[0] == '/' ? fs::path("/") : fs::path();
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        // Doubled or trailing slashes give empty parts, which are skipped.
        if (part.empty()) continue;
        if (part == "." || part == "..") {
            found /= part;
            continue;
        }
        const std::optional<std::string> entry = SingleEntryLike(found, part);
        if (!entry) return {};
        found /= *entry;
    }
    return found.string();
}

} // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text)
        c = FoldAscii(c);
    return text;
}

std::string FindNoCaseFile(const std::string& path) {
    if (path.empty()) return {};
    const std::string found = FindNoCasePath(path);
    std::error_code ec;
    return !found.empty() && fs::is_regular_file(found, ec) ? found : std::string();
}

} // namespace platform
