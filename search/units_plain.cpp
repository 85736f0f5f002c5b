/*
 * Finds the needle with the standard library's own string_view search.
 */
#include "ratingview/search/units.h"

namespace rv {

std::size_t findUnitsPlain(std::u16string_view text, std::u16string_view needle,
                           std::size_t from) noexcept
{
    return text.find(needle, from);
}

} // namespace rv
