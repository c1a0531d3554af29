// Text and icons made on several threads at once are the images one thread makes alone.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/image_maker.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_libs.h"

namespace plat::sdl {
namespace {

// These tests compare pictures from `ImageMaker` and `FontSet`, byte for byte, with references
// made on the test's own thread. The fixture loads the text library, starts SDL_ttf and finds the
// font files; the tests then build jobs, hand them to `Make` as a batch and read the surface left
// in each job's `made`. References come from `MakeOne` with a separate `FontSet`, or from a face
// opened directly at the wanted size. Surfaces belong to the test once a batch returns, so it
// frees them itself.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    // A missing surface never counts as equal, not even to another missing one, so two failed
    // renders cannot pass as a match. Equal formats also mean the byte count per pixel taken from
    // `a` below holds for `b`.
    if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    // Rows are compared one at a time because the pitch may include padding with arbitrary
    // content: a row of 3 pixels at 4 bytes compares 12 bytes, even where the pitch is 16.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<char*>(a->pixels) + y * a->pitch, static_cast<char*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * a->format->BytesPerPixel) != 0)
            return false;
    return true;
}

class Maker : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The library has to be loaded before the first TTF call, and `FindFonts` fills the paths
        // that the tests build their font sets from.
        ASSERT_TRUE(libs::LoadText(&error)) << error;
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        ASSERT_TRUE(FindFonts(&files_, &error)) << error;
    }
    // The locals of a test body, font sets and makers included, are destroyed before this runs, so
    // none of them outlives SDL_ttf.
    void TearDown() override { TTF_Quit(); }

    static ImageJob TextJob(std::string line, int px, int face, bool exactFont) {
        ImageJob j;
        // The key is built before `line` is moved from on the next statement; "12" at 40 px gives
        // "1240".
        j.key = line + std::to_string(px);
        j.line = std::move(line);
        j.px = px;
        j.face = face;
        j.exactFont = exactFont;
        return j;
    }

    FontFiles files_;
};

const std::string kBadge = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
                           R"(<circle cx="16" cy="16" r="14" fill="#e08030" stroke="#ffffff" stroke-width="3"/></svg>)";
// It holds no svg element, so a job pointing at it must end without an image.
const std::string kNotSvg = "no picture here";

TEST_F(Maker, ManyThreadsMakeWhatOneFreshFaceDraws) {
    // Sizes out of order and back again, every face and both uses of a face, so that
    // every face is resized between jobs; a face opened at the size is the reference.
    struct Case {
        const char* line;
        int px, face;
        bool exactFont;
    };
    const Case cases[] = {
        {"AMBREL", 170, kDisplayFace, false},
        {"Best score: 0", 64, kBoldFace, false},
        {"+25", 47, kBoldFace, true},
        {"2", 88, kBoldFace, false},
        {"merge the numbers", 13, kRegularFace, false},
        {"Ünïcödé €", 30, kRegularFace, true},
        {"PLAY", 79, kBoldFace, true},
        {"9", 7, kRegularFace, false},
        {"AMBREL", 170, kDisplayFace, true},
        {"4321", 96, kDisplayFace, false},
        {"Best score: 0", 63, kRegularFace, false},
    };
    std::vector<ImageJob> jobs;
    for (const Case& c : cases) jobs.push_back(TextJob(c.line, c.px, c.face, c.exactFont));
    ImageJob icon;
    icon.kind = ImageJob::Kind::Icon;
    icon.key = "badge";
    // The job holds only a pointer, which its copies share, so the string must outlive the batch;
    // these constants live for the whole program.
    icon.svg = &kBadge;
    // 57 is no multiple of the badge's 32 units, so the drawing is scaled by a fraction.
    icon.w = icon.h = 57;
    jobs.push_back(icon);
    ImageJob broken = icon;
    broken.key = "broken";
    broken.svg = &kNotSvg;
    jobs.push_back(broken);

    for (bool premultiply : {false, true}) {
        SCOPED_TRACE(premultiply ? "premultiplied" : "as made");
        // Working on a copy leaves `jobs` without results, so the second pass starts from the same
        // input as the first.
        std::vector<ImageJob> batch = jobs;
        ImageMaker maker(files_, 3);
        FontSet callerFonts(files_);
        maker.Make(batch, callerFonts, premultiply);
        ASSERT_EQ(batch.size(), jobs.size());
        for (ImageJob& made : batch) {
            SCOPED_TRACE(made.key);
            // One thread alone, fonts opened for this job only.
            ImageJob alone = made;
            // The copy still points at the batch's surface. Cleared, it can neither be compared
            // with itself nor freed twice.
            alone.made = nullptr;
            FontSet fresh(files_);
            ImageMaker::MakeOne(alone, fresh, premultiply);
            // The broken icon needs its own branch, since `SamePixels` is false for two null
            // surfaces.
            if (made.key == "broken") {
                EXPECT_EQ(made.made, nullptr);
            } else {
                EXPECT_TRUE(SamePixels(made.made, alone.made));
                // A failed EXPECT does not end the test, so the pointer is checked again before
                // its format is read.
                if (premultiply && made.made) {
                    EXPECT_EQ(made.made->format->format, SDL_PIXELFORMAT_ARGB8888);
                }
            }
            if (made.made) SDL_FreeSurface(made.made);
            if (alone.made) SDL_FreeSurface(alone.made);
        }
    }
}

TEST_F(Maker, AResizedFaceDrawsAsAFaceOpenedAtItsSize) {
    FontSet fonts(files_);
    // The sizes go up and down, and 31 is reached twice, once from 170 and once from 88, so
    // anything kept from the previous size would show up as a difference.
    for (int px : {12, 170, 31, 88, 31, 400, 8}) {
        TTF_Font* resized = fonts.Get(px, kBoldFace);
        ASSERT_TRUE(resized);
        TTF_Font* opened = TTF_OpenFont(files_.bold.c_str(), px);
        ASSERT_TRUE(opened) << TTF_GetError();
        // The reference needs the same style and hinting as the set's face, or the pixels would
        // differ for reasons unrelated to resizing.
        if (files_.boldIsSynthetic) TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
        TTF_SetFontHinting(opened, TTF_HINTING_LIGHT);
        EXPECT_EQ(TTF_FontHeight(resized), TTF_FontHeight(opened)) << px;
        EXPECT_EQ(TTF_FontLineSkip(resized), TTF_FontLineSkip(opened)) << px;
        SDL_Surface* a = TTF_RenderUTF8_Blended(resized, "Score 12840", {255, 255, 255, 255});
        SDL_Surface* b = TTF_RenderUTF8_Blended(opened, "Score 12840", {255, 255, 255, 255});
        EXPECT_TRUE(SamePixels(a, b)) << px;
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        // Only the face opened here is closed; `resized` came from `fonts` and is asked for again
        // at the next size.
        TTF_CloseFont(opened);
    }
}

TEST_F(Maker, EmptyBatchesAndNoHelpersAreFine) {
    FontSet fonts(files_);
    std::vector<ImageJob> none;
    ImageMaker noHelpers(files_, 0);
    EXPECT_EQ(noHelpers.Helpers(), 0);
    // With no jobs and no helpers there is nothing to wait for, so the call must simply return.
    noHelpers.Make(none, fonts, true);
    std::vector<ImageJob> one{TextJob("12", 40, false, false)};
    noHelpers.Make(one, fonts, true);
    ASSERT_TRUE(one[0].made);
    SDL_FreeSurface(one[0].made);
    // Batch after batch on the same helpers.
    ImageMaker maker(files_, 2);
    for (int round = 0; round < 20; ++round) {
        std::vector<ImageJob> batch;
        // Round 3 with i = 2 gives the text "32" at 22 px with face 0. The sizes 20 to 24 come
        // back each round while the text changes.
        for (int i = 0; i < 5; ++i) batch.push_back(TextJob(std::to_string(round * 10 + i), 20 + i, i % 2, false));
        // Odd rounds premultiply and even ones do not, so the same helpers switch between the two
        // from batch to batch.
        maker.Make(batch, fonts, round % 2);
        for (ImageJob& j : batch) {
            ASSERT_TRUE(j.made) << round;
            SDL_FreeSurface(j.made);
        }
    }
}

TEST_F(Maker, HelpersStartedLaterJoinBatchesWithoutChangingThem) {
    // A window's maker makes its first batch alone, then starts its helpers, whose fonts
    // are still opening while the next batches come.
    FontSet fonts(files_);
    // The references use their own set, so they share no face with the one passed to `Make`.
    FontSet reference(files_);
    ImageMaker maker(files_, 3, {}, ImageMaker::Start::Later);
    // The count is the number asked for, even before any helper has been started.
    EXPECT_EQ(maker.Helpers(), 3);
    for (int round = 0; round < 12; ++round) {
        // Round 0 runs before the start, and round 1 follows it at once.
        if (round == 1 || round == 2) maker.StartHelpers();  // a second call changes nothing
        std::vector<ImageJob> batch;
        // Sizes run from 14 to 59 px, and only i = 0 and i = 3 ask for the exact font. Round 2
        // with i = 4 gives "Score 204" at 50 px with face 0.
        for (int i = 0; i < 6; ++i)
            batch.push_back(TextJob("Score " + std::to_string(round * 100 + i), 14 + 9 * i, i % 2, i % 3 == 0));
        maker.Make(batch, fonts, true);
        for (ImageJob& j : batch) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << j.key);
            ImageJob alone = j;
            alone.made = nullptr;
            ImageMaker::MakeOne(alone, reference, true);
            EXPECT_TRUE(SamePixels(j.made, alone.made));
            if (j.made) SDL_FreeSurface(j.made);
            if (alone.made) SDL_FreeSurface(alone.made);
        }
    }
}

// The display face is the rounded one where it is installed, found straight or through
// fontconfig; where it is not, the bold text face stands in, so titles still draw.
TEST_F(Maker, TheDisplayFaceIsFoundOrTheBoldFaceStandsIn) {
    namespace fs = std::filesystem;
    const std::string comfortaa = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    ASSERT_TRUE(fs::exists(comfortaa)) << "tools/deps.sh installs fonts-comfortaa";
    struct Case {
        const char* what;
        std::vector<std::string> dirs;  // fontconfig's font folders; none: the system's as it is
        bool display;
    } cases[] = {
        {"the system", {}, true},
        {"through fontconfig", {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/comfortaa"}, true},
        {"not installed", {"/usr/share/fonts/truetype/dejavu"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id keeps test runs going on at the same time from overwriting each other's
        // configuration.
        fs::path conf = fs::temp_directory_path() / ("ambrel_display_" + std::to_string(::getpid()) + ".conf");
        // With no folders listed the variable stays unset, and fontconfig reads the system's own
        // configuration.
        if (!c.dirs.empty()) {
            std::ofstream out(conf);
            out << "<?xml version=\"1.0\"?>\n<fontconfig>";
            for (const std::string& d : c.dirs) out << "<dir>" << d << "</dir>";
            // The cache goes to a temporary folder, so these cut-down configurations do not write
            // to the usual one.
            out << "<cachedir>" << fs::temp_directory_path().string() << "/ambrel_fc_cache</cachedir></fontconfig>\n";
            ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        }
        FontFiles files;
        std::string error;
        // The search has to run while the variable is set and the file exists. Both are removed
        // before the result is asserted, so a failed search does not leave them behind.
        bool found = FindFonts(&files, &error);
        ::unsetenv("FONTCONFIG_FILE");
        fs::remove(conf);
        ASSERT_TRUE(found) << error;
        // When the face is not installed the path stays empty, yet `Get` below must still return a
        // font for `kDisplayFace`.
        EXPECT_EQ(files.display, c.display ? comfortaa : "");
        FontSet fonts(files);
        TTF_Font* display = fonts.Get(60, kDisplayFace);
        ASSERT_TRUE(display);
        SDL_Surface* a = TTF_RenderUTF8_Blended(display, "AMBREL 4321", {255, 255, 255, 255});
        SDL_Surface* b = TTF_RenderUTF8_Blended(fonts.Get(60, kBoldFace), "AMBREL 4321", {255, 255, 255, 255});
        EXPECT_EQ(SamePixels(a, b), !c.display);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
    // The cases that write a configuration share this folder, so it is removed once, after the
    // loop.
    fs::remove_all(fs::temp_directory_path() / "ambrel_fc_cache");
}

}  // namespace
}  // namespace plat::sdl
