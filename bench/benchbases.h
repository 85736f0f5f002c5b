#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The bases the decoding benchmark and its check run on. Tooling only.
namespace rv::bench {

// The drive-C folders under `folder` named by their line count, as
// scripts/bench writes them with makebase, with that count, smallest first.
// Throws std::filesystem::filesystem_error. Allocates.
inline std::vector<std::pair<std::size_t, std::filesystem::path>>
basesIn(const std::filesystem::path &folder)
{
    std::vector<std::pair<std::size_t, std::filesystem::path>> bases;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && !name.empty() &&
            name.find_first_not_of("0123456789") == std::string::npos)
            bases.emplace_back(std::stoull(name), entry.path());
    }
    std::sort(bases.begin(), bases.end());
    return bases;
}

} // namespace rv::bench
