// makebase FOLDER LINES [KEY]: writes a made-up base of LINES list lines under
// FOLDER, which stands for drive C:, and the same list as FOLDER/list.txt.
// KEY defaults to the key the program was built with.
#include "listgen.h"
#include "ratingview/config.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: makebase FOLDER LINES [KEY]\n");
        return 2;
    }
    char *end = nullptr;
    const unsigned long long lines = std::strtoull(argv[2], &end, 10);
    const int key = argc == 4 ? std::atoi(argv[3]) : rv::builtInKey;
    if (*end != '\0' || key < 0 || key > 9) {
        std::fprintf(stderr, "makebase: LINES must be a number and KEY one digit\n");
        return 2;
    }
    try {
        rv::bench::writeListBase(argv[1], lines, key);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "makebase: %s\n", error.what());
        return 1;
    }
    return 0;
}
