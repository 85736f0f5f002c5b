// A model of the text store's text (a plain string, each CR LF, lone CR or
// LF one LF) and checks of everything the store says against it, for the
// store's tests.
#pragma once

#include "ratingview/text/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rv::fixture {

using Position = TextStore::Position;

// The store's line breaks, as the model has them: each CR LF, lone CR or LF is one LF.
inline std::u16string fold(std::u16string_view in)
{
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r') {
            out += u'\n';
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Where each line of the model `text` starts. Allocates.
inline std::vector<Position> lineStartsOf(const std::u16string &text)
{
    std::vector<Position> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            starts.push_back(static_cast<Position>(i + 1));
    return starts;
}

// The line of the model that `position` is on, by its line starts.
inline Position modelLineOf(const std::vector<Position> &starts, Position position)
{
    return std::upper_bound(starts.begin(), starts.end(), position) - starts.begin() - 1;
}

// The length of the model's `line`, its line break not counted.
inline Position modelLineLength(const std::u16string &text, const std::vector<Position> &starts,
                                Position line)
{
    const auto next = static_cast<std::size_t>(line + 1);
    const Position end =
        next < starts.size() ? starts[next] - 1 : static_cast<Position>(text.size());
    return end - starts[static_cast<std::size_t>(line)];
}

// Everything the store says about its text, against the model: every unit,
// every line and every position (so only for small texts).
inline void expectWhole(const rv::TextStore &store, const std::u16string &model)
{
    ASSERT_EQ(store.size(), static_cast<Position>(model.size()));
    EXPECT_EQ(store.empty(), model.empty());
    ASSERT_EQ(store.text(), model);
    const std::vector<Position> starts = lineStartsOf(model);
    ASSERT_EQ(store.lineCount(), static_cast<Position>(starts.size()));
    for (Position p = 0; p < store.size(); ++p)
        ASSERT_EQ(store.at(p), model[static_cast<std::size_t>(p)]) << "at " << p;
    for (Position p = 0; p <= store.size(); ++p)
        ASSERT_EQ(store.lineOf(p), modelLineOf(starts, p)) << "lineOf " << p;
    for (Position line = 0; line < store.lineCount(); ++line) {
        ASSERT_EQ(store.lineStart(line), starts[static_cast<std::size_t>(line)]) << "line " << line;
        ASSERT_EQ(store.lineLength(line), modelLineLength(model, starts, line)) << "line " << line;
    }
    for (Position from = 0; from <= store.size(); ++from)
        for (Position to = from; to <= store.size(); to += 3)
            ASSERT_EQ(store.text(from, to), model.substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from)))
                << from << ".." << to;
}

// The same for a larger text, at `samples` random positions and lines.
inline void expectSampled(const rv::TextStore &store, const std::u16string &model,
                          std::mt19937 &random, int samples)
{
    ASSERT_EQ(store.size(), static_cast<Position>(model.size()));
    const std::vector<Position> starts = lineStartsOf(model);
    ASSERT_EQ(store.lineCount(), static_cast<Position>(starts.size()));
    std::uniform_int_distribution<Position> position(0, store.size());
    std::uniform_int_distribution<Position> line(0, store.lineCount() - 1);
    for (int i = 0; i < samples; ++i) {
        const Position p = position(random);
        ASSERT_EQ(store.lineOf(p), modelLineOf(starts, p)) << "lineOf " << p;
        if (p < store.size()) {
            ASSERT_EQ(store.at(p), model[static_cast<std::size_t>(p)]) << "at " << p;
        }
        const Position l = line(random);
        ASSERT_EQ(store.lineStart(l), starts[static_cast<std::size_t>(l)]) << "line " << l;
        ASSERT_EQ(store.lineLength(l), modelLineLength(model, starts, l)) << "line " << l;
    }
}

// A change said to turn `before` into `after` must be exactly the difference.
inline void expectChange(const std::u16string &before, const std::u16string &after,
                         rv::TextStore::Change change)
{
    ASSERT_GE(change.at, 0);
    ASSERT_LE(change.at + change.removed, static_cast<Position>(before.size()));
    ASSERT_EQ(static_cast<Position>(before.size()) - change.removed + change.inserted,
              static_cast<Position>(after.size()));
    const auto at = static_cast<std::size_t>(change.at);
    EXPECT_EQ(before.substr(0, at) + after.substr(at, static_cast<std::size_t>(change.inserted)) +
                  before.substr(at + static_cast<std::size_t>(change.removed)),
              after);
}

// A text of up to `maxLength` units of a few letters, Cyrillic and line
// breaks of every kind. Allocates.
inline std::u16string randomText(std::mt19937 &random, std::size_t maxLength)
{
    static const char16_t alphabet[] = u"ab c\u0416\u0436\r\n\n\n";
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> unit(0, std::size(alphabet) - 2);
    std::u16string text(length(random), u' ');
    for (char16_t &c : text)
        c = alphabet[unit(random)];
    return text;
}

} // namespace rv::fixture
