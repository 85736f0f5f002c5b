#include "ratingview/base/reader.h"
#include "ratingview/config.h"

#include <cstdio>

int main()
{
    try {
        const std::u16string text = rv::readBase(rv::builtInKey);
        std::printf("%zu characters\n", text.size());
    } catch (const rv::BaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
