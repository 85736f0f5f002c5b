#pragma once

#include <cctype>
#include <string>

namespace rv::fixture {

// Names a row of a GoogleTest case table after its `name` field, as test
// names must be: letters and digits, everything else '_'. For
// INSTANTIATE_TEST_SUITE_P.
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

} // namespace rv::fixture
