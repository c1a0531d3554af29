// Opens the SDL window with a board-like picture; the pointer drags a marker tile, F11
// toggles full screen, Escape or closing the window quits.
//   ambrel_sdl_demo [--headless] [--frames N] [--window WxH] [--screenshot FILE.png]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/sdl/board_list.h"
#include "platform/sdl/sdl_platform.h"

// Exit codes are 2 for a bad command line, 1 when the platform can't be created or the screenshot
// can't be saved, and 0 otherwise.
int main(int argc, char** argv) {
    auto t0 = std::chrono::steady_clock::now();
    plat::sdl::Options o;
    // Negative means no limit: the loop then runs until a quit event or the back key.
    long frames = -1;
    std::string shot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--silent") {
            o.audio = false;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--frames" && i + 1 < argc) {
            // The value is taken only when another argument follows, so a trailing --frames falls
            // through to the usage text. Text that isn't a number parses as 0, which ends the loop
            // before its first frame.
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--window" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
                std::fprintf(stderr, "ambrel_sdl_demo: --window wants WxH, e.g. 540x960\n");
                return 2;
            }
        } else if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: ambrel_sdl_demo [--headless] [--silent] [--fullscreen] [--frames N] "
                         "[--window WxH] [--screenshot FILE.png]\n");
            return 2;
        }
    }
    // The process id keeps two demos running at once from sharing a folder, which the first to
    // quit would delete under the other.
    std::filesystem::path assets =
        std::filesystem::temp_directory_path() / ("ambrel_sdl_demo_" + std::to_string(::getpid()));
    plat::sdl::bench::WriteIcons(assets);
    o.assetsDir = assets.string();

    std::string error;
    auto p = plat::sdl::Platform::Create(o, &error);
    if (!p) {
        std::fprintf(stderr, "ambrel_sdl_demo: %s\n", error.c_str());
        return 1;
    }
    auto tCreated = std::chrono::steady_clock::now();

    // A short beep so the audio path runs too.
    std::vector<int16_t> beep(4410);
    // A square wave that flips sign every 50 samples, so 441 Hz at 44100 samples a second, lasting
    // 0.1 s. The last factor fades it out evenly: sample 0 is -3000 and sample 2205, halfway, is
    // -1500.
    for (size_t i = 0; i < beep.size(); ++i)
        beep[i] = static_cast<int16_t>((i / 50 % 2 ? 1 : -1) * 3000 * (1.0 - double(i) / beep.size()));
    p->Sound().LoadClip("beep", beep, 44100);

    eng::InputState input;
    eng::DrawList list;
    long frame = 0;
    bool running = true;
    while (running && (frames < 0 || frame < frames)) {
        plat::sdl::AppEvents ev;
        p->PollEvents(input, ev);
        // The loop condition is tested only at the top, so the frame that sees the quit is still
        // drawn and counted.
        if (ev.quit || input.backDown) running = false;
        if (ev.pause) std::printf("pause\n");
        if (ev.resume) std::printf("resume\n");
        if (input.pointerDown) {
            p->Sound().Play("beep", 0.5f, false);
            std::printf("down at %.0f,%.0f\n", input.pointer.x, input.pointer.y);
        }
        if (input.pointerUp) std::printf("up at %.0f,%.0f\n", input.pointer.x, input.pointer.y);
        int w = p->Renderer().Width(), h = p->Renderer().Height();
        // The last argument climbs from 0 at frame 0 to 1 at frame 39, then starts again at frame
        // 40.
        plat::sdl::bench::BuildBoard(list, w, h, (frame % 40) / 39.0f);
        plat::sdl::bench::BoardBuilder b(list);
        // The marker follows the pointer (engine space is y up, the list is y down).
        b.Hexagon(input.pointer.x, h - input.pointer.y, w * 0.05f,
                  input.pointerHeld ? eng::Color(1, 1, 1) : eng::Color(1, 1, 1, 0.4f), 1.5f);
        p->Renderer().Render(list);
        // Measured after Render but before WaitForNextFrame, so frame pacing doesn't inflate the
        // figure.
        if (frame == 0) {
            auto tFirst = std::chrono::steady_clock::now();
            auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
            std::printf("create %.1f ms, first frame done %.1f ms after start (viewport %dx%d)\n", ms(tCreated - t0),
                        ms(tFirst - t0), w, h);
            std::fflush(stdout);
        }
        p->WaitForNextFrame();
        ++frame;
    }
    int rc = 0;
    // Saved after the loop and while the platform still exists, since its renderer writes the
    // picture.
    if (!shot.empty()) {
        if (p->Renderer().SaveScreenshot(shot, &error))
            std::printf("screenshot %s\n", shot.c_str());
        else {
            std::fprintf(stderr, "ambrel_sdl_demo: %s\n", error.c_str());
            rc = 1;
        }
    }
    std::printf("quit after %ld frames, %.2f s\n", frame, p->Seconds());
    // The platform goes before the icon folder it was pointed at. The error code keeps a failed
    // removal from throwing, and the exit code stays as it was.
    p.reset();
    std::error_code ec;
    std::filesystem::remove_all(assets, ec);
    return rc;
}
