/*
 * Plays one cell's explosion: the bomb grows over its tile, removes the tile once it is covered,
 * then runs its animation and sound and destroys its own object.
 */
#include "resolution/bomb.h"

#include <algorithm>

#include "board/board_parts.h"
#include "board/hex.h"
#include "board/scene_names.h"
#include "engine/render.h"
#include "engine/world.h"

namespace ambrel {

void HexBomb::Awake() {
    if (auto* g = world().Find(names::kConnectionManager)) connectionManager = g->GetComponent<TileConnectors>();
    hexBombAnimator = gameObject().GetComponent<eng::Animator>();
}

void HexBomb::StartBoom(eng::GameObject* tile) {
    audioSource = gameObject().GetComponent<eng::AudioSource>();
    if (audioSource) audioSource->PlayOneShot(boomAppear);
    StartCoroutine(Boom(tile));
}

eng::Routine HexBomb::Boom(eng::ObjRef tile) {
    float t = 0;
    eng::Vec3 start = gameObject().localScale();
    if (auto* sr = gameObject().GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = 1;
    // t gains 10 per second, so the bomb takes about 0.1 s to reach Hex::hexScale; the clamp keeps
    // the last step from overshooting.
    while (t < 1) {
        t += world().time().deltaTime * 10;
        gameObject().SetLocalScale(start + (Hex::hexScale - start) * std::clamp(t, 0.0f, 1.0f));
        co_await eng::NextFrame();
    }
    // A null tile, or one destroyed during the growth, leaves nothing to remove.
    if (tile) {
        if (connectionManager) connectionManager->RemoveConnection(tile->GetInstanceID());
        world().Destroy(tile.get());
    }
    if (hexBombAnimator) hexBombAnimator->SetEnabled(true);
    co_await eng::Seconds(0.35);
    if (audioSource) audioSource->Play();
    co_await eng::Seconds(0.15);
    world().Destroy(&gameObject());
}

}  // namespace ambrel
