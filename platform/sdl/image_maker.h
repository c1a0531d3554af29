// Rasterises a frame's new text lines and icons on a few threads at once. A frame that
// shows many for the first time (the first frame, a popup opening, a new screen) then
// waits for the longest share instead of the sum of them all.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_fonts.h"

namespace plat::sdl {

struct ImageJob {
    enum class Kind { Text, Icon };
    Kind kind = Kind::Text;
    std::string key;  // the caller's name for the image, carried along
    // Text: one line, at px, from the face the renderer keeps for exact sizes (exactFont)
    // or the one for quantised sizes; the two rasterise alike but are kept apart as the
    // renderer keeps them, so a helper draws exactly what the renderer would.
    std::string line;
    int px = 0;
    int face = 0;  // FontFace
    bool exactFont = false;
    // A size only passed through (a line growing or shrinking): dropped first from the cache.
    bool passing = false;
    // Icon: the SVG's bytes (owned by the caller, alive until Make returns) at w x h.
    const std::string* svg = nullptr;
    int w = 0, h = 0;

    // Out: an ARGB8888 surface (owned by the caller), or nullptr when it could not be
    // made: text white in straight alpha (its colour comes when drawn), an icon
    // premultiplied when asked.
    SDL_Surface* made = nullptr;
    double ms = 0;  // time spent making it
};

// An SVG picture fitted into w x h, as a straight-alpha ARGB8888 surface (owned by the
// caller); nullptr with why when it cannot be read or made.
SDL_Surface* RasteriseSvg(std::string_view svg, int w, int h, std::string* error);

class ImageMaker {
public:
    // helpers < 0: one fewer than the cores; at most kMaxHelpers. The calling thread
    // works too, with the caller's own fonts. A helper takes its fonts from opening when
    // there is one for it there, else opens its own. With Start::Later the helpers start
    // at StartHelpers, and until then the calling thread makes everything alone.
    enum class Start { Now, Later };
    explicit ImageMaker(FontFiles files, int helpers = -1,
                        std::vector<std::future<std::unique_ptr<FontSet>>> opening = {}, Start start = Start::Now);
    ImageMaker(const ImageMaker&) = delete;
    ImageMaker& operator=(const ImageMaker&) = delete;
    ~ImageMaker();

    static constexpr int kMaxHelpers = 3;
    // The number helpers < 0 stands for on this machine.
    static int DefaultHelpers();
    // The helpers it has or will have once started.
    int Helpers() const { return helpers_; }
    // Starts the helpers if they are not yet running; they open their fonts on their own
    // threads, and a batch given meanwhile is made by those ready for it.
    void StartHelpers();

    // Makes every job, returning once all are done; callerFonts serve the calling
    // thread's share.
    void Make(std::vector<ImageJob>& jobs, FontSet& callerFonts, bool premultiply);

    // One job, on the calling thread (also what every thread runs).
    static void MakeOne(ImageJob& job, FontSet& fonts, bool premultiply);

private:
    struct Task {
        size_t job = 0;
        size_t cost = 0;  // a guess at its time, to take the longest first
    };
    void Helper(std::future<std::unique_ptr<FontSet>> opening);
    // Takes and runs tasks of the current batch until none is left.
    void RunTasks(FontSet& fonts);

    FontFiles files_;
    int helpers_ = 0;
    std::vector<std::future<std::unique_ptr<FontSet>>> opening_;  // until the helpers start
    std::vector<std::jthread> threads_;
    // The current batch, under mutex_: a task is taken and its end counted under the lock,
    // the job itself is made outside it.
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stopping_ = false;
    std::vector<ImageJob>* jobs_ = nullptr;  // nullptr between batches
    std::vector<Task> tasks_;
    size_t next_ = 0, finished_ = 0;
    bool premultiply_ = false;
};

}  // namespace plat::sdl
