// The first frame's memory for a window on a local X server, made while SDL is still
// loading. Fresh shared memory costs the server a page fault on every page the first time
// it reads one, ~5 µs a page here: some 2 ms for a 540x960 frame, paid by the frame thread
// when the window's frame is made after the window (the server takes the work on the
// writing thread's core). Made here instead, on a connection and a thread of its own,
// while the server has nothing else to do, the server has read every page before SDL has
// started; the window's connection then attaches the same segment, which the server
// already holds, and its first present costs what a later one does.
//
// Talks XCB, opened at run time: the executable keeps no X dependency, and X errors come
// back as answers on this connection instead of through Xlib's one handler for the whole
// process, which SDL sets and may not share.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <thread>

namespace plat::x11 {

// A segment this process and the X server have both mapped, every page of it read by the
// server once.
struct SharedPixels {
    int shmid = -1;
    uint32_t* pixels = nullptr;  // this process's mapping: its taker detaches it
    int width = 0, height = 0;
    int stride = 0;  // in pixels
};

// Whether a display name is a server on this machine, the only kind memory is shared with:
// a remote one would look up a segment of the same number on its own.
bool LocalDisplay(const char* name);

// The size of a window opened without one: 540x960, or 9:16 within nine tenths of the
// usable height on a smaller screen, leaving room for the title bar.
void DefaultWindowSize(int usableHeight, int* width, int* height);

class EarlyFrame {
public:
    // Starts making a frame of width x height (0 x 0: the default window size) when SDL
    // would open its window on a local X server; nullptr when it would not, or when XCB or
    // its MIT-SHM part is not installed. Call before other threads load libraries: the
    // thread it starts is made while nothing else holds the loader's lock.
    static std::unique_ptr<EarlyFrame> Start(int width, int height);
    ~EarlyFrame();
    EarlyFrame(const EarlyFrame&) = delete;
    EarlyFrame& operator=(const EarlyFrame&) = delete;

    // Returns once the thread has connected (or failed to): from then on it reads no
    // environment variable, so others may be set. True when the display answered and the
    // frame is being made, with its size: the size the window will most likely get.
    bool Connected(int* width, int* height);
    // Waits for the frame; true with it when it is for width x height, and the caller now
    // owns the mapping. Asked once: a later call, a failed start or another size gives
    // false and drops the memory. The segment is already marked for removal, so it goes
    // with the last process holding it, however this one ends; the server holds it until
    // this object is gone, so attach it elsewhere first.
    bool Take(int width, int height, SharedPixels* out);

private:
    struct Link;
    explicit EarlyFrame(std::unique_ptr<Link> link, int width, int height);
    void Make();

    std::unique_ptr<Link> link_;
    int width_, height_;
    SharedPixels made_;
    bool asked_ = false;
    int plannedW_ = 0, plannedH_ = 0;  // told through connecting_
    std::promise<void> connecting_;
    std::future<void> connected_ = connecting_.get_future();
    std::thread thread_;
};

}  // namespace plat::x11
