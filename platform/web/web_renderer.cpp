#include "platform/web/web_renderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/render.h"
#include "platform/raster/icon_name.h"
#include "platform/sdl/viewport.h"
#include "platform/web/web_platform.h"

// The frame on the canvas. Returns the way it was shown: 1 WebGL, 2 putImageData (which
// wants pixels in RGBA byte order; WebGL takes ours and swaps channels in the shader).
// "?present=2d" in the page's address forces the second, for comparison.
// With WebGL the frame comes in three layers (WebRenderer::Layer): px beneath, moving (the
// kept moving layer `slot`, each with a texture of its own) and above, and rects holds
// each one's changed rectangles in turn (n of them each); compose is the dim's colour
// (0..1, straight) and the moving layer's scale, offset and alpha. The moving layer covers
// the box at mx, my of mw by mh pixels; the others the whole frame. fresh: the moving
// layer's texture is made anew, clear, before its rectangles go in.
// clang-format off
EM_JS(int, ambrel_js_present, (const void* px, const void* moving, int slot, const void* above, int w, int h,
                               const int* rects, const int* n, const float* compose, int mode, int mx, int my,
                               int mw, int mh, int fresh), {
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
            const program = (fragment) => {
                const prog = gl.createProgram();
                gl.attachShader(prog, sh(gl.VERTEX_SHADER,
                    "attribute vec2 p; varying vec2 t;" +
                    "void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }"));
                gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, "precision mediump float; varying vec2 t;" + fragment));
                gl.bindAttribLocation(prog, 0, "p");
                gl.linkProgram(prog);
                return gl.getProgramParameter(prog, gl.LINK_STATUS) ? prog : null;
            };
            // Without a dim the frame is its layer beneath alone, one texture read a pixel.
            s.plain = program("uniform sampler2D s; void main() { gl_FragColor = vec4(texture2D(s, t).bgr, 1.0); }");
            // The layer beneath with the dim over it, the moving layer (sampled where it
            // rests), then the layer above; the last two premultiplied.
            s.layered = program(
                "uniform sampler2D s, m, u; uniform vec4 d, k; uniform float ka;" +
                "void main() {" +
                " vec2 r = (t - k.zw) * k.xy;" +
                " vec4 c = all(greaterThanEqual(r, vec2(0.0))) && all(lessThanEqual(r, vec2(1.0))) ?" +
                "     texture2D(m, r) * ka : vec4(0.0);" +
                " vec4 a = texture2D(u, t);" +
                " vec3 b = mix(texture2D(s, t).bgr, d.rgb, d.a);" +
                " b = c.bgr + b * (1.0 - c.a);" +
                " gl_FragColor = vec4(a.bgr + b * (1.0 - a.a), 1.0); }");
            if (!s.plain || !s.layered) gl = null;
            else {
                const b = gl.createBuffer();
                gl.bindBuffer(gl.ARRAY_BUFFER, b);
                gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
                gl.enableVertexAttribArray(0);
                gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
                s.texture = (unit) => {
                    const tex = gl.createTexture();
                    gl.activeTexture(gl.TEXTURE0 + unit);
                    gl.bindTexture(gl.TEXTURE_2D, tex);
                    // The moving layer is sampled between its pixels while it scales.
                    const filter = unit === 1 ? gl.LINEAR : gl.NEAREST;
                    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
                    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
                    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
                    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
                    tex.w = tex.h = 0;
                    return tex;
                };
                // p's pixels (tw by th) into tex, the rectangles r[from..to) of them.
                s.upload = (unit, tex, p, tw, th, r, from, to, fresh) => {
                    gl.activeTexture(gl.TEXTURE0 + unit);
                    gl.bindTexture(gl.TEXTURE_2D, tex);
                    if (!p) return;
                    if (fresh || tex.w !== tw || tex.h !== th) {
                        // Made clear; the changed rectangles then cover every pixel drawn.
                        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, tw, th, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
                        tex.w = tw;
                        tex.h = th;
                    }
                    if (s.gl2) {
                        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, tw);
                        for (let i = 4 * from; i < 4 * to; i += 4) {
                            gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, r[i]);
                            gl.pixelStorei(gl.UNPACK_SKIP_ROWS, r[i + 1]);
                            gl.texSubImage2D(gl.TEXTURE_2D, 0, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1],
                                             gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, p);
                        }
                        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
                        gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, 0);
                        gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
                    } else {
                        for (let i = 4 * from; i < 4 * to; i += 4) {
                            gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, r[i + 1], tw, r[i + 3] - r[i + 1], gl.RGBA,
                                             gl.UNSIGNED_BYTE, HEAPU8.subarray(p + r[i + 1] * tw * 4, p + r[i + 3] * tw * 4));
                        }
                    }
                };
                s.below = s.texture(0);
                s.above = s.texture(2);
                s.moving = [];
                gl.useProgram(s.plain);
                gl.uniform1i(gl.getUniformLocation(s.plain, "s"), 0);
                gl.useProgram(s.layered);
                ["s", "m", "u"].forEach((name, unit) => gl.uniform1i(gl.getUniformLocation(s.layered, name), unit));
                s.dim = gl.getUniformLocation(s.layered, "d");
                s.move = gl.getUniformLocation(s.layered, "k");
                s.fade = gl.getUniformLocation(s.layered, "ka");
                gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
                s.gl = gl;
            }
        }
        if (!s.gl) s.g2d = c.getContext("2d", { alpha: false });
        s.mode = s.gl ? 1 : 2;
        console.log("ambrel: frames shown with " + (s.gl ? (s.gl2 ? "WebGL 2" : "WebGL") : "putImageData"));
    }
    if (mode !== s.mode) return s.mode;  // the caller prepares the pixels for this way
    const counts = HEAP32.subarray(n >> 2, (n >> 2) + 3);
    const r = HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * (counts[0] + counts[1] + counts[2]));
    if (s.gl) {
        const gl = s.gl;
        gl.viewport(0, 0, w, h);
        s.upload(0, s.below, px, w, h, r, 0, counts[0]);
        if (!s.moving[slot]) s.moving[slot] = s.texture(1);
        s.upload(1, s.moving[slot], moving, mw, mh, r, counts[0], counts[0] + counts[1], fresh);
        s.upload(2, s.above, above, w, h, r, counts[0] + counts[1], counts[0] + counts[1] + counts[2]);
        const f = HEAPF32.subarray(compose >> 2, (compose >> 2) + 8);
        if (f[3] > 0) {
            gl.useProgram(s.layered);
            gl.uniform4f(s.dim, f[0], f[1], f[2], f[3]);
            // Shown at p = rest * scale + offset: rest = (p - offset) / scale, and in the
            // layer's box (rest - box) / box size, in texture units.
            gl.uniform4f(s.move, w / (f[4] * Math.max(mw, 1)), h / (f[4] * Math.max(mh, 1)),
                         (f[5] + f[4] * mx) / w, (f[6] + f[4] * my) / h);
            gl.uniform1f(s.fade, f[7]);
        } else {
            gl.useProgram(s.plain);
        }
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    } else {
        const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, px, w * h * 4), w, h);
        for (let i = 0; i < 4 * counts[0]; i += 4)
            s.g2d.putImageData(img, 0, 0, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1]);
    }
    Module.ambrelFrames = (Module.ambrelFrames || 0) + 1;
    if (Module.ambrelFrames === 1 && Module.ambrelFirstFrame) Module.ambrelFirstFrame();
    return s.mode;
});
// clang-format on

// A kept moving layer's changed rectangles (n of them) into its texture, between frames.
// clang-format off
EM_JS(void, ambrel_js_upload_moving, (int slot, const void* px, int w, int h, const int* rects, int n, int fresh), {
    const s = Module.ambrelPresent;
    if (!s || !s.gl) return;
    if (!s.moving[slot]) s.moving[slot] = s.texture(1);
    s.upload(1, s.moving[slot], px, w, h, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * n), 0, n, fresh);
});
// clang-format on

// A kept moving layer's texture (w by h) read back into px, as it was handed over; 0 when
// there is none of that size.
// clang-format off
EM_JS(int, ambrel_js_read_moving, (int slot, void* px, int w, int h), {
    const s = Module.ambrelPresent;
    const tex = s && s.gl ? s.moving[slot] : null;
    if (!tex || tex.w !== w || tex.h !== h) return 0;
    const gl = s.gl;
    const fb = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    const ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
    if (ok) gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(px, px + w * h * 4));
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(fb);
    return ok ? 1 : 0;
});
// clang-format on

// One line of text in the browser's sans face, regular (face 0) or bold (1), or in the
// page's rounded display face (2, bold sans until it has loaded), as malloc'd RGBA
// pixels (straight alpha) with its size; null when there is nothing to draw.
// clang-format off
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
// clang-format on

// An SVG icon from assets/icons: 1 with its natural size once loaded, 0 while it loads
// (the first call starts that), -1 when it could not be loaded. A failed load (a dropped
// connection) is tried again, sooner when the browser is back online; each icon that
// arrives counts up Module.ambrelIconEpoch, so a still screen is drawn again with it.
// clang-format off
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
// clang-format on

// clang-format off
EM_JS(int, ambrel_js_icon_epoch, (), { return Module.ambrelIconEpoch | 0; });
// clang-format on

// clang-format off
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
// clang-format on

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
        (*out)[i] =
            (a << 24) | ((b[0] * a + 127) / 255 << 16) | ((b[1] * a + 127) / 255 << 8) | ((b[2] * a + 127) / 255);
    }
    std::free(p);
}

// A layer's box stays while what it draws fits in it: a card whose content moves a little
// keeps its pixels and draws only what changed.
WebRenderer::Box KeptBox(const WebRenderer::Box& kept, const WebRenderer::Box& wanted) {
    if (kept.w > 0 && wanted.x >= kept.x && wanted.y >= kept.y && wanted.x + wanted.w <= kept.x + kept.w &&
        wanted.y + wanted.h <= kept.y + kept.h)
        return kept;
    return wanted;
}

}  // namespace

// An evicted image's pixels move to retired_ instead of being freed: moving a vector keeps its
// buffer, so pointers already given to the rasteriser this frame stay good until Render clears the
// list.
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
    for (Layer& l : layers_) l.raster.Invalidate();
    layers_[kAbove].pixels.clear();  // sized again by the next frame that comes in layers
    for (int i = 0; i < kMovingKept; ++i) {
        moving_[i].raster.Invalidate();
        moving_[i].box = {};
        moving_[i].drawn = 0;
        moving_[i].fresh = true;
        movingKey_[i] = 0;
    }
    movingPixels_.clear();
    movingPixels_.shrink_to_fit();
    return true;
}

bool WebRenderer::SaveScreenshot(const std::string&, std::string* error) {
    if (error) *error = "the browser build takes no screenshots; use the browser's own";
    return false;
}

bool WebRenderer::FindDim(const eng::DrawList& list, size_t* cmdAt, uint32_t* at, raster::Rgba8* colour) const {
    if (mode_ != 1) return false;
    const float w = static_cast<float>(w_), h = static_cast<float>(h_);
    auto same = [](raster::Rgba8 a, raster::Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    auto cross = [this](uint32_t a, uint32_t b, uint32_t c) {
        return (xy_[2 * b] - xy_[2 * a]) * (xy_[2 * c + 1] - xy_[2 * a + 1]) -
               (xy_[2 * b + 1] - xy_[2 * a + 1]) * (xy_[2 * c] - xy_[2 * a]);
    };
    bool found = false;
    const uint32_t nv = static_cast<uint32_t>(rgba_.size());
    for (size_t c = 0; c < list.cmds.size(); ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        if (cmd.kind != eng::DrawCmd::Kind::Triangles || cmd.count % 3 != 0 ||
            static_cast<uint64_t>(cmd.first) + cmd.count > list.indices.size())
            continue;
        const uint32_t* idx = list.indices.data() + cmd.first;
        for (uint32_t t = 0; t + 6 <= cmd.count; t += 3) {
            // Two triangles of one translucent colour that tile the whole screen: they
            // share an edge, their other corners lie on its two sides, and together they
            // are as large as the screen while inside it.
            const uint32_t* v = idx + t;
            if (v[0] >= nv || rgba_[v[0]].a == 0 || rgba_[v[0]].a == 255) continue;
            if (std::any_of(v, v + 6, [nv](uint32_t i) { return i >= nv; })) continue;
            raster::Rgba8 k = rgba_[v[0]];
            if (!std::all_of(v + 1, v + 6, [&](uint32_t i) { return same(rgba_[i], k); })) continue;
            float x0 = w, y0 = h, x1 = 0, y1 = 0;
            for (int i = 0; i < 6; ++i) {
                x0 = std::min(x0, xy_[2 * v[i]]);
                x1 = std::max(x1, xy_[2 * v[i]]);
                y0 = std::min(y0, xy_[2 * v[i] + 1]);
                y1 = std::max(y1, xy_[2 * v[i] + 1]);
            }
            if (!(x0 >= -0.5f && y0 >= -0.5f && x0 <= 0.5f && y0 <= 0.5f && x1 >= w - 0.5f && y1 >= h - 0.5f &&
                  x1 <= w + 0.5f && y1 <= h + 0.5f))
                continue;
            int shared = 0;
            uint32_t edge[2] = {}, apart[2] = {v[0], v[3]};
            for (int i = 0; i < 3; ++i)
                if (std::find(v + 3, v + 6, v[i]) != v + 6 && shared < 2) edge[shared++] = v[i];
            if (shared != 2) continue;
            for (int i = 0; i < 3; ++i)
                if (v[i] != edge[0] && v[i] != edge[1]) apart[0] = v[i];
            for (int i = 3; i < 6; ++i)
                if (v[i] != edge[0] && v[i] != edge[1]) apart[1] = v[i];
            float s0 = cross(edge[0], edge[1], apart[0]), s1 = cross(edge[0], edge[1], apart[1]);
            if (!(s0 * s1 < 0)) continue;
            float area = 0.5f * (std::fabs(s0) + std::fabs(s1));
            if (area < (x1 - x0) * (y1 - y0) * 0.999f) continue;
            *cmdAt = c;
            *at = t;
            *colour = k;
            found = true;
        }
    }
    return found;
}

bool WebRenderer::OffScreen(const uint32_t* v) const {
    const size_t nv = rgba_.size();
    if (v[0] >= nv || v[1] >= nv || v[2] >= nv) return false;
    float x0 = xy_[2 * v[0]], x1 = x0, y0 = xy_[2 * v[0] + 1], y1 = y0;
    for (int i = 1; i < 3; ++i) {
        x0 = std::min(x0, xy_[2 * v[i]]);
        x1 = std::max(x1, xy_[2 * v[i]]);
        y0 = std::min(y0, xy_[2 * v[i] + 1]);
        y1 = std::max(y1, xy_[2 * v[i] + 1]);
    }
    // No pixel's centre is inside.
    return x1 <= 0.5f || y1 <= 0.5f || x0 >= static_cast<float>(w_) - 0.5f || y0 >= static_cast<float>(h_) - 0.5f;
}

void WebRenderer::TakeVertices(const eng::DrawList& list) {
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
}

int WebRenderer::MovingLayer(const eng::DrawList& list, size_t* dimCmd, uint32_t* dimAt, uint32_t* dimEnd) {
    compose_ = {};
    *dimCmd = list.cmds.size();
    if (mode_ != 1 || !FindDim(list, dimCmd, dimAt, &compose_.dim)) {
        *dimCmd = list.cmds.size();
        return -1;
    }
    // The dim's soft edge lies off the screen: drawn, its boxes along both edges would
    // change with the dim and take the whole screen with them.
    const eng::DrawCmd& cmd = list.cmds[*dimCmd];
    *dimEnd = *dimAt + 6;
    while (*dimEnd + 3 <= cmd.count && OffScreen(list.indices.data() + cmd.first + *dimEnd)) *dimEnd += 3;
    for (size_t i = 0; i < list.layers.size(); ++i) {
        const eng::DrawLayer& l = list.layers[i];
        if (l.firstCmd <= *dimCmd) continue;
        if (l.firstCmd != *dimCmd + 1 || *dimEnd != cmd.count || l.endCmd > list.cmds.size() || !(l.scale > 1e-3f) ||
            !(l.alpha > 1e-3f) || !(l.alpha <= 1))
            return -1;
        compose_.scale = l.scale;
        compose_.dx = l.dx * scaleX_;
        compose_.dy = l.dy * scaleY_;
        compose_.alpha = l.alpha;
        return static_cast<int>(i);
    }
    return -1;
}

void WebRenderer::Record(const eng::DrawList& list, raster::BandRaster* const* into, uint32_t* const* pixels) {
    iconEpoch_ = ambrel_js_icon_epoch();
    iconsMissing_ = false;
    raster::Rgba8 clear = ToRgba(list.clear);
    clear.a = 255;
    const bool layered = into[kAbove] != nullptr || !into[kBelow];
    for (int l = 0; l < kLayers; ++l) {
        if (!into[l]) continue;
        const Box box = l == kMoving ? movingBox_ : Box{0, 0, w_, h_};
        raster::PixelTarget target;
        target.stride = target.w = target.clipX1 = box.w;
        target.h = target.clipY1 = box.h;
        target.pixels = pixels[l];
        into[l]->Begin(target, l == kBelow ? clear : raster::Rgba8{0, 0, 0, 0});
    }
    // The moving layer is drawn into its box.
    if (into[kMoving]) {
        movingXy_.resize(xy_.size());
        for (size_t i = 0; i + 1 < xy_.size(); i += 2) {
            movingXy_[i] = xy_[i] - static_cast<float>(movingBox_.x);
            movingXy_[i + 1] = xy_[i + 1] - static_cast<float>(movingBox_.y);
        }
    }
    // Beneath the last dim, the moving layer right over it (drawn at rest), and above, as
    // Render found them (xy_ and rgba_ hold the list's vertices).
    size_t dimCmd = layered ? cut_.dimCmd : list.cmds.size();
    const uint32_t dimAt = cut_.dimAt, dimEnd = cut_.dimEnd;
    const int m = into[kMoving] ? cut_.moving : -1;
    const eng::DrawLayer* moving = m >= 0 ? &list.layers[m] : nullptr;
    const uint32_t nv = static_cast<uint32_t>(list.vertices.size());
    auto triangles = [&](raster::BandRaster& to, uint32_t first, uint32_t count) {
        if (count == 0) return;
        const uint32_t* idx = list.indices.data() + first;
        if (std::any_of(idx, idx + count, [nv](uint32_t i) { return i >= nv; })) return;
        to.Triangles(&to == into[kMoving] ? movingXy_.data() : xy_.data(), rgba_.data(), idx, count);
    };
    for (size_t c = 0; c < list.cmds.size(); ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        const bool inMoving = moving && c >= moving->firstCmd && c < moving->endCmd;
        if (inMoving && movingSkipped_) continue;
        into_ = c < dimCmd ? into[kBelow] : inMoving ? into[kMoving] : into[kAbove];
        ox_ = inMoving ? static_cast<float>(movingBox_.x) : 0;
        oy_ = inMoving ? static_cast<float>(movingBox_.y) : 0;
        if (!into_ && c != dimCmd) {
            // Drawn nowhere (a card made ahead): its images are made for the frame it shows in.
            if (cmd.kind == eng::DrawCmd::Kind::Text) DrawText(cmd);
            if (cmd.kind == eng::DrawCmd::Kind::Icon) DrawIcon(cmd);
            continue;
        }
        switch (cmd.kind) {
            case eng::DrawCmd::Kind::Triangles: {
                uint64_t end = static_cast<uint64_t>(cmd.first) + cmd.count;
                if (cmd.count == 0 || end > list.indices.size() || cmd.count % 3 != 0) break;
                if (c == dimCmd) {
                    // The dim itself is the screen's.
                    if (into[kBelow]) triangles(*into[kBelow], cmd.first, dimAt);
                    if (into[kAbove]) triangles(*into[kAbove], cmd.first + dimEnd, cmd.count - dimEnd);
                } else {
                    triangles(*into_, cmd.first, cmd.count);
                }
                break;
            }
            case eng::DrawCmd::Kind::Text: DrawText(cmd); break;
            case eng::DrawCmd::Kind::Icon: DrawIcon(cmd); break;
        }
    }
    ox_ = oy_ = 0;
}

void WebRenderer::Ready(Layer& l, Box box) {
    if (box.w <= 0 || box.h <= 0) box = {0, 0, w_, h_};
    const size_t size = static_cast<size_t>(box.w) * box.h;
    if (l.box == box && l.pixels.size() == size) return;
    l.box = box;
    l.pixels.assign(size, 0);
    raster::PixelTarget target;
    target.pixels = l.pixels.data();
    target.stride = target.w = target.clipX1 = box.w;
    target.h = target.clipY1 = box.h;
    l.raster.Cleared(target, {0, 0, 0, 0});
}

void WebRenderer::ReadyMoving(Layer& l, Box box) {
    if (box.w <= 0 || box.h <= 0) box = {0, 0, w_, h_};
    const size_t size = static_cast<size_t>(box.w) * box.h;
    if (movingPixels_.size() < size) {
        // Every kept layer is drawn through the grown buffer from now on, and still draws
        // only what changed.
        movingPixels_.assign(size, 0);
        for (Layer& m : moving_) m.raster.Moved(movingPixels_.data());
    }
    if (l.box == box) return;
    l.box = box;
    l.fresh = true;
    l.drawn = 0;
    raster::PixelTarget target;
    target.pixels = movingPixels_.data();
    target.stride = target.w = target.clipX1 = box.w;
    target.h = target.clipY1 = box.h;
    // The buffer holds another layer's pixels, but only what is drawn is handed over, and
    // each part drawn is cleared first; the texture is made clear.
    l.raster.Cleared(target, {0, 0, 0, 0});
}

uint64_t WebRenderer::Signature(const eng::DrawList& list) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    auto mixF = [&mix](float v) { mix(&v, sizeof v); };
    const eng::DrawLayer& layer = list.layers[cut_.moving];
    mix(&movingBox_, sizeof movingBox_);
    mixF(scaleX_);
    mixF(scaleY_);
    const size_t nv = rgba_.size();
    for (uint32_t c = layer.firstCmd; c < layer.endCmd && c < list.cmds.size(); ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        mix(&cmd.kind, sizeof cmd.kind);
        if (cmd.kind == eng::DrawCmd::Kind::Triangles) {
            mix(&cmd.count, sizeof cmd.count);
            if (static_cast<uint64_t>(cmd.first) + cmd.count > list.indices.size()) continue;
            for (uint32_t i = cmd.first; i < cmd.first + cmd.count; ++i) {
                const uint32_t v = list.indices[i];
                if (v >= nv) continue;
                mixF(xy_[2 * v]);
                mixF(xy_[2 * v + 1]);
                mix(&rgba_[v], sizeof rgba_[v]);
            }
            continue;
        }
        mix(cmd.text.data(), cmd.text.size());
        mix(&cmd.color, sizeof cmd.color);
        mix(&cmd.rect, sizeof cmd.rect);
        mixF(cmd.fontPx);
        const int flags[4] = {cmd.bold, cmd.display, static_cast<int>(cmd.halign), static_cast<int>(cmd.valign)};
        mix(flags, sizeof flags);
    }
    return h | 1;  // 0 is unknown
}

bool WebRenderer::ReadMoving(int slot, std::vector<uint32_t>* out) const {
    const Box& b = moving_[slot].box;
    out->assign(static_cast<size_t>(b.w) * b.h, 0);
    return !out->empty() && ambrel_js_read_moving(slot, out->data(), b.w, b.h) == 1;
}

WebRenderer::Box WebRenderer::BoxOf(const eng::DrawList& list, const eng::DrawLayer& layer) const {
    float x0 = static_cast<float>(w_), y0 = static_cast<float>(h_), x1 = 0, y1 = 0;
    auto add = [&](float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    const size_t nv = xy_.size() / 2;
    for (uint32_t c = layer.firstCmd; c < layer.endCmd && c < list.cmds.size(); ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        if (cmd.kind == eng::DrawCmd::Kind::Triangles) {
            if (static_cast<uint64_t>(cmd.first) + cmd.count > list.indices.size()) continue;
            for (uint32_t i = cmd.first; i < cmd.first + cmd.count; ++i)
                if (list.indices[i] < nv) add(xy_[2 * list.indices[i]], xy_[2 * list.indices[i] + 1]);
        } else {
            add(cmd.rect.x * scaleX_, cmd.rect.y * scaleY_);
            add((cmd.rect.x + cmd.rect.w) * scaleX_, (cmd.rect.y + cmd.rect.h) * scaleY_);
        }
    }
    Box b;
    b.x = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    b.y = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int right = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
    const int bottom = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
    if (right <= b.x || bottom <= b.y) return {0, 0, w_, h_};
    b.w = right - b.x;
    b.h = bottom - b.y;
    return b;
}

void WebRenderer::Prepare(const eng::DrawList& list) {
    prepared_.cmds.clear();
    for (auto it = list.cmds.rbegin(); it != list.cmds.rend(); ++it)
        if (it->kind == eng::DrawCmd::Kind::Text) prepared_.cmds.push_back(*it);
    preparedW_ = list.width;
    preparedH_ = list.height;
}

bool WebRenderer::PrepareSome(double ms) {
    const double until = emscripten_get_now() + ms;
    const float lw = preparedW_ > 0 ? static_cast<float>(preparedW_) : static_cast<float>(w_);
    const float lh = preparedH_ > 0 ? static_cast<float>(preparedH_) : static_cast<float>(h_);
    scaleX_ = w_ / std::max(lw, 1.0f);
    scaleY_ = h_ / std::max(lh, 1.0f);
    into_ = nullptr;  // made and kept, drawn nowhere
    while (!prepared_.cmds.empty() && emscripten_get_now() < until) {
        DrawText(prepared_.cmds.back());
        prepared_.cmds.pop_back();
    }
    into_ = &raster_;
    return !prepared_.cmds.empty();
}

bool WebRenderer::PrepareLayers() {
    if (mode_ != 1 || frame_.empty()) return false;
    if (layers_[kAbove].pixels.size() != frame_.size()) {
        Ready(layers_[kAbove], Box{});
        return true;
    }
    return false;
}

size_t WebRenderer::MovingTextureBytes() const {
    size_t bytes = 0;
    for (const Layer& l : moving_) bytes += static_cast<size_t>(l.box.w) * l.box.h * sizeof(uint32_t);
    return bytes;
}

bool WebRenderer::PrepareMoving(const eng::DrawList& list) {
    if (mode_ != 1 || frame_.empty()) return false;
    const Cut cut = cut_;
    const Compose compose = compose_;
    const int iconEpoch = iconEpoch_;  // the screen's own frame is yet to draw what arrived
    TakeVertices(list);
    cut_ = {};
    cut_.moving = MovingLayer(list, &cut_.dimCmd, &cut_.dimAt, &cut_.dimEnd);
    const eng::DrawList* drawing = &list;
    bool made = false;
    if (cut_.moving >= 0) {
        if (list.layers.size() > 1) {
            flat_ = list;
            eng::FlattenLayers(flat_, static_cast<size_t>(cut_.moving));
            cut_.moving = 0;
            drawing = &flat_;
            TakeVertices(flat_);
        }
        const eng::DrawList& drawn = *drawing;
        const eng::DrawLayer& layer = drawn.layers[cut_.moving];
        const int slot = MovingSlot(drawn, layer);
        Layer& l = moving_[slot];
        movingBox_ = KeptBox(l.box, BoxOf(drawn, layer));
        ReadyMoving(l, movingBox_);
        const uint64_t signature = Signature(drawn);
        // The rest of the list is drawn nowhere; its texts and icons are made for the
        // opening's frame.
        raster::BandRaster* into[kLayers] = {nullptr, &l.raster, nullptr};
        uint32_t* pixels[kLayers] = {nullptr, movingPixels_.data(), nullptr};
        movingSkipped_ = signature == l.drawn;
        Record(drawn, into, pixels);
        if (!movingSkipped_) {
            std::vector<raster::Rect> rects;
            l.raster.FinishChanged(&rects);
            changedXy_.clear();
            for (const raster::Rect& r : rects) changedXy_.insert(changedXy_.end(), {r.x0, r.y0, r.x1, r.y1});
            if (!rects.empty() || l.fresh)
                ambrel_js_upload_moving(slot, movingPixels_.data(), l.box.w, l.box.h, changedXy_.data(),
                                        static_cast<int>(rects.size()), l.fresh ? 1 : 0);
            l.fresh = false;
            l.drawn = iconsMissing_ ? 0 : signature;
        }
        retired_.clear();
        movingSkipped_ = false;
        // Made whole, unless an icon was still on its way: the next try draws it in.
        made = !iconsMissing_;
    }
    cut_ = cut;
    compose_ = compose;
    iconEpoch_ = iconEpoch;
    into_ = &raster_;
    return made;
}

int WebRenderer::MovingSlot(const eng::DrawList& list, const eng::DrawLayer& layer) {
    // FNV-1a over the layer's kinds and texts up to its first text, a card's title: a
    // card whose lines changed since it was made (a status shown, a toggle's label) finds
    // its kept layer, and only what changed is drawn again.
    uint64_t key = 1469598103934665603ull;
    auto mix = [&key](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) key = (key ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    for (uint32_t c = layer.firstCmd; c < layer.endCmd; ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        mix(&cmd.kind, sizeof cmd.kind);
        mix(cmd.text.data(), cmd.text.size());
        if (cmd.kind == eng::DrawCmd::Kind::Text && !cmd.text.empty()) break;
    }
    key |= 1;  // 0 is a free slot
    int slot = 0;
    for (int i = 0; i < kMovingKept; ++i) {
        if (movingKey_[i] == key) {
            slot = i;
            break;
        }
        // A free one, else the one shown or made least lately.
        if ((movingKey_[i] == 0) != (movingKey_[slot] == 0) ? movingKey_[i] == 0 : movingUsed_[i] < movingUsed_[slot])
            slot = i;
    }
    movingKey_[slot] = key;
    movingUsed_[slot] = renders_;
    return slot;
}

bool WebRenderer::ComposesLayers() const {
    if (mode_ == 0)
        mode_ = ambrel_js_present(nullptr, nullptr, 0, nullptr, w_, h_, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    return mode_ == 1;
}

void WebRenderer::Render(const eng::DrawList& list) {
    double begin = emscripten_get_now();
    split_ = {};
    // Which way frames are shown decides whether they come in layers.
    const bool layered = ComposesLayers();
    // Where the dim is and which layer moves, once a frame; layers the screen does not
    // move are drawn where they are shown.
    const eng::DrawList* drawing = &list;
    TakeVertices(list);
    cut_ = {};
    cut_.dimCmd = list.cmds.size();
    compose_ = {};
    if (layered) cut_.moving = MovingLayer(list, &cut_.dimCmd, &cut_.dimAt, &cut_.dimEnd);
    if (list.layers.size() > (cut_.moving >= 0 ? 1u : 0u)) {
        flat_ = list;
        eng::FlattenLayers(flat_, cut_.moving >= 0 ? static_cast<size_t>(cut_.moving) : static_cast<size_t>(-1));
        if (cut_.moving >= 0) cut_.moving = 0;  // the one left
        drawing = &flat_;
        TakeVertices(flat_);
    }
    const eng::DrawList& drawn = *drawing;
    raster::BandRaster* into[kLayers] = {&raster_, nullptr, nullptr};
    uint32_t* pixels[kLayers] = {frame_.data(), nullptr, nullptr};
    movingSlot_ = -1;
    ++renders_;
    if (layered) {
        if (cut_.moving >= 0) {
            movingSlot_ = MovingSlot(drawn, drawn.layers[cut_.moving]);
            movingBox_ = KeptBox(moving_[movingSlot_].box, BoxOf(drawn, drawn.layers[cut_.moving]));
        }
        Layer* use[kLayers] = {nullptr, movingSlot_ >= 0 ? &moving_[movingSlot_] : nullptr, &layers_[kAbove]};
        for (int l = kMoving; l < kLayers; ++l) {
            if (!use[l]) continue;
            if (l == kMoving)
                ReadyMoving(*use[l], movingBox_);
            else
                Ready(*use[l], Box{});
            into[l] = &use[l]->raster;
            pixels[l] = l == kMoving ? movingPixels_.data() : use[l]->pixels.data();
        }
    }
    // A card drawn from the same commands as its texture holds is not drawn again, nor
    // are its images looked for.
    uint64_t signature = 0;
    movingSkipped_ = false;
    if (movingSlot_ >= 0) {
        signature = Signature(drawn);
        movingSkipped_ = !wholeFrames_ && signature == moving_[movingSlot_].drawn;
    }
    Record(drawn, into, pixels);
    screenMissesIcons_ = iconsMissing_;
    // A kept moving layer waits unseen, as it was last drawn.
    if (movingSlot_ < 0) compose_.alpha = 0;
    bool changed = !(compose_ == shownCompose_);
    for (int l = 0; l < kLayers; ++l) {
        std::vector<raster::Rect>& rects =
            l == kMoving && movingSlot_ >= 0 ? moving_[movingSlot_].changed : layers_[l].changed;
        rects.clear();
        if (!into[l] || (l == kMoving && movingSkipped_)) continue;
        if (wholeFrames_) into[l]->Invalidate();
        into[l]->FinishChanged(&rects);
        changed = changed || !rects.empty();
    }
    if (movingSlot_ >= 0) {
        Layer& m = moving_[movingSlot_];
        changed = changed || m.fresh;
        if (!movingSkipped_) m.drawn = iconsMissing_ ? 0 : signature;
    }
    movingSkipped_ = false;
    retired_.clear();
    double rastered = emscripten_get_now();
    // Nothing changed (an icon still loading, a list equal in pixels): the canvas keeps
    // its picture.
    if (changed) Present();
    rasterMs_ = rastered - begin;
    presentMs_ = emscripten_get_now() - rastered;
    split_.presentMs = presentMs_;
    if (checksLeft_ > 0) {
        --checksLeft_;
        raster::BandRaster whole[kLayers] = {raster::BandRaster(1), raster::BandRaster(1), raster::BandRaster(1)};
        raster::BandRaster* wholeInto[kLayers] = {&whole[0], into[kMoving] ? &whole[1] : nullptr,
                                                  into[kAbove] ? &whole[2] : nullptr};
        uint32_t* wholePixels[kLayers] = {};
        for (int l = 0; l < kLayers; ++l) {
            const size_t size = l == kMoving ? static_cast<size_t>(movingBox_.w) * movingBox_.h : frame_.size();
            check_[l].assign(wholeInto[l] ? size : 0, 0);
            wholePixels[l] = check_[l].data();
        }
        Compose shown = compose_;
        Record(drawn, wholeInto, wholePixels);
        compose_ = shown;
        bool same = true;
        std::vector<uint32_t> handed;  // the moving layer as its texture holds it
        for (int l = 0; l < kLayers; ++l)
            if (wholeInto[l]) {
                whole[l].Finish();
                if (l == kMoving)
                    same = same && ReadMoving(movingSlot_, &handed) && check_[l] == handed;
                else
                    same = same && check_[l] == layers_[l].pixels;
            }
        retired_.clear();
        ++checked_;
        if (!same) ++mismatched_;
    }
}

void WebRenderer::Present() {
    changedXy_.clear();
    int counts[kLayers] = {};
    for (int l = 0; l < (mode_ == 1 ? kLayers : 1); ++l) {
        if (l == kMoving && movingSlot_ < 0) continue;
        const std::vector<raster::Rect>& rects = l == kMoving ? moving_[movingSlot_].changed : layers_[l].changed;
        for (const raster::Rect& r : rects) changedXy_.insert(changedXy_.end(), {r.x0, r.y0, r.x1, r.y1});
        counts[l] = static_cast<int>(rects.size());
    }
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
    const bool layered = mode_ == 1;
    const float compose[8] = {compose_.dim.r / 255.0f,
                              compose_.dim.g / 255.0f,
                              compose_.dim.b / 255.0f,
                              compose_.dim.a / 255.0f,
                              compose_.scale,
                              compose_.dx,
                              compose_.dy,
                              compose_.alpha};
    // Unseen, the moving layer shown last stays bound: its pixels are not sent again.
    if (movingSlot_ >= 0) shownSlot_ = movingSlot_;
    const Box& box = moving_[shownSlot_].box;
    const bool fresh = movingSlot_ >= 0 && moving_[movingSlot_].fresh;
    ambrel_js_present(px, layered && movingSlot_ >= 0 ? movingPixels_.data() : nullptr, shownSlot_,
                      layered ? layers_[kAbove].pixels.data() : nullptr, w_, h_, changedXy_.data(), counts, compose,
                      mode_, box.x, box.y, box.w, box.h, fresh ? 1 : 0);
    if (movingSlot_ >= 0) moving_[movingSlot_].fresh = false;
    shownCompose_ = compose_;
}

const WebRenderer::Image* WebRenderer::TextLine(const std::string& line, int px, int face, uint32_t rgb, float* lineH) {
    char tail[24];
    std::snprintf(tail, sizeof tail, "\x1f%d%c%06x", px, "rbd"[face], rgb);
    std::string key = line + tail;
    Image* img = texts_.Find(key);
    if (!img) {
        double begin = emscripten_get_now();
        Image made;
        int w = 0, h = 0;
        if (void* p = ambrel_js_text(line.c_str(), px, face, static_cast<int>(rgb), &w, &h)) {
            TakePixels(p, w, h, &made.pixels);
            made.w = w;
            made.h = h;
            made.id = nextImageId_++;
        }
        img = &texts_.Insert(key, std::move(made), static_cast<size_t>(w) * h);
        split_.textMs += emscripten_get_now() - begin;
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
    float rx = cmd.rect.x * scaleX_ - ox_, ry = cmd.rect.y * scaleY_ - oy_;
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
                if (into_)
                    into_->Image(img->pixels.data(), img->w, img->h, img->w, x, ty, w, hh, {255, 255, 255, c.a},
                                 img->id);
            }
        }
        y += lineH;
    }
}

// An icon still loading asks for nothing: its arrival counts up the epoch and wakes a still
// page (ambrel_js_icon_size). Icons only the cards made ahead wanted leave the screen be.
bool WebRenderer::WantsRedraw() const { return screenMissesIcons_ && ambrel_js_icon_epoch() != iconEpoch_; }

void WebRenderer::DrawIcon(const eng::DrawCmd& cmd) {
    if (!plat::raster::ValidIconName(cmd.text)) {
        if (warned_.insert(cmd.text).second)
            ConsoleLine("ambrel: icon name '" + cmd.text + "' is not a plain file name", true);
        return;
    }
    int nw = 0, nh = 0;
    int state = ambrel_js_icon_size(cmd.text.c_str(), &nw, &nh);
    if (state < 0) {
        // Until a retry brings it (the epoch then asks for a frame).
        iconsMissing_ = true;
        if (warned_.insert(cmd.text).second)
            ConsoleLine("ambrel: icon '" + cmd.text + "' could not be loaded; trying again", true);
        return;
    }
    if (state == 0 || nw <= 0 || nh <= 0) {
        iconsMissing_ = true;  // still loading: drawn once it is here
        return;
    }
    float rw = cmd.rect.w * scaleX_, rh = cmd.rect.h * scaleY_;
    if (!(rw >= 1 && rh >= 1) || rw > 8192 || rh > 8192) return;
    float fit = std::min(rw / nw, rh / nh);
    float w = nw * fit, h = nh * fit;
    int qw = sdl::QuantisedSize(w);
    int qh = std::max(1, static_cast<int>(std::lround(static_cast<double>(qw) * nh / nw)));
    std::string key = cmd.text + '\x1f' + std::to_string(qw) + 'x' + std::to_string(qh);
    Image* img = icons_.Find(key);
    if (!img) {
        double begin = emscripten_get_now();
        Image made;
        TakePixels(ambrel_js_icon_pixels(cmd.text.c_str(), qw, qh), qw, qh, &made.pixels);
        made.w = qw;
        made.h = qh;
        made.id = nextImageId_++;
        img = &icons_.Insert(key, std::move(made), static_cast<size_t>(qw) * qh);
        split_.iconMs += emscripten_get_now() - begin;
    }
    float x = cmd.rect.x * scaleX_ - ox_ + (rw - w) * 0.5f;
    float y = cmd.rect.y * scaleY_ - oy_ + (rh - h) * 0.5f;
    if (into_) into_->Image(img->pixels.data(), img->w, img->h, img->w, x, y, w, h, ToRgba(cmd.color), img->id);
}

}  // namespace plat::web
