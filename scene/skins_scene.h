// The two skins as the game's components use them, built from their tables and the art.
#pragma once

#include "scene/art.h"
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

// Makes every image, text and sprite of the built scene whose colour is one of the
// palette's follow the skin from now on, unless a role already says what it takes.
// Screens are built in the colours of the skin selected at load; this keeps them in step
// with every later change.
void FollowSkin(eng::World& world, const Palette& built);

}  // namespace ambrel
