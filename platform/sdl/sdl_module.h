// The SDL backend as a module of its own (libambrel_sdl.so): the executable loads it only
// when it opens a window or draws a picture, so --version, --help and headless games never
// map SDL and the ~70 libraries it brings. The module exports these C entry points.
#pragma once

#include <string>

#include "platform/sdl/sdl_platform.h"

#define AMBREL_SDL_MODULE_FILE "libambrel_sdl.so"

extern "C" {
// Platform::Create; the caller owns the result (nullptr with *error on failure).
using AmbrelSdlCreateFn = plat::sdl::Platform* (*)(const plat::sdl::Options* options, std::string* error);
// OpenUrl.
using AmbrelSdlOpenUrlFn = bool (*)(const std::string* url);
}
#define AMBREL_SDL_CREATE "ambrel_sdl_create"
#define AMBREL_SDL_OPEN_URL "ambrel_sdl_open_url"
