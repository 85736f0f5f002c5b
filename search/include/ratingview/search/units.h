#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace rv {

// Returns the index of the first occurrence of `needle` in `text` at or after
// `from`, or npos. The fastest way this processor has, and linear in the
// text after `from` whatever the text and needle hold: a vector filter for
// real text, the two-way search where the filter's candidates would cost
// more than the text. findUnitsPlain() is the reference it must agree with.
// Needle must not be empty. Never throws, never allocates.
std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept;

// The same over one-byte codes (a list kept as its code page), half the bytes
// of its UTF-16 for the same text. Returns the index or npos.
std::size_t findCodes(std::span<const unsigned char> text, std::span<const unsigned char> needle,
                      std::size_t from) noexcept;

// What the two-way search learns of a needle before it starts (its critical
// factorization, linear in the needle), made at most once, when a filter
// first gives up on the needle, and kept for the needle's further searches.
// For one needle in one form (units or codes); safe to share between threads.
class NeedleFactors
{
public:
    NeedleFactors() = default;
    NeedleFactors(const NeedleFactors &) = delete;
    NeedleFactors &operator=(const NeedleFactors &) = delete;

private:
    friend struct NeedleFactorsMade;
    std::once_flag made_;
    std::size_t suffix_ = 0;
    std::size_t period_ = 1;
    bool periodic_ = true;
};

// findUnits() and findCodes() for a needle searched in many texts, with its
// factorization kept in `factors` (always the same needle's).
std::size_t findUnits(std::u16string_view text, std::u16string_view needle, std::size_t from,
                      NeedleFactors &factors) noexcept;
std::size_t findCodes(std::span<const unsigned char> text, std::span<const unsigned char> needle,
                      std::size_t from, NeedleFactors &factors) noexcept;

// The plain scan, one position after the other with a whole comparison at
// each: the reference, slow on a repetitive text and needle.
std::size_t findUnitsPlain(std::u16string_view text, std::u16string_view needle,
                           std::size_t from) noexcept;
std::size_t findCodesPlain(std::span<const unsigned char> text,
                           std::span<const unsigned char> needle, std::size_t from) noexcept;

// The ways of scanning: the filter one position at a time, the two-way search
// alone, and the filter eight or sixteen positions at once with SSE2 and AVX2
// (sixteen and thirty-two for codes; each wider one finishing with the
// narrower ones). All but TwoWay hand over to the two-way search as above.
enum class UnitScan : std::uint8_t { Scalar, TwoWay, Sse2, Avx2 };

// The scans this build has and this processor runs; findUnits() uses the
// last. Never empty.
std::span<const UnitScan> unitScans() noexcept;

// findUnits() and findCodes() by the given scan, one of unitScans(), so that
// each can be held to the reference.
std::size_t findUnitsBy(UnitScan scan, std::u16string_view text, std::u16string_view needle,
                        std::size_t from) noexcept;
std::size_t findCodesBy(UnitScan scan, std::span<const unsigned char> text,
                        std::span<const unsigned char> needle, std::size_t from) noexcept;

} // namespace rv
