// The block taker for processors with AVX2: as the SSSE3 one, 32 bytes a
// vector (see block_lanes.h). Its instructions are enabled for its functions
// alone, and the decoder uses it only where the processor has them.
#include "block_vector.h"

#define RATINGVIEW_AVX2_TARGET "avx2,bmi,bmi2,popcnt"
#define RATINGVIEW_KERNEL __attribute__((target(RATINGVIEW_AVX2_TARGET), always_inline))
#include "block_lanes.h"

namespace rv::fields {

bool avx2Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

RATINGVIEW_TAKER __attribute__((target(RATINGVIEW_AVX2_TARGET))) const unsigned char *
takeBlocksAvx2(const unsigned char *p, const unsigned char *end, unsigned char *&out, unsigned key,
               Run &run) noexcept
{
    return vector::takeBlocks<vector::Lanes<2>>(p, end, out, key, run);
}

} // namespace rv::fields
