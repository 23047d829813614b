#pragma once
// Time stamps of the program's own reads and writes on the ports, taken inside the program's
// process: the bench links with the system's read and write wrapped (--wrap), so every read
// and write the serial-port components make passes through here first.
//
// A turnaround is the time from the read that brought a unit's reply (its last chunk) to the
// first write of the next request on that port: what the program itself adds to every block.
#include <vector>

namespace turnstamps {

// Starts watching the given port fds (and only those), dropping what was taken before.
void Watch(const std::vector<int>& fds);
// The turnarounds (seconds) since Watch, of every watched port; stops watching.
std::vector<double> Take();

} // namespace turnstamps
