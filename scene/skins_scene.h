// The two skins as the game's components use them, built from their tables and the art.
#pragma once

#include "screens/skins.h"

namespace eng {
class World;
class GameObject;
}  // namespace eng

namespace ambrel {

// Built once per process; the sprites are shared by every copy that shows them.
const SkinData& SkinDataOf(int index);

// The object that carries the skin manager ("Main Camera"), made first so that every
// skin-aware object of the scene finds the selected skin as it is created.
SkinManager* BuildSkinManager(eng::World& world);

}  // namespace ambrel
