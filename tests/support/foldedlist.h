// The list's line breaks as the viewing box has them (each CR LF, lone CR or
// lone LF one LF, and where those LFs are), made from a decoded text and
// compared with the list the reader gives, for the base's tests.
#pragma once

#include "ratingview/platform/cp1251.h"
#include "ratingview/text/listtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rv::fixture {

// A text and where its LFs are.
struct Folded
{
    std::u16string text;
    std::vector<std::uint32_t> breaks;
};

// The decoded text `in` folded as the box folds it. Allocates.
inline Folded foldAsTheBoxDoes(std::u16string_view in)
{
    Folded out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c == u'\r') {
            c = u'\n';
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        }
        if (c == u'\n')
            out.breaks.push_back(static_cast<std::uint32_t>(out.text.size()));
        out.text += c;
    }
    return out;
}

// Compares without printing texts of megabytes: says where they part.
inline void expectSameFolded(const Folded &got, const Folded &expected)
{
    const auto [text, _] =
        std::mismatch(got.text.begin(), got.text.end(), expected.text.begin(), expected.text.end());
    EXPECT_TRUE(got.text == expected.text)
        << "sizes " << got.text.size() << " and " << expected.text.size() << ", first apart at "
        << (text - got.text.begin());
    const auto [at, __] = std::mismatch(got.breaks.begin(), got.breaks.end(),
                                        expected.breaks.begin(), expected.breaks.end());
    EXPECT_TRUE(got.breaks == expected.breaks)
        << got.breaks.size() << " and " << expected.breaks.size()
        << " breaks, first apart: " << (at - got.breaks.begin());
}

// The characters of the list's codes, and its breaks. Allocates.
inline Folded widen(const rv::ListText &list)
{
    Folded out;
    for (std::size_t i = 0; i < list.codes.size(); ++i)
        out.text += rv::fromCp1251(list.codes.data()[i]);
    out.breaks = list.breaks;
    return out;
}

} // namespace rv::fixture
