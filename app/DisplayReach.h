#pragma once
// Whether the program can show its window: Qt's default platform ends the process with an abort
// when no display answers, so the program entry asks first and says how to go on.

#include <string>

// A platform named for Qt, by QT_QPA_PLATFORM or by -platform among the arguments: Qt is left to
// it (offscreen and minimal need no display).
bool PlatformChosen(int argc, char** argv);

// An X server at DISPLAY accepts a connection, or a Wayland compositor at WAYLAND_DISPLAY does.
bool DisplayReachable();

// The Wayland socket for WAYLAND_DISPLAY display: a path, or a name in runtimeDir (XDG_RUNTIME_DIR);
// it is reachable when it accepts a connection.
bool WaylandReachable(const char* display, const char* runtimeDir);

// The one line that says no display answers (with DISPLAY and WAYLAND_DISPLAY) and the ways on.
std::string NoDisplayLine();

// The exit status of a start without a display.
constexpr int NoDisplayStatus = 3;
