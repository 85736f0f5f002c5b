// The texts and needles that defeat a search's skipping (long runs of one
// letter, periods, the Fibonacci word), built alike for the search tests and
// the search benchmark.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace rv::fixture {

// `part` `times` times over. Allocates the text.
inline std::u16string repeated(std::u16string_view part, std::size_t times)
{
    std::u16string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// `part` over and over, cut to `units` units. Allocates the text.
inline std::u16string repeatedTo(std::u16string_view part, std::size_t units)
{
    std::u16string text;
    text.reserve(units + part.size());
    while (text.size() < units)
        text += part;
    text.resize(units);
    return text;
}

// The parts one after the other (appended, which GCC 12 does not mistake
// for an overlapping copy as it does some string sums). Allocates the text.
inline std::u16string joined(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (const std::u16string_view part : parts)
        text += part;
    return text;
}

// The first `units` units of the Fibonacci word, the classic text that
// repeats itself at every scale. Allocates the text.
inline std::u16string fibonacci(std::size_t units)
{
    std::u16string shorter = u"a";
    std::u16string longer = u"ab";
    while (longer.size() < units)
        shorter = std::exchange(longer, joined({longer, shorter}));
    longer.resize(units);
    return longer;
}

} // namespace rv::fixture
