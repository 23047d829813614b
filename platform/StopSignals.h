#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to stop the program, in the one form that is safe in a
// signal handler: the handler only writes a byte into a pipe, and the GUI thread watches the
// pipe's read end and does the work. A signal that the program was started with ignored (nohup)
// stays ignored.
namespace platform {

// Installs the handlers once per process and returns the pipe's read end (non-blocking), or -1
// when no pipe can be made (the signals then keep their actions).
int InstallStopSignals();

// Empties the pipe; true when a stop was asked for since the last call.
bool TakeStopRequests(int fd);

} // namespace platform
