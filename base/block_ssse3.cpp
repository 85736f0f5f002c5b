// The block taker for processors with SSSE3: sixteen bytes a vector, the
// codes of the fields computed at their last digits and moved together by
// byte shuffles (see block_vector.h, block_loop.h and block_lanes.h). Its
// instructions are enabled for its functions alone, and the decoder uses it
// only where the processor has them.
#include "block_vector.h"

#define RATINGVIEW_KERNEL RATINGVIEW_SSSE3
#include "block_lanes.h"

namespace rv::fields {

bool ssse3Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

RATINGVIEW_TAKER __attribute__((target("ssse3,popcnt"))) const unsigned char *
takeBlocksSsse3(const unsigned char *p, const unsigned char *end, unsigned char *&out, unsigned key,
                Run &run) noexcept
{
    return vector::takeBlocks<vector::Lanes<1>>(p, end, out, key, run);
}

} // namespace rv::fields
