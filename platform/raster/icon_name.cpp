/*
 * Tests an icon name's length and first character, then each byte, stopping at the first failure.
 */
#include "platform/raster/icon_name.h"

namespace plat::raster {

bool ValidIconName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    // Unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and fail.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace plat::raster
