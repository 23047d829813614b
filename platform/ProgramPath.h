#pragma once
// The program file's path and folder.
#include <string>

namespace platform {

// The full path of the running program, with '/' separators as the system gives them.
std::string ProgramFilePath();

// The folder of the program file with a trailing separator ("/opt/zq/").
std::string ProgramFolder();

// Test seam: pretend the program file is `path` (an empty string restores the real one).
void SetProgramFilePathOverride(const std::string& path);

// The part of a path up to and including its last '\\', '/' or ':' (empty when it has none).
std::string ExtractFilePath(const std::string& path);

} // namespace platform
