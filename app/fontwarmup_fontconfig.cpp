// Reading fontconfig's configuration and font list ahead of the toolkit.
#include "fontwarmup.h"

#include "ratingview/platform/cores.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace rv {

namespace {

// What the toolkit's font database asks fontconfig for, all fonts with these
// properties: listing them once maps and reads fontconfig's caches, which
// the toolkit's own list then finds in memory. Fontconfig may be called from
// any thread; its configuration is made once, by the first caller.
void readFonts()
{
    if (!FcInit())
        return;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *properties =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX,
                         FC_LANG, FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH,
                         FC_FAMILYLANG, FC_CAPABILITY, static_cast<char *>(nullptr));
    if (pattern && properties)
        if (FcFontSet *fonts = FcFontList(nullptr, pattern, properties))
            FcFontSetDestroy(fonts);
    if (properties)
        FcObjectSetDestroy(properties);
    if (pattern)
        FcPatternDestroy(pattern);
}

} // namespace

struct FontWarmUp::Thread
{
    // Beside the toolkit's start: started where it runs, the thread often
    // waited for it and it for the thread, and the start was no faster.
    ThreadBeside thread{readFonts};
};

FontWarmUp::FontWarmUp()
{
    try {
        thread_ = std::make_unique<Thread>();
    } catch (const std::system_error &) {
        // No thread to spare: the toolkit reads the fonts itself, as it would.
    }
}

FontWarmUp::~FontWarmUp() = default;

} // namespace rv
