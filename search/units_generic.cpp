#include "ratingview/search/units.h"

namespace rv {

// No vector unit to use here: the plain scan is the fast one.
std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept
{
    return findUnitsPlain(text, needle, from);
}

} // namespace rv
