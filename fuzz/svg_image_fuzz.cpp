// An icon file, however malformed: read, fitted and drawn without a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/svg_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto img = plat::raster::SvgImage::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!img) return 0;
    int w = 0, h = 0;
    float scale = 0;
    if (!img->FitSize(48, 48, &w, &h, &scale)) return 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    img->Rasterise(scale, pixels.data(), w, h, w);
    return 0;
}
