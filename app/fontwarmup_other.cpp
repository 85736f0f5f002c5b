// Where the toolkit takes its fonts from elsewhere than fontconfig: nothing
// to read ahead.
#include "fontwarmup.h"

namespace rv {

struct FontWarmUp::Thread
{
};

FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp() = default;

void FontWarmUp::toolkitStarted() noexcept {}

} // namespace rv
