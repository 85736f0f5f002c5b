#pragma once

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>

namespace rv::fixture {

// A row of a GoogleTest case table: a struct whose `name` field says what
// the row tries.
template <typename Row>
concept NamedRow = std::convertible_to<decltype(Row::name), const char *>;

// Names a row after its `name` field, as test names must be: letters and
// digits, everything else '_'. For INSTANTIATE_TEST_SUITE_P.
struct CaseName
{
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

// Prints a row as its name, so that ctest's list and a failure's message
// show what the row tries instead of its bytes. GoogleTest finds it by the
// row's namespace: declare `using rv::fixture::PrintTo;` beside the table.
template <NamedRow Row>
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

} // namespace rv::fixture
