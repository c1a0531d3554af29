// SDL_ttf, SDL_image and fontconfig are opened at run time, not with the backend module:
// they and what they pull in are a third of the libraries a window's start would map.
// The thread that finds the fonts opens them while the display starts; fontconfig only
// when the usual font files are not where Debian puts them.
#pragma once

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace plat::sdl::libs {

struct Ttf {
    decltype(&::TTF_Init) Init;
    decltype(&::TTF_Quit) Quit;
    decltype(&::TTF_OpenFont) OpenFont;
    decltype(&::TTF_OpenFontRW) OpenFontRW;
    decltype(&::TTF_CloseFont) CloseFont;
    decltype(&::TTF_SetFontSize) SetFontSize;
    decltype(&::TTF_SetFontStyle) SetFontStyle;
    decltype(&::TTF_SetFontHinting) SetFontHinting;
    decltype(&::TTF_FontHeight) FontHeight;
    decltype(&::TTF_FontLineSkip) FontLineSkip;
    decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended;
};

// Screenshots only: icons are drawn by our own code (platform/raster/svg_raster.h).
struct Img {
    decltype(&::IMG_Init) Init;
    decltype(&::IMG_Quit) Quit;
    decltype(&::IMG_SavePNG_RW) SavePNG_RW;
};

struct Fc {
    decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts;
    decltype(&::FcConfigDestroy) ConfigDestroy;
    decltype(&::FcNameParse) NameParse;
    decltype(&::FcPatternCreate) PatternCreate;
    decltype(&::FcPatternDestroy) PatternDestroy;
    decltype(&::FcPatternAddBool) PatternAddBool;
    decltype(&::FcPatternGetString) PatternGetString;
    decltype(&::FcPatternGetInteger) PatternGetInteger;
    decltype(&::FcConfigSubstitute) ConfigSubstitute;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute;
    decltype(&::FcFontMatch) FontMatch;
    decltype(&::FcObjectSetCreate) ObjectSetCreate;
    decltype(&::FcObjectSetAdd) ObjectSetAdd;
    decltype(&::FcObjectSetDestroy) ObjectSetDestroy;
    decltype(&::FcFontList) FontList;
    decltype(&::FcFontSetDestroy) FontSetDestroy;
};

// Open SDL_ttf, and SDL_image, once each (any thread; later calls return the first
// answer). False with a one-line message naming what is missing. SDL_image is wanted for
// a screenshot alone, and opened then.
bool LoadText(std::string* error);
bool LoadImages(std::string* error);  // and starts it for PNG
// Stops SDL_image if it was opened.
void QuitImages();
// Opens fontconfig once; false with a message when it cannot.
bool LoadFontconfig(std::string* error);

// Valid once the matching Load returned true.
const Ttf& ttf();
const Img& img();
const Fc& fc();

}  // namespace plat::sdl::libs
