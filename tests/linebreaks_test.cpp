// The fold of line breaks against a plain model of it: each kind of break at
// every offset of a vector pass's blocks, in one-byte codes and in UTF-16
// units, folded in place and into another buffer, in one call and cut in two
// anywhere, with the index of its breaks and without. Built with the pass
// this build chose and with the plain one.

#include "ratingview/text/linebreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <typename Unit>
struct Folded
{
    std::basic_string<Unit> text;
    std::vector<std::uint32_t> breaks;
};

// Each CR LF, lone CR or lone LF one LF, and where those LFs are.
template <typename Unit>
Folded<Unit> model(const std::basic_string<Unit> &in, std::uint32_t base)
{
    Folded<Unit> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        Unit c = in[i];
        if (c == Unit('\r')) {
            c = Unit('\n');
            if (i + 1 < in.size() && in[i + 1] == Unit('\n'))
                ++i;
        }
        if (c == Unit('\n'))
            out.breaks.push_back(base + static_cast<std::uint32_t>(out.text.size()));
        out.text += c;
    }
    return out;
}

// Forty units with a break of each kind put in twice, nine apart, at every
// offset: across the blocks of sixteen bytes of a vector pass, and in the
// units after its last whole block.
template <typename Unit>
std::vector<std::basic_string<Unit>> texts()
{
    std::vector<std::basic_string<Unit>> all;
    for (const std::string_view br : {"\r\n", "\r", "\n", "\r\r\n", "\n\r\n", "\n\r"}) {
        const std::basic_string<Unit> lineBreak(br.begin(), br.end());
        for (std::size_t offset = 0; offset < 40; ++offset) {
            std::basic_string<Unit> text(40, Unit('x'));
            text.insert(offset, lineBreak);
            text.insert(std::min(text.size(), offset + 9), lineBreak);
            all.push_back(text);
        }
    }
    return all;
}

template <typename Unit>
class LineBreakPass : public testing::Test
{
};

using Units = testing::Types<unsigned char, char16_t>;
TYPED_TEST_SUITE(LineBreakPass, Units);

TYPED_TEST(LineBreakPass, InPlaceAsTheModel)
{
    for (const auto &in : texts<TypeParam>()) {
        auto text = in;
        bool afterCarriageReturn = false;
        std::vector<std::uint32_t> breaks;
        text.resize(rv::foldLineBreaks(text.data(), text.size(), text.data(), afterCarriageReturn,
                                       breaks, 7));
        const Folded<TypeParam> expected = model(in, 7);
        EXPECT_EQ(text, expected.text);
        EXPECT_EQ(breaks, expected.breaks);
        EXPECT_EQ(afterCarriageReturn, in.back() == TypeParam('\r'));
    }
}

TYPED_TEST(LineBreakPass, IntoAnotherBufferAsTheModel)
{
    for (const auto &in : texts<TypeParam>()) {
        std::basic_string<TypeParam> out(in.size(), TypeParam('.'));
        bool afterCarriageReturn = false;
        std::vector<std::uint32_t> breaks;
        out.resize(
            rv::foldLineBreaks(in.data(), in.size(), out.data(), afterCarriageReturn, breaks, 0));
        const Folded<TypeParam> expected = model(in, 0);
        EXPECT_EQ(out, expected.text);
        EXPECT_EQ(breaks, expected.breaks);
    }
}

// Cut anywhere, a CR LF too (its CR the last unit of the first call), the
// two calls give what one gives.
TYPED_TEST(LineBreakPass, InTwoCallsAsInOne)
{
    for (const auto &in : texts<TypeParam>()) {
        const Folded<TypeParam> expected = model(in, 0);
        for (std::size_t cut = 0; cut <= in.size(); ++cut) {
            std::basic_string<TypeParam> out(in.size(), TypeParam('.'));
            bool afterCarriageReturn = false;
            std::vector<std::uint32_t> breaks;
            const std::size_t first =
                rv::foldLineBreaks(in.data(), cut, out.data(), afterCarriageReturn, breaks, 0);
            const std::size_t second =
                rv::foldLineBreaks(in.data() + cut, in.size() - cut, out.data() + first,
                                   afterCarriageReturn, breaks, static_cast<std::uint32_t>(first));
            out.resize(first + second);
            EXPECT_EQ(out, expected.text) << "cut at " << cut;
            EXPECT_EQ(breaks, expected.breaks) << "cut at " << cut;
        }
    }
}

// Without an index (a needle's fold), the text and the CR left over are
// the same, in place and cut in two anywhere.
TYPED_TEST(LineBreakPass, WithoutAnIndexAsWithOne)
{
    for (const auto &in : texts<TypeParam>()) {
        const Folded<TypeParam> expected = model(in, 0);
        auto text = in;
        bool afterCarriageReturn = false;
        text.resize(rv::foldLineBreaks(text.data(), text.size(), text.data(), afterCarriageReturn));
        EXPECT_EQ(text, expected.text);
        EXPECT_EQ(afterCarriageReturn, in.back() == TypeParam('\r'));
        for (std::size_t cut = 0; cut <= in.size(); ++cut) {
            std::basic_string<TypeParam> out(in.size(), TypeParam('.'));
            afterCarriageReturn = false;
            const std::size_t first =
                rv::foldLineBreaks(in.data(), cut, out.data(), afterCarriageReturn);
            const std::size_t second = rv::foldLineBreaks(in.data() + cut, in.size() - cut,
                                                          out.data() + first, afterCarriageReturn);
            out.resize(first + second);
            EXPECT_EQ(out, expected.text) << "cut at " << cut;
        }
    }
}

} // namespace
