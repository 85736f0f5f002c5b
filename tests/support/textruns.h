// A text held as runs of one-byte codes and of UTF-16 units, as the viewing
// box's store holds the list beside typed text, for the search tests.
#pragma once

#include "ratingview/platform/cp1251.h"
#include "ratingview/search/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace rv::fixture {

// The Windows-1251 code of `unit`, or -1 where the code page has none.
inline int codeOf(char16_t unit)
{
    static const std::vector<int> codes = [] {
        std::vector<int> table(0x10000, -1);
        for (int code = 0; code < 256; ++code)
            table[fromCp1251(static_cast<unsigned char>(code))] = code;
        return table;
    }();
    return codes[unit];
}

// `text` in codes; every character of it must have one.
inline std::vector<unsigned char> codesOf(std::u16string_view text)
{
    std::vector<unsigned char> codes;
    codes.reserve(text.size());
    for (const char16_t unit : text) {
        EXPECT_GE(codeOf(unit), 0) << "no code for U+" << std::hex << static_cast<int>(unit);
        codes.push_back(static_cast<unsigned char>(codeOf(unit)));
    }
    return codes;
}

// The runs, each given as whether it is codes and its characters; and a
// reader of them for findNextInTextRuns().
class MixedRuns
{
public:
    using Part = std::pair<bool, std::u16string_view>; // codes?, characters

    explicit MixedRuns(const std::vector<Part> &parts)
    {
        codeParts_.reserve(parts.size());
        for (const auto &[coded, characters] : parts) {
            if (coded) {
                codeParts_.push_back(codesOf(characters));
                runs_.emplace_back(std::span<const unsigned char>(codeParts_.back()));
            } else {
                runs_.emplace_back(characters);
            }
        }
    }

    // `text` cut into runs of the given sizes in turn, every other run codes
    // where each of its characters has one.
    MixedRuns(std::u16string_view text, const std::vector<std::size_t> &sizes)
        : MixedRuns(cut(text, sizes))
    {}

    const std::vector<TextRun> &runs() const { return runs_; }

    TextRunReader reader() const
    {
        return [this](std::int64_t from, std::int64_t to,
                      const std::function<bool(TextRun)> &take) {
            std::int64_t at = 0;
            for (const TextRun run : runs_) {
                const auto end = at + static_cast<std::int64_t>(run.size());
                if (end > from && at < to &&
                    take(
                        run.part(static_cast<std::size_t>(std::max(from, at) - at),
                                 static_cast<std::size_t>(std::min(to, end) - std::max(from, at)))))
                    return;
                at = end;
            }
        };
    }

private:
    static std::vector<Part> cut(std::u16string_view text, const std::vector<std::size_t> &sizes)
    {
        std::vector<Part> parts;
        for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
            const std::u16string_view part = text.substr(at, sizes[i % sizes.size()]);
            const bool coded = i % 2 == 0 && std::all_of(part.begin(), part.end(),
                                                         [](char16_t u) { return codeOf(u) >= 0; });
            parts.emplace_back(coded, part);
            at += part.size();
        }
        return parts;
    }

    std::vector<std::vector<unsigned char>> codeParts_;
    std::vector<TextRun> runs_;
};

// Feeds the runs to `scanner` in order until it knows its match, then says
// the text has ended.
template <typename Scanner>
std::int64_t feedAll(Scanner &scanner, const std::vector<TextRun> &runs)
{
    for (const TextRun run : runs)
        if (const std::int64_t found = scanner.feed(run))
            return found;
    return scanner.finish();
}

} // namespace rv::fixture
