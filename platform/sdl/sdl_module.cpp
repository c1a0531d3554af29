/*
 * Passes two unmangled exports on to Platform::Create and OpenUrl.
 */
#include "platform/sdl/sdl_module.h"

extern "C" __attribute__((visibility("default"))) plat::sdl::Platform* ambrel_sdl_create(
    const plat::sdl::Options* options, std::string* error) {
    // options must be non-null; error may be null.
    return plat::sdl::Platform::Create(*options, error).release();
}

extern "C" __attribute__((visibility("default"))) bool ambrel_sdl_open_url(const std::string* url) {
    return plat::sdl::OpenUrl(*url);
}
