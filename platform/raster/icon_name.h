// The names a draw list may give an icon: a file under assets/icons, never a path out of it.
#pragma once

#include <string>

namespace plat::raster {

// False for an empty or overlong name, one starting with a dot, or one holding a path
// separator or a control character.
bool ValidIconName(const std::string& name);

}  // namespace plat::raster
