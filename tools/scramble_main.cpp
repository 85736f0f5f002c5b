// scramble KEY: reads Windows-1251 text on standard input and writes the base
// file that holds it, one field a line with CR LF, on standard output.
#include "basewriter.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] < '0' || argv[1][0] > '9' || argv[1][1] != '\0') {
        std::fprintf(stderr, "usage: scramble KEY < text > base   (KEY: one digit 0-9)\n");
        return 2;
    }
    std::ios::sync_with_stdio(false);
    const std::string codes{std::istreambuf_iterator<char>(std::cin), {}};
    const std::string contents = rv::fixture::scramble(codes, argv[1][0] - '0');
    std::cout.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return std::cout ? 0 : 1;
}
