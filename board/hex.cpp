/*
 * Gives a board tile its number and shows it through child face objects, the newest face being the
 * last child. A number change adds a new face, which grows over the old ones by coroutine and then
 * clears them away. Number draws and face templates both come from the grid manager, which must be
 * found before a tile starts. Movement is one shared slide coroutine, which can destroy the tile
 * on arrival.
 */
#include "board/hex.h"

#include <algorithm>

#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/render.h"
#include "engine/world.h"

namespace ambrel {

void Hex::Awake() {
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
}

void Hex::Start() {
    // -1 means no number was set; a restored tile already has its own, and needs only a face.
    if (hexNumber == -1)
        SetHexNumber();
    else
        RefreshHex();
}

int Hex::GetRandomAvailableHexNumber() {
    auto& list = hexGridManager->availableHexNumbers;
    auto& rnd = world().random();
    if (std::find(list.begin(), list.end(), 9) != list.end()) {
        // This edits the manager's own list, so a 9 removed here stays out of later draws until it
        // is added again.
        if (rnd.Range(0, 3) == 0) list.erase(std::remove(list.begin(), list.end(), 9), list.end());
    }
    return list[static_cast<size_t>(rnd.Range(0, static_cast<int>(list.size())))];
}

void Hex::SetHexNumber() {
    eng::GameObject* parent = gameObject().parent();
    for (;;) {
        hexNumber = GetRandomAvailableHexNumber();
        int same = 0;
        if (parent)
            for (auto* sib : parent->children()) {
                if (sib == &gameObject()) continue;
                if (auto* h = sib->GetComponent<Hex>(); h && h->hexNumber == hexNumber) ++same;
            }
        // With siblings 4, 4 and 2, a drawn 4 counts two and is redrawn, while a 2 counts one and
        // stays.
        if (same < 2) break;
    }
    RefreshHex();
}

void Hex::RefreshHex() {
    const eng::Template* t = nullptr;
    if (hexNumber >= 1 && hexNumber <= 9)
        t = hexGridManager->hexPrefabs[static_cast<size_t>(hexNumber - 1)];
    else if (hexNumber > 9)
        t = hexGridManager->hex9Bomb;
    if (!t) return;
    eng::GameObject* face = world().Instantiate(*t, &gameObject());
    face->SetLocalScale({0, 0, 0});
    face->SetLocalPosition({0, 0, 0});
    StartCoroutine(Apppear(face));
}

void Hex::RemoveAllFacesButLast() {
    // A copy of the list, so detaching children does not disturb the loop.
    auto kids = gameObject().children();
    if (kids.empty()) return;
    for (size_t i = 0; i + 1 < kids.size(); ++i) {
        // Detached at once so that "the face" is always the first child from now on.
        kids[i]->SetParent(nullptr, true);
        world().Destroy(kids[i]);
    }
}

eng::Routine Hex::Apppear(eng::ObjRef face) {
    float t = 0;
    eng::Vec3 start = face->localScale();
    auto* sr = face->GetComponent<eng::SpriteRenderer>();
    if (sr) sr->sortingOrder = 1;
    for (;;) {
        if (t >= 1) {
            // If a newer face was added meanwhile, this removes the coroutine's own face too,
            // hence the check before its renderer is touched.
            RemoveAllFacesButLast();
            if (face && sr) sr->sortingOrder = 0;
            co_return;
        }
        t += 6 * world().time().deltaTime;
        if (face) face->SetLocalScale(eng::Vec3::Lerp(start, hexScale, std::min(t, 1.0f)));
        co_await eng::NextFrame();
    }
}

void Hex::RefreshHexColor() {
    if (hexNumber < 1) return;
    // The clamp gives numbers beyond the list its last colour: with nine prefabs, a 10 uses index
    // 8.
    size_t i = static_cast<size_t>(std::min(hexNumber, static_cast<int>(hexGridManager->hexColorPrefabs.size())) - 1);
    eng::GameObject* face = world().Instantiate(*hexGridManager->hexColorPrefabs[i], &gameObject());
    face->SetLocalPosition({0, 0, 0});
    face->SetLocalScale(hexScale);
}

void Hex::EnableHexColor() {
    RefreshHexColor();
    RemoveAllFacesButLast();
}

void Hex::IncreaseHexNumber() {
    int old = hexNumber;
    hexNumber = old + 1;
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) {
        // An old number of 8 means the tile has just become a 9, which has its own sound.
        if (old == 8)
            src->PlayOneShot(maxHexSound);
        else
            src->Play();
    }
    RefreshHex();
}

eng::Routine Hex::Slide(eng::Vec3 dest, float rate, bool destroyAtEnd) {
    float t = 0;
    eng::Vec3 start = gameObject().position();
    for (;;) {
        if (t >= 1) {
            if (destroyAtEnd) world().Destroy(&gameObject());
            co_return;
        }
        // The rate is slides per second: 20 takes about 0.05 s, 4 about 0.25 s.
        t += rate * world().time().deltaTime;
        gameObject().SetPosition(eng::Vec3::Lerp(start, dest, std::min(t, 1.0f)));
        co_await eng::NextFrame();
    }
}

void Hex::StartToTargetPos(eng::Vec3 target) { StartCoroutine(Slide(target, 20, false)); }

void Hex::StartDisappear2(eng::Vec3 finalPos) { StartCoroutine(Slide(finalPos, 7, true)); }

void Hex::StartDisappear(eng::Vec3 finalPos) {
    RemoveAllFacesButLast();
    RefreshHexColor();
    // The second call drops the numbered face, so the tile slides away showing just its colour.
    RemoveAllFacesButLast();
    StartCoroutine(Slide(finalPos, 4, true));
}

}  // namespace ambrel
