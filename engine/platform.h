// What the engine needs from the outside world. platform/ implements these; app/ wires
// one set together. Nothing here may include a library header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

// ---------------------------------------------------------------- drawing

// Screen pixels of the game viewport, origin at the TOP left (the renderer's convention);
// the engine converts from its bottom-left screen space when it fills the list.
struct Vertex {
    float x = 0, y = 0;
    Color color;
};

struct RectPx {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size, pixels
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct DrawCmd {
    enum class Kind { Triangles, Text, Icon };
    Kind kind = Kind::Triangles;
    // Triangles: indices [first, first + count) of DrawList::indices, into DrawList::vertices.
    uint32_t first = 0, count = 0;
    // Text: lines separated by '\n', drawn inside rect with the alignment.
    // Icon: the SVG file's name under assets/icons without extension ("coin"), fitted into
    // rect keeping its aspect, multiplied by color.
    std::string text;
    float fontPx = 0;
    bool bold = true;
    // The rounded display face (the wordmark, scores, titles) instead of the text face;
    // a backend without one draws it bold.
    bool display = false;
    Color color;
    RectPx rect;
    HAlign halign = HAlign::Center;
    VAlign valign = VAlign::Middle;
};

// Commands [firstCmd, endCmd) that move and fade as one (a popup's card growing in), drawn
// where they rest: they are shown at scale * p + (dx, dy) for a point p of theirs (the
// list's pixels), with every alpha times `alpha`. A renderer that composes layers draws
// them at rest once and lets the screen scale and fade them (Renderer::ComposesLayers);
// for any other they are flattened into the list first.
struct DrawLayer {
    uint32_t firstCmd = 0, endCmd = 0;
    float scale = 1, dx = 0, dy = 0;
    float alpha = 1;
};

struct DrawList {
    int width = 0, height = 0;  // viewport size the list was built for
    Color clear{0, 0, 0, 1};
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCmd> cmds;
    std::vector<DrawLayer> layers;
    // Triangles appended join the last command only past this one (a layer's edge).
    size_t joinFrom = 0;

    void Clear() {
        vertices.clear();
        indices.clear();
        cmds.clear();
        layers.clear();
        joinFrom = 0;
    }
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Size of the game viewport in pixels (the letterboxed 9:16 area of the window).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the list and presents it.
    virtual void Render(const DrawList& list) = 0;
    // True when Render takes lists whose layers are drawn at rest (DrawLayer) and shows
    // them scaled and faded itself.
    virtual bool ComposesLayers() const { return false; }
    // Starts making what drawing the list will need (text, icons), off the calling thread,
    // so that a Render soon after waits for less: the first frame's list, while the window
    // is still opening.
    virtual void Prepare(const DrawList&) {}
    // Makes, behind the frames and without delaying any, the text and icons a list soon to
    // be drawn will need at rest (a popup before it opens), keeping them with the rest.
    // True when some were not made yet.
    virtual bool Foresee(const DrawList&) { return false; }
    // Whether Foresee does anything: building such lists is then worth it.
    virtual bool ForeseesImages() const { return false; }
    // True when drawing the last list again would give a better picture (text settling
    // on its exact size), so a still frame is presented once more.
    virtual bool WantsRedraw() const { return false; }
    // Where the last Render's time went beyond drawing pixels, in milliseconds (0 when not
    // known), so a frame trace can tell the kinds of work apart.
    struct RenderSplit {
        double presentMs = 0;  // handing the frame to the screen
        double textMs = 0;     // rasterising text not drawn before
        double iconMs = 0;     // reading and rasterising icons not drawn before at that size
    };
    virtual RenderSplit LastRenderSplit() const { return {}; }
    // Writes the last presented frame (viewport only) as PNG. False with a message on failure.
    virtual bool SaveScreenshot(const std::string& path, std::string* error) = 0;
};

// ---------------------------------------------------------------- sound

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual bool Available() const = 0;
    // Mono 16-bit PCM. Clips are registered once at start-up, by name.
    virtual void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) = 0;
    // Starts a voice; returns its handle (> 0), or 0 when nothing plays.
    virtual int Play(const std::string& clip, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
};

// ---------------------------------------------------------------- settings

// One value of a batch: an int, or a text when `text` is set; `erase` removes the key.
struct SettingsWrite {
    std::string key;
    bool text = false;
    int intValue = 0;
    std::string textValue;
    bool erase = false;
};

// Typed values under string keys. Every write is durable when it returns.
// A value read as the other type is reported as missing (the caller's default applies).
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    virtual bool GetInt(const std::string& key, int* out) = 0;
    virtual bool GetString(const std::string& key, std::string* out) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    // Applies the writes in order as one transaction: after a kill or a failure either all
    // of them are stored or none.
    virtual void WriteBatch(const std::vector<SettingsWrite>& writes) = 0;
};

// ---------------------------------------------------------------- dates

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch, UTC.
    virtual int64_t UnixNow() const = 0;
    // The same with the second's fraction (UnixNow is its floor), so that what changes as
    // a second turns over knows when that is. A clock without fractions gives whole ones.
    virtual double UnixNowExact() const { return static_cast<double>(UnixNow()); }
    // Offset of local time from UTC at that instant, seconds.
    virtual int64_t LocalOffset(int64_t unixSeconds) const = 0;
};

}  // namespace eng
