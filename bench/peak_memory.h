#pragma once

#include <fstream>
#include <string>

// The process's peak resident memory so far, in kilobytes, as the system
// counts it; 0 where it does not say. Allocates a little.
inline long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        long value = 0;
        if (name == "VmHWM:" && status >> value)
            return value;
    }
    return 0;
}
