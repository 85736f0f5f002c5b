#pragma once

#include <fstream>
#include <string>

// The peak resident memory so far of the process `pid` ("self": this one), in
// kilobytes, as the system counts it; 0 where it does not say. Allocates a
// little.
inline long peakKilobytes(const std::string &pid = "self")
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string name;
    while (status >> name) {
        long value = 0;
        if (name == "VmHWM:" && status >> value)
            return value;
    }
    return 0;
}
