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

// Turns the two-way code's `none` into the `npos` callers test for; a found index passes through
// unchanged.
std::size_t asIndex(std::size_t found) noexcept
{
    return found == twoway::none ? npos : found;
}

// The needle's factorization made where it is first asked for.
template <typename Unit>
auto factorizeHere(const Unit *needle, std::size_t length) noexcept
{
    // Nothing is computed until the callable runs, so a search whose filter never gives up doesn't
    // pay for the factorization. It holds the bare pointer, so the needle must outlive it, and it
    // keeps no result between calls.
    return [needle, length] { return twoway::factorize(needle, length); };
}

// The one dispatch behind the public searches other than the plain ones. `factorize` goes along
// with each filter for its handover to the two-way search; the TwoWay case takes none, so it never
// fills a NeedleFactors.
template <typename Unit, typename Factorize>
std::size_t findBy(UnitScan scan, const Unit *text, std::size_t size, const Unit *needle,
                   std::size_t length, std::size_t from, Factorize factorize) noexcept
{
    switch (scan) {
    case UnitScan::TwoWay:
        return asIndex(filter::findTwoWay(text, size, needle, length, from));
#if RATINGVIEW_HAVE_X86_SCAN
    case UnitScan::Sse2:
        // stepsSse2 is overloaded for units and codes; the explicit Unit settles which one is
        // passed.
        return asIndex(filter::find<Unit>(stepsSse2, text, size, needle, length, from, factorize));
    case UnitScan::Avx2:
        return asIndex(filter::find<Unit>(stepsAvx2, text, size, needle, length, from, factorize));
#endif
    // Takes Scalar, and in a build without the x86 scans also Sse2 and Avx2, which then run one
    // position at a time.
    default:
        return asIndex(filter::find<Unit>(filter::stepsScalar<Unit>, text, size, needle, length,
                                          from, factorize));
    }
}

// Must agree with the last entry of unitScans(). SSE2 needs no check, since every x86-64 has it.
UnitScan fastest() noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    return haveAvx2() ? UnitScan::Avx2 : UnitScan::Sse2;
#else
    return UnitScan::Scalar;
#endif
}

} // namespace

// The factorization kept in a NeedleFactors, made by the first search that
// asks for it.
struct NeedleFactorsMade
{
    template <typename Unit>
    static auto of(NeedleFactors &kept, const Unit *needle, std::size_t length) noexcept
    {
        return [&kept, needle, length] {
            // Threads that arrive together wait here until one has filled the fields, and
            // call_once makes those writes visible to the others, so the read below needs no lock.
            // The first needle decides the factors: a later call with another needle would get the
            // wrong ones.
            std::call_once(kept.made_, [&] {
                const twoway::Factors made = twoway::factorize(needle, length);
                kept.suffix_ = made.suffix;
                kept.period_ = made.period;
                kept.periodic_ = made.periodic;
            });
            return twoway::Factors{kept.suffix_, kept.period_, kept.periodic_};
        };
    }
};

#if RATINGVIEW_HAVE_X86_SCAN
// Starts at 1 because the filter's mask already proved the first unit equal. For needle "abcd"
// over "abxd" it returns 2; a needle of one unit returns 1 at once, its length, which
// vectorSteps() takes as a match.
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
    // Must come before the search: an iterator past the end would be undefined.
    if (from > text.size())
        return npos;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   needle.begin(), needle.end());
    // std::search returns the end for no match, but an empty needle is found where the search
    // starts, which is also the end when `from` equals the size. Testing the needle tells them
    // apart, so that case gives the size, as string_view::find does.
    return found == text.end() && !needle.empty() ? npos
                                                  : static_cast<std::size_t>(found - text.begin());
}

std::span<const UnitScan> unitScans() noexcept
{
#if RATINGVIEW_HAVE_X86_SCAN
    static constexpr UnitScan all[] = {UnitScan::Scalar, UnitScan::TwoWay, UnitScan::Sse2,
                                       UnitScan::Avx2};
    // Avx2 stands last so that a processor without it gets the first three, ending in Sse2.
    return std::span(all, haveAvx2() ? 4 : 3);
#else
    static constexpr UnitScan all[] = {UnitScan::TwoWay, UnitScan::Scalar};
    return all;
#endif
}

std::size_t findUnitsBy(UnitScan scan, std::u16string_view text, std::u16string_view needle,
                        std::size_t from) noexcept
{
    return findBy(scan, text.data(), text.size(), needle.data(), needle.size(), from,
                  factorizeHere(needle.data(), needle.size()));
}

std::size_t findCodesBy(UnitScan scan, std::span<const unsigned char> text,
                        std::span<const unsigned char> needle, std::size_t from) noexcept
{
    return findBy(scan, text.data(), text.size(), needle.data(), needle.size(), from,
                  factorizeHere(needle.data(), needle.size()));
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

// Differs from the overload without `factors` only in where a factorization is kept: searches of
// further texts reuse it.
std::size_t findUnits(std::u16string_view text, std::u16string_view needle, std::size_t from,
                      NeedleFactors &factors) noexcept
{
    return findBy(fastest(), text.data(), text.size(), needle.data(), needle.size(), from,
                  NeedleFactorsMade::of(factors, needle.data(), needle.size()));
}

std::size_t findCodes(std::span<const unsigned char> text, std::span<const unsigned char> needle,
                      std::size_t from, NeedleFactors &factors) noexcept
{
    return findBy(fastest(), text.data(), text.size(), needle.data(), needle.size(), from,
                  NeedleFactorsMade::of(factors, needle.data(), needle.size()));
}

} // namespace rv
