#pragma once
// What the operator is told of a port that did not open, in the language in force.
#include <string>

// The line for a port whose open failed with `fault` (ICommPort::OpenFault, an errno value): what
// stands in the way and, where there is one, what to do about it.
std::string PortOpenFaultText(const std::string& port, int fault);
