/*
 * Prints a warning only the first time its key is seen, and derives the default viewport from the
 * subclass's drawable size.
 */
#include "platform/sdl/presenter.h"

#include <cstdio>

namespace plat::sdl {

void OnceWarnings::Warn(const std::string& key, const std::string& message) {
    if (warned_.insert(key).second) std::fprintf(stderr, "ambrel: %s\n", message.c_str());
}

ViewportRect Presenter::Viewport() const {
    int w = 0, h = 0;
    DrawableSize(&w, &h);
    return FitPortrait(w, h);
}

}  // namespace plat::sdl
