// The screenshot is written at the end of a run; its path is checked before the first frame,
// so a mistyped one fails at once rather than after a long game.
#pragma once

#include <string>

namespace ambrel::app {

// True when a file can be written at path, replacing what is there: its folder exists and
// takes files, and the path is not a folder or a file we may not write. Otherwise false with one line in *error,
// starting with what (e.g. "screenshot").
bool CheckOutputFile(const std::string& path, const std::string& what, std::string* error);

}  // namespace ambrel::app
