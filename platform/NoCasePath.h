#pragma once
// Paths as a case-insensitive file system would open them. The program was made for one, and its
// command line upper-cases every argument, so "/home/op/app.hex" arrives as "/HOME/OP/APP.HEX".
#include <string>

namespace platform {

// The regular file to open for `path`: the path itself when it exists; else the path whose every
// component is the single entry of its folder that equals the given component when a..z and A..Z
// count as the same letter ("." and ".." are taken as they stand, a relative path starts at the
// working folder). "" when the path is empty, some component has no such entry or more than one,
// or what was found is no regular file (a folder, a device or a pipe).
std::string FindNoCaseFile(const std::string& path);

// The text with a..z upper-cased, as the command line upper-cases its arguments; every other byte
// (also of a multibyte character) stays as it is.
std::string UpperAscii(std::string text);

} // namespace platform
