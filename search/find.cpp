#include "ratingview/search/find.h"

namespace rv {

std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept
{
    if (start < 1)
        start = 1;
    const auto from = static_cast<std::uint64_t>(start - 1);
    if (from >= text.size())
        return 0;
    const std::size_t at = text.find(needle, static_cast<std::size_t>(from));
    return at == std::u16string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

} // namespace rv
