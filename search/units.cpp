#include "ratingview/search/units.h"

#if RATINGVIEW_HAVE_X86_SCAN
#include "units_x86.h"
#endif

namespace rv {

std::size_t findUnitsScalar(std::u16string_view text, std::u16string_view needle,
                            std::size_t from) noexcept
{
    return text.find(needle, from);
}

std::span<const UnitScan> unitScans() noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    static constexpr UnitScan all[] = {UnitScan::Scalar, UnitScan::Sse2, UnitScan::Avx2};
    return std::span(all, haveAvx2() ? 3 : 2);
#else
    static constexpr UnitScan all[] = {UnitScan::Scalar};
    return all;
#endif
}

std::size_t findUnitsBy(UnitScan scan, std::u16string_view text, std::u16string_view needle,
                        std::size_t from) noexcept
{
    switch (scan) {
#if RATINGVIEW_HAVE_X86_SCAN
    case UnitScan::Sse2:
        return findUnitsSse2(text, needle, from);
    case UnitScan::Avx2:
        return findUnitsAvx2(text, needle, from);
#endif
    default:
        return findUnitsScalar(text, needle, from);
    }
}

std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    if (haveAvx2())
        return findUnitsAvx2(text, needle, from);
    return findUnitsSse2(text, needle, from);
#else
    return findUnitsScalar(text, needle, from);
#endif
}

} // namespace rv
