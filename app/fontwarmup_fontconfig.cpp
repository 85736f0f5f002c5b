// Reading fontconfig's configuration and the toolkit's font list ahead.
#include "fontwarmup.h"

#include "ratingview/platform/cores.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>

namespace rv {

namespace {

// What the thread and its maker tell each other: one warm-up at a time.
struct Handover
{
    std::promise<void> configured;
    std::promise<bool> toolkit; // true once it has started, false if it never will
};

Handover *handover = nullptr; // set before the thread starts, cleared after it ends

// Fontconfig may be called from any thread; its configuration is made once,
// by the first caller. Reading it here, its caches mapped, is most of what
// the toolkit's first use of fonts would wait for. The toolkit's font list,
// which lists every font from the configuration, is then read here too, as
// the toolkit's font database may be used from any thread and reads it once.
void readFonts()
{
    Handover &state = *handover;
    const bool read = FcInit();
    state.configured.set_value();
    if (state.toolkit.get_future().get() && read)
        (void)QFontDatabase::families();
}

} // namespace

struct FontWarmUp::Thread
{
    Handover state;
    std::future<void> configured = state.configured.get_future();
    bool told = false;
    // Beside the toolkit's start: started where it runs, the thread often
    // waited for it and it for the thread, and the start was no faster.
    std::unique_ptr<ThreadBeside> thread;
};

FontWarmUp::FontWarmUp()
{
    try {
        auto made = std::make_unique<Thread>();
        handover = &made->state;
        made->thread = std::make_unique<ThreadBeside>(readFonts);
        thread_ = std::move(made);
    } catch (const std::system_error &) {
        // No thread to spare: the toolkit reads the fonts itself, as it would.
        handover = nullptr;
    }
}

FontWarmUp::~FontWarmUp()
{
    if (!thread_)
        return;
    if (!thread_->told)
        thread_->state.toolkit.set_value(false);
    thread_->thread.reset();
    handover = nullptr;
}

void FontWarmUp::toolkitStarted() noexcept
{
    if (!thread_ || thread_->told)
        return;
    thread_->told = true;
    thread_->state.toolkit.set_value(true);
    thread_->configured.wait();
}

} // namespace rv
