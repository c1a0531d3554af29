#include "platform/web/web_renderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/raster/icon_name.h"
#include "platform/sdl/viewport.h"
#include "platform/web/web_platform.h"

// The frame on the canvas. Returns the way it was shown: 1 WebGL, 2 putImageData (which
// wants pixels in RGBA byte order; WebGL takes ours and swaps channels in the shader).
// "?present=2d" in the page's address forces the second, for comparison.
EM_JS(int, ambrel_js_present, (const void* px, int w, int h, const int* rects, int nrects, int mode), {
    const c = Module.canvas;
    let s = Module.ambrelPresent;
    if (!s) {
        s = Module.ambrelPresent = {};
        const want = new URLSearchParams(window.location.search).get("present");
        let gl = null;
        const attrs = { alpha: false, antialias: false, depth: false, stencil: false,
                        preserveDrawingBuffer: false, premultipliedAlpha: false };
        // WebGL 2 can hand over a rectangle of the frame in place; WebGL 1 takes whole rows.
        if (want !== "2d") {
            gl = want === "webgl1" ? null : c.getContext("webgl2", attrs);
            s.gl2 = !!gl;
            if (!gl) gl = c.getContext("webgl", attrs);
        }
        if (gl) {
            const sh = (type, src) => {
                const o = gl.createShader(type);
                gl.shaderSource(o, src);
                gl.compileShader(o);
                return o;
            };
            const prog = gl.createProgram();
            gl.attachShader(prog, sh(gl.VERTEX_SHADER,
                "attribute vec2 p; varying vec2 t;" +
                "void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }"));
            gl.attachShader(prog, sh(gl.FRAGMENT_SHADER,
                "precision mediump float; uniform sampler2D s; varying vec2 t;" +
                "void main() { gl_FragColor = vec4(texture2D(s, t).bgr, 1.0); }"));
            gl.linkProgram(prog);
            if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) gl = null;
            else {
                gl.useProgram(prog);
                const b = gl.createBuffer();
                gl.bindBuffer(gl.ARRAY_BUFFER, b);
                gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
                const loc = gl.getAttribLocation(prog, "p");
                gl.enableVertexAttribArray(loc);
                gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
                const tex = gl.createTexture();
                gl.bindTexture(gl.TEXTURE_2D, tex);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
                gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
                s.gl = gl;
                s.w = 0;
                s.h = 0;
            }
        }
        if (!s.gl) s.g2d = c.getContext("2d", { alpha: false });
        s.mode = s.gl ? 1 : 2;
        console.log("ambrel: frames shown with " + (s.gl ? (s.gl2 ? "WebGL 2" : "WebGL") : "putImageData"));
    }
    if (mode !== s.mode) return s.mode;  // the caller prepares the pixels for this way
    const r = HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * nrects);
    if (s.gl) {
        const gl = s.gl;
        gl.viewport(0, 0, w, h);
        if (s.w !== w || s.h !== h) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                          HEAPU8.subarray(px, px + w * h * 4));
            s.w = w;
            s.h = h;
        } else if (s.gl2) {
            gl.pixelStorei(gl.UNPACK_ROW_LENGTH, w);
            for (let i = 0; i < 4 * nrects; i += 4) {
                gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, r[i]);
                gl.pixelStorei(gl.UNPACK_SKIP_ROWS, r[i + 1]);
                gl.texSubImage2D(gl.TEXTURE_2D, 0, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1],
                                 gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, px);
            }
            gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
            gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, 0);
            gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
        } else {
            for (let i = 0; i < 4 * nrects; i += 4) {
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, r[i + 1], w, r[i + 3] - r[i + 1], gl.RGBA, gl.UNSIGNED_BYTE,
                                 HEAPU8.subarray(px + r[i + 1] * w * 4, px + r[i + 3] * w * 4));
            }
        }
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    } else {
        const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, px, w * h * 4), w, h);
        for (let i = 0; i < 4 * nrects; i += 4)
            s.g2d.putImageData(img, 0, 0, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1]);
    }
    Module.ambrelFrames = (Module.ambrelFrames || 0) + 1;
    if (Module.ambrelFrames === 1 && Module.ambrelFirstFrame) Module.ambrelFirstFrame();
    return s.mode;
});

// One line of text in the browser's sans face, regular (face 0) or bold (1), or in the
// page's rounded display face (2, bold sans until it has loaded), as malloc'd RGBA
// pixels (straight alpha) with its size; null when there is nothing to draw.
EM_JS(void*, ambrel_js_text, (const char* text, int px, int face, int rgb, int* outW, int* outH), {
    let c = Module.ambrelTextCanvas;
    if (!c) c = Module.ambrelTextCanvas = document.createElement("canvas");
    let g = c.getContext("2d", { willReadFrequently: true });
    const sans = "'DejaVu Sans', Verdana, 'Segoe UI', Roboto, Arial, sans-serif";
    const font = (face ? "bold " : "") + px + "px " + (face === 2 ? "Comfortaa, " : "") + sans;
    g.font = font;
    const s = UTF8ToString(text);
    const m = g.measureText(s);
    const asc = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : px * 0.93;
    const desc = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : px * 0.24;
    const w = Math.ceil(m.width) + 2, h = Math.ceil(asc + desc);
    if (w <= 2 || h <= 0) return 0;
    if (c.width < w || c.height < h) {
        c.width = Math.max(c.width, w);
        c.height = Math.max(c.height, h);
        g = c.getContext("2d", { willReadFrequently: true });
    }
    g.clearRect(0, 0, w, h);
    g.font = font;
    g.textBaseline = "alphabetic";
    g.fillStyle = "#" + (rgb | 0x1000000).toString(16).slice(1);
    g.fillText(s, 1, asc);
    const d = g.getImageData(0, 0, w, h).data;
    const p = _malloc(w * h * 4);
    HEAPU8.set(d, p);
    HEAP32[outW >> 2] = w;
    HEAP32[outH >> 2] = h;
    return p;
});

// An SVG icon from assets/icons: 1 with its natural size once loaded, 0 while it loads
// (the first call starts that), -1 when it could not be loaded. A failed load (a dropped
// connection) is tried again, sooner when the browser is back online; each icon that
// arrives counts up Module.ambrelIconEpoch, so a still screen is drawn again with it.
EM_JS(int, ambrel_js_icon_size, (const char* name, int* outW, int* outH), {
    const n = UTF8ToString(name);
    let icons = Module.ambrelIcons;
    if (!icons) {
        icons = Module.ambrelIcons = {};
        Module.ambrelIconEpoch = 0;
        window.addEventListener("online", () => {
            for (const e of Object.values(icons))
                if (e.retry) { clearTimeout(e.retry); e.load(); }
        });
    }
    let e = icons[n];
    if (!e) {
        e = icons[n] = { img: new Image(), state: 0, failures: 0, retry: 0 };
        e.load = () => {
            e.retry = 0;
            e.img.src = "assets/icons/" + encodeURIComponent(n) + ".svg";
        };
        e.img.onload = () => {
            e.state = e.img.naturalWidth > 0 ? 1 : -1;
            ++Module.ambrelIconEpoch;
            _ambrel_web_wake();  // a still page draws it
        };
        e.img.onerror = () => {
            e.state = -1;
            e.retry = setTimeout(e.load, Math.min(30000, 1000 * 2 ** e.failures++));
        };
        e.load();
    }
    if (e.state === 1) {
        HEAP32[outW >> 2] = e.img.naturalWidth;
        HEAP32[outH >> 2] = e.img.naturalHeight;
    }
    return e.state;
});

EM_JS(int, ambrel_js_icon_epoch, (), { return Module.ambrelIconEpoch | 0; });

EM_JS(void*, ambrel_js_icon_pixels, (const char* name, int w, int h), {
    const e = Module.ambrelIcons[UTF8ToString(name)];
    let c = Module.ambrelIconCanvas;
    if (!c) c = Module.ambrelIconCanvas = document.createElement("canvas");
    if (c.width < w || c.height < h) {
        c.width = Math.max(c.width, w);
        c.height = Math.max(c.height, h);
    }
    const g = c.getContext("2d", { willReadFrequently: true });
    g.clearRect(0, 0, w, h);
    g.drawImage(e.img, 0, 0, w, h);
    const d = g.getImageData(0, 0, w, h).data;
    const p = _malloc(w * h * 4);
    HEAPU8.set(d, p);
    return p;
});

namespace plat::web {
namespace {

constexpr size_t kMaxTexts = 512;
constexpr size_t kMaxIcons = 128;
constexpr size_t kMaxPixels = 16u << 20;

uint8_t Channel(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

raster::Rgba8 ToRgba(const eng::Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Browser RGBA bytes (straight alpha) into the rasteriser's premultiplied ARGB.
void TakePixels(void* p, int w, int h, std::vector<uint32_t>* out) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out->size(); ++i, b += 4) {
        uint32_t a = b[3];
        (*out)[i] = (a << 24) | ((b[0] * a + 127) / 255 << 16) | ((b[1] * a + 127) / 255 << 8) | ((b[2] * a + 127) / 255);
    }
    std::free(p);
}

}  // namespace

WebRenderer::WebRenderer()
    : texts_(kMaxTexts, kMaxPixels, [this](Image& i) { retired_.push_back(std::move(i.pixels)); }),
      icons_(kMaxIcons, kMaxPixels / 4, [this](Image& i) { retired_.push_back(std::move(i.pixels)); }) {
    wholeFrames_ = PageParameter("redraw") == "whole";
}

bool WebRenderer::Resize(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == w_ && h == h_) return false;
    w_ = w;
    h_ = h;
    frame_.assign(static_cast<size_t>(w) * h, 0);
    raster_.Invalidate();
    return true;
}

bool WebRenderer::SaveScreenshot(const std::string&, std::string* error) {
    if (error) *error = "the browser build takes no screenshots; use the browser's own";
    return false;
}

void WebRenderer::Record(const eng::DrawList& list, raster::BandRaster& into, uint32_t* pixels) {
    into_ = &into;
    iconEpoch_ = ambrel_js_icon_epoch();
    raster::PixelTarget target;
    target.pixels = pixels;
    target.stride = w_;
    target.w = w_;
    target.h = h_;
    target.clipX1 = w_;
    target.clipY1 = h_;
    raster::Rgba8 clear = ToRgba(list.clear);
    clear.a = 255;
    into.Begin(target, clear);

    float lw = list.width > 0 ? static_cast<float>(list.width) : static_cast<float>(w_);
    float lh = list.height > 0 ? static_cast<float>(list.height) : static_cast<float>(h_);
    scaleX_ = w_ / std::max(lw, 1.0f);
    scaleY_ = h_ / std::max(lh, 1.0f);
    xy_.resize(list.vertices.size() * 2);
    rgba_.resize(list.vertices.size());
    for (size_t i = 0; i < list.vertices.size(); ++i) {
        const eng::Vertex& v = list.vertices[i];
        xy_[2 * i] = v.x * scaleX_;
        xy_[2 * i + 1] = v.y * scaleY_;
        rgba_[i] = ToRgba(v.color);
    }
    const uint32_t nv = static_cast<uint32_t>(list.vertices.size());
    for (const eng::DrawCmd& cmd : list.cmds) {
        switch (cmd.kind) {
            case eng::DrawCmd::Kind::Triangles: {
                uint64_t end = static_cast<uint64_t>(cmd.first) + cmd.count;
                if (cmd.count == 0 || end > list.indices.size() || cmd.count % 3 != 0) break;
                const uint32_t* idx = list.indices.data() + cmd.first;
                if (std::any_of(idx, idx + cmd.count, [nv](uint32_t i) { return i >= nv; })) break;
                into.Triangles(xy_.data(), rgba_.data(), idx, cmd.count);
                break;
            }
            case eng::DrawCmd::Kind::Text: DrawText(cmd); break;
            case eng::DrawCmd::Kind::Icon: DrawIcon(cmd); break;
        }
    }
}

void WebRenderer::Render(const eng::DrawList& list) {
    double begin = emscripten_get_now();
    Record(list, raster_, frame_.data());
    if (wholeFrames_) raster_.Invalidate();
    raster_.FinishChanged(&changed_);
    retired_.clear();
    double drawn = emscripten_get_now();
    // Nothing changed (an icon still loading, a list equal in pixels): the canvas keeps
    // its picture.
    if (!changed_.empty()) Present();
    rasterMs_ = drawn - begin;
    presentMs_ = emscripten_get_now() - drawn;
    if (checksLeft_ > 0) {
        --checksLeft_;
        check_.assign(frame_.size(), 0);
        raster::BandRaster whole(1);
        Record(list, whole, check_.data());
        whole.Finish();
        retired_.clear();
        ++checked_;
        if (check_ != frame_) ++mismatched_;
    }
}

void WebRenderer::Present() {
    changedXy_.clear();
    for (const raster::Rect& r : changed_) changedXy_.insert(changedXy_.end(), {r.x0, r.y0, r.x1, r.y1});
    const int rects = static_cast<int>(changed_.size());
    if (mode_ == 2) {
        swizzled_.resize(frame_.size());
        for (const raster::Rect& r : changed_)
            for (int y = r.y0; y < r.y1; ++y) {
                const size_t row = static_cast<size_t>(y) * w_;
                for (int x = r.x0; x < r.x1; ++x) {
                    uint32_t p = frame_[row + x];
                    swizzled_[row + x] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
                }
            }
    }
    const void* px = mode_ == 2 ? static_cast<const void*>(swizzled_.data()) : frame_.data();
    int shown = ambrel_js_present(px, w_, h_, changedXy_.data(), rects, mode_ == 0 ? 1 : mode_);
    if (mode_ == 0 && shown == 2) {
        // The first frame is whole, so every pixel gets its swizzled copy.
        mode_ = 2;
        Present();
        return;
    }
    mode_ = shown;
}

const WebRenderer::Image* WebRenderer::TextLine(const std::string& line, int px, int face, uint32_t rgb,
                                                float* lineH) {
    char tail[24];
    std::snprintf(tail, sizeof tail, "\x1f%d%c%06x", px, "rbd"[face], rgb);
    std::string key = line + tail;
    Image* img = texts_.Find(key);
    if (!img) {
        Image made;
        int w = 0, h = 0;
        if (void* p = ambrel_js_text(line.c_str(), px, face, static_cast<int>(rgb), &w, &h)) {
            TakePixels(p, w, h, &made.pixels);
            made.w = w;
            made.h = h;
            made.id = nextImageId_++;
        }
        img = &texts_.Insert(key, std::move(made), static_cast<size_t>(w) * h);
    }
    if (img->Ok()) *lineH = static_cast<float>(img->h);
    return img->Ok() ? img : nullptr;
}

void WebRenderer::DrawText(const eng::DrawCmd& cmd) {
    if (cmd.text.empty()) return;
    float scale = std::min(scaleX_, scaleY_);
    float px = cmd.fontPx * scale;
    if (!(px >= 1.0f) || px > 4096) return;
    raster::Rgba8 c = ToRgba(cmd.color);
    if (c.a == 0) return;
    // Sizes that animate snap to steps and are scaled, so a growing label makes a few
    // images, not one per frame.
    int q = sdl::QuantisedSize(px);
    int exact = std::max(1, static_cast<int>(std::lround(px)));
    uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = cmd.text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(cmd.text.substr(start, nl - start));
    lines.push_back(cmd.text.substr(start));

    int size = std::abs(exact - q) <= 1 ? exact : q;
    float k = px / size;
    float lineH = px * 1.17f;
    float total = lineH * static_cast<float>(lines.size());
    float rx = cmd.rect.x * scaleX_, ry = cmd.rect.y * scaleY_;
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    float y = ry;
    if (cmd.valign == eng::VAlign::Middle) y = ry + (rh - total) * 0.5f;
    if (cmd.valign == eng::VAlign::Bottom) y = ry + rh - total;
    for (const std::string& line : lines) {
        float h = 0;
        if (!line.empty()) {
            if (const Image* img = TextLine(line, size, cmd.display ? 2 : cmd.bold ? 1 : 0, rgb, &h)) {
                float w = img->w * k, hh = img->h * k;
                float x = rx;
                if (cmd.halign == eng::HAlign::Center) x = rx + (rw - w) * 0.5f;
                if (cmd.halign == eng::HAlign::Right) x = rx + rw - w;
                if (k == 1.0f) x = std::round(x);
                float ty = y + (lineH - hh) * 0.5f;
                if (k == 1.0f) ty = std::round(ty);
                into_->Image(img->pixels.data(), img->w, img->h, img->w, x, ty, w, hh, {255, 255, 255, c.a}, img->id);
            }
        }
        y += lineH;
    }
}

// An icon still loading asks for nothing: its arrival counts up the epoch and wakes a still
// page (ambrel_js_icon_size).
bool WebRenderer::WantsRedraw() const { return ambrel_js_icon_epoch() != iconEpoch_; }

void WebRenderer::DrawIcon(const eng::DrawCmd& cmd) {
    if (!plat::raster::ValidIconName(cmd.text)) {
        if (warned_.insert(cmd.text).second) ConsoleLine("ambrel: icon name '" + cmd.text + "' is not a plain file name", true);
        return;
    }
    int nw = 0, nh = 0;
    int state = ambrel_js_icon_size(cmd.text.c_str(), &nw, &nh);
    if (state < 0) {
        // Until a retry brings it (the epoch then asks for a frame).
        if (warned_.insert(cmd.text).second)
            ConsoleLine("ambrel: icon '" + cmd.text + "' could not be loaded; trying again", true);
        return;
    }
    if (state == 0 || nw <= 0 || nh <= 0) return;  // still loading: drawn once it is here
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    if (!(rw >= 1 && rh >= 1) || rw > 8192 || rh > 8192) return;
    float fit = std::min(rw / nw, rh / nh);
    float w = nw * fit, h = nh * fit;
    int qw = sdl::QuantisedSize(w);
    int qh = std::max(1, static_cast<int>(std::lround(static_cast<double>(qw) * nh / nw)));
    std::string key = cmd.text + '\x1f' + std::to_string(qw) + 'x' + std::to_string(qh);
    Image* img = icons_.Find(key);
    if (!img) {
        Image made;
        TakePixels(ambrel_js_icon_pixels(cmd.text.c_str(), qw, qh), qw, qh, &made.pixels);
        made.w = qw;
        made.h = qh;
        made.id = nextImageId_++;
        img = &icons_.Insert(key, std::move(made), static_cast<size_t>(qw) * qh);
    }
    float x = cmd.rect.x * scaleX_ + (rw - w) * 0.5f;
    float y = cmd.rect.y * scaleY_ + (rh - h) * 0.5f;
    into_->Image(img->pixels.data(), img->w, img->h, img->w, x, y, w, h, ToRgba(cmd.color), img->id);
}

}  // namespace plat::web
