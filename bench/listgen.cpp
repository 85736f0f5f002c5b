/*
 * Builds a made-up rating list in memory and writes it out twice, as a scrambled base and as plain
 * UTF-8. The text comes from small tables and a generator seeded with the line count, so the order
 * of the draws is part of the result: adding, dropping or moving one changes what follows it. Both
 * outputs are made from the same string and so hold the same lines.
 */
#include "listgen.h"

#include "basewriter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace rv::bench {

namespace {

constexpr std::array<std::u16string_view, 16> cyrillicSurnames = {
    u"Иванов",   u"Петров", u"Смирнов", u"Кузнецов", u"Попов",  u"Соколов",
    u"Лебедев",  u"Козлов", u"Новиков", u"Морозов",  u"Волков", u"Соловьёв",
    u"Васильев", u"Зайцев", u"Павлов",  u"Семёнов",
};
constexpr std::array<std::u16string_view, 8> cyrillicNames = {
    u"Иван", u"Пётр", u"Сергей", u"Анна", u"Мария", u"Ольга", u"Дмитрий", u"Юлия",
};
constexpr std::array<std::u16string_view, 16> latinSurnames = {
    u"Mueller", u"Schmidt",  u"Garcia",       u"Martin", u"Rossi",  u"Novak",
    u"Nielsen", u"Kowalski", u"Dubois",       u"Smith",  u"Jansen", u"Horvath",
    u"Silva",   u"Larsen",   u"Papadopoulos", u"Yilmaz",
};
constexpr std::array<std::u16string_view, 8> latinNames = {
    u"Hans", u"Jose", u"Marco", u"Eva", u"Lena", u"Piotr", u"Anna", u"Tom",
};
constexpr std::array<std::u16string_view, 10> federations = {
    u"RUS", u"UKR", u"BLR", u"KAZ", u"GER", u"FRA", u"ESP", u"ITA", u"POL", u"USA",
};
constexpr std::array<std::u16string_view, 3> statuses = {u"", u"i", u"wi"};

// A small deterministic generator, so that every run writes the same bases.
struct Random
{
    std::uint64_t state;
    std::uint32_t next(std::uint32_t bound)
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Takes the high bits, since the low bits of a generator modulo a power of two repeat
        // after short periods. The bound must not be 0.
        return static_cast<std::uint32_t>((state >> 33) % bound);
    }
};

// A field longer than its width is kept whole and pushes the later columns right: "Papadopoulos,
// Piotr" takes 19 places in a column of 18.
void pad(std::u16string &line, std::u16string_view field, std::size_t width)
{
    line += field;
    if (field.size() < width)
        line.append(width - field.size(), u' ');
}

// Right-aligns the value with spaces. The width must stay below 24, or the count would run past
// the buffer.
void number(std::u16string &line, std::uint64_t value, std::size_t width)
{
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%*llu", static_cast<int>(width),
                                    static_cast<unsigned long long>(value));
    for (int i = 0; i < count; ++i)
        line += static_cast<char16_t>(digits[i]);
}

} // namespace

std::u16string makeList(std::size_t lines)
{
    std::u16string list;
    // A line normally takes 78 characters with its line end, so this room spares the list from
    // growing as it is built.
    list.reserve(lines * 80);
    Random random{lines};
    std::u16string name;
    for (std::size_t i = 1; i <= lines; ++i) {
        number(list, i, 7);
        list += u' ';
        number(list, 10'000'000 + random.next(90'000'000), 9);
        list += u' ';
        const bool cyrillic = random.next(2) == 0;
        name.clear();
        // The bounds drawn must match the table sizes, as the index is not checked.
        name += cyrillic ? cyrillicSurnames[random.next(16)] : latinSurnames[random.next(16)];
        name += u", ";
        name += cyrillic ? cyrillicNames[random.next(8)] : latinNames[random.next(8)];
        pad(list, name, 22);
        list += u' ';
        name.clear();
        name += latinSurnames[random.next(16)];
        name += u", ";
        name += latinNames[random.next(8)];
        pad(list, name, 18);
        list += u' ';
        number(list, 1000 + random.next(1800), 4);
        list += u' ';
        pad(list, federations[random.next(10)], 3);
        list += u' ';
        pad(list, statuses[random.next(3)], 3);
        number(list, random.next(200), 4);
        list += u"\r\n";
    }
    return list;
}

void writeListBase(const std::filesystem::path &driveC, std::size_t lines, int key)
{
    const std::u16string list = makeList(lines);
    // Split at a line end, so that each file holds whole lines.
    std::size_t half = 0;
    // With 5 lines this stops after the second line end, leaving 3 for the second file; with 0 or
    // 1 the first part is empty.
    for (std::size_t line = 0; line < lines / 2; ++line)
        half = list.find(u"\r\n", half) + 2;
    const std::u16string_view all = list;
    fixture::writeBase(driveC, all.substr(0, half), all.substr(half), key);

    std::string utf8;
    utf8.reserve(list.size() * 3 / 2);
    // Encodes each unit on its own, so the tables must hold no surrogate pairs. U+0418 becomes the
    // bytes D0 98.
    for (char16_t ch : list) {
        if (ch < 0x80) {
            utf8 += static_cast<char>(ch);
        } else if (ch < 0x800) {
            utf8 += static_cast<char>(0xC0 | (ch >> 6));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (ch >> 12));
            utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    fixture::writeFile(driveC / "list.txt", utf8);
}

} // namespace rv::bench
