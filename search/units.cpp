// Picks the scan of one stored run for this processor, and keeps the others
// callable so that the tests hold each to the plain one.
#include "ratingview/search/units.h"

#include "filter.h"

#include <algorithm>

#if RATINGVIEW_HAVE_X86_SCAN
#include "units_avx2.h"
#include "units_x86.h"
#endif

namespace rv {

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

std::size_t asIndex(std::size_t found) noexcept
{
    return found == twoway::none ? npos : found;
}

template <typename Unit>
std::size_t findBy(UnitScan scan, const Unit *text, std::size_t size, const Unit *needle,
                   std::size_t length, std::size_t from) noexcept
{
    switch (scan) {
    case UnitScan::TwoWay:
        return asIndex(filter::findTwoWay(text, size, needle, length, from));
#if RATINGVIEW_HAVE_X86_SCAN
    case UnitScan::Sse2:
        return asIndex(filter::find<Unit>(stepsSse2, text, size, needle, length, from));
    case UnitScan::Avx2:
        return asIndex(filter::find<Unit>(stepsAvx2, text, size, needle, length, from));
#endif
    default:
        return asIndex(
            filter::find<Unit>(filter::stepsScalar<Unit>, text, size, needle, length, from));
    }
}

UnitScan fastest() noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    return haveAvx2() ? UnitScan::Avx2 : UnitScan::Sse2;
#else
    return UnitScan::Scalar;
#endif
}

} // namespace

#if RATINGVIEW_HAVE_X86_SCAN
std::size_t sameUnits(const char16_t *needle, const char16_t *text, std::size_t length) noexcept
{
    return twoway::mismatch(needle, text, 1, length);
}

std::size_t sameUnits(const unsigned char *needle, const unsigned char *text,
                      std::size_t length) noexcept
{
    return twoway::mismatch(needle, text, 1, length);
}
#endif

std::size_t findUnitsPlain(std::u16string_view text, std::u16string_view needle,
                           std::size_t from) noexcept
{
    return text.find(needle, from);
}

std::size_t findCodesPlain(std::span<const unsigned char> text,
                           std::span<const unsigned char> needle, std::size_t from) noexcept
{
    if (from > text.size())
        return npos;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   needle.begin(), needle.end());
    return found == text.end() && !needle.empty() ? npos
                                                  : static_cast<std::size_t>(found - text.begin());
}

std::span<const UnitScan> unitScans() noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    static constexpr UnitScan all[] = {UnitScan::Scalar, UnitScan::TwoWay, UnitScan::Sse2,
                                       UnitScan::Avx2};
    return std::span(all, haveAvx2() ? 4 : 3);
#else
    static constexpr UnitScan all[] = {UnitScan::TwoWay, UnitScan::Scalar};
    return all;
#endif
}

std::size_t findUnitsBy(UnitScan scan, std::u16string_view text, std::u16string_view needle,
                        std::size_t from) noexcept
{
    return findBy(scan, text.data(), text.size(), needle.data(), needle.size(), from);
}

std::size_t findCodesBy(UnitScan scan, std::span<const unsigned char> text,
                        std::span<const unsigned char> needle, std::size_t from) noexcept
{
    return findBy(scan, text.data(), text.size(), needle.data(), needle.size(), from);
}

std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept
{
    return findUnitsBy(fastest(), text, needle, from);
}

std::size_t findCodes(std::span<const unsigned char> text, std::span<const unsigned char> needle,
                      std::size_t from) noexcept
{
    return findCodesBy(fastest(), text, needle, from);
}

} // namespace rv
