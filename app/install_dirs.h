// Where the game's own files are: beside the build that made it, or, once installed, under
// its prefix (the executable in <prefix>/games, the module in <prefix>/lib/ambrel, the
// icons in <prefix>/share/ambrel; the relative paths come from the build's install dirs).
#pragma once

#include <string>
#include <vector>

namespace ambrel::app {

// The folder of the running executable; empty when the system will not say.
std::string ExecutableDir();
// The folder holding icons/: the source tree's assets for the executable the build left in
// its own tree, else the installed data folder relative to exeDir.
std::string AssetsDir(const std::string& exeDir);
// Where the SDL module may be, in the order to try: beside the executable, then where an
// install puts it (where the build put it when exeDir is unknown).
std::vector<std::string> ModuleCandidates(const std::string& exeDir);

}  // namespace ambrel::app
