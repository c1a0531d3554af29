/*
 * Swaps the group on offer for a new one, paid for by coins or by a video. A press picks the
 * payment, then a coroutine pulls the group into the can, and on arrival the coins are taken and
 * the old group destroyed. The new group comes 0.2 s later, with tile numbers chosen to match
 * those around a likely landing cell. From the press to that moment the discarding flag is set and
 * the other power-ups are blocked; Spawn is what releases both, so the chain must reach it.
 */
#include "powerups/trash_controller.h"

#include <algorithm>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"

namespace ambrel {

void TrashController::Awake() {
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
    trashButton = gameObject().GetComponent<eng::Button>();
    price.BindVideo(Launch(world()).TrashForRV);
    price.Restore(world().settings());
}

void TrashController::Start() { RefreshTrashPosition(); }

void TrashController::OnEnable() { Refresh(); }

// Until the new group is offered the replace is not in the stored game, which resumes from
// before it: so is its price.
void TrashController::OnApplicationQuit() {
    // The flag tells the price whether a replace is still under way, in which case the price
    // marked in StartDiscard is the one that belongs to the stored game.
    if (powerups::IsPlayOrPause(world())) price.Store(world().settings(), discarding);
}

void TrashController::Refresh() {
    // The price is brought up to date even on an inactive button; the usable state needs an active
    // one.
    price.ShowOn(priceText, coinPrice, rvPrice, coinManager);
    if (!gameObject().activeInHierarchy() || !trashButton) return;
    // Unlike the hammer, an empty board does not disable it.
    bool usable = powerups::IsTip2Completed(world());
    trashButton->interactable = usable;
    powerups::ShowUsable(gameObject(), usable);
}

eng::GameObject* TrashController::GetNextHexGroup() const {
    return hexGridManager ? hexGridManager->nextHexGroup.get() : nullptr;
}

void TrashController::TrashClick() {
    powerups::ReportButton(world(), powerups::kReplace.button);
    if (!hexGridManager || !powerups::BetweenMoves(*hexGridManager)) return;
    eng::GameObject* group = GetNextHexGroup();
    auto* control = group ? group->GetComponent<HexGroupControl>() : nullptr;
    // A group the player is holding cannot be thrown away under the finger.
    if (control && control->IsGrabed()) return;
    // Coins come first. When they fall short the video is offered if this game still has it, and
    // otherwise the shop opens.
    if (coinManager && !price.Short(coinManager)) {
        StartDiscard(false);
        return;
    }
    if (!price.VideoLeft()) {
        powerups::OpenShopForCoins(world());
        return;
    }
    if (!price.VideoCanPlay(world(), powerups::kReplace.analytics)) return;
    // The button may be destroyed while the video plays, so the callback checks the reference
    // before using it.
    eng::Ref<TrashController> self(this);
    powerups::ShowRewardedVideo([self](bool success) {
        if (!success || !self) return;
        self->price.UseVideo();
        self->StartDiscard(true);
        powerups::ReportRvWatched(self->world(), powerups::kReplace.analytics);
    });
}

void TrashController::StartDiscard(bool usedWithRV) {
    // Also on the video path nothing else may start until the new group is offered: the
    // board and the group control rely on one change at a time.
    powerups::IsPowerUpAble(world(), false);
    discarding = true;
    price.MarkBeforeUse();
    // With its control off, the group cannot be picked up on its way to the can. Nothing is paid
    // yet; that happens in Trashed.
    if (eng::GameObject* group = GetNextHexGroup())
        if (auto* control = group->GetComponent<HexGroupControl>()) control->SetEnabled(false);
    StartCoroutine(MoveToTrash(0.02, usedWithRV));
}

void TrashController::RefreshTrashPosition() {
    world().ui().Layout();
    eng::Vec2 screen = world().ui().RectOf(gameObject()).Center();
    trashPosition = world().camera().ScreenToWorldPoint({screen.x, screen.y, 0}).xy();
}

eng::Routine TrashController::MoveToTrash(double waitTime, bool usedWithRV) {
    if (bgHexImage) bgHexImage->SetEnabled(false);
    if (capImage) capImage->SetEnabled(false);
    // Measured again for each discard, since the layout may have moved the button after Start.
    RefreshTrashPosition();
    if (trashAnimPreb) {
        trashAnim = world().Instantiate(*trashAnimPreb, {trashPosition.x, trashPosition.y, 0}, trashAnimPreb->rotation);
        // A can drawn with the canvas stands on the button, above its disc, in the button's
        // own colours.
        if (trashAnim && trashAnim->GetComponent<eng::RectTransform>()) {
            trashAnim->SetParent(&gameObject(), false);
            if (bgHexImage) TintCan(*trashAnim, bgHexImage->color);
        }
    }
    for (;;) {
        // Fetched anew on each pass, because the group may disappear during the wait. With no
        // group the loop ends and Trashed still runs, so the power-ups are released.
        eng::GameObject* group = GetNextHexGroup();
        if (!group || eng::Vec2::Distance(group->position().xy(), trashPosition) <= 0.04f) break;
        // Each pass covers a share of the remaining way: at 60 frames a second k is one third, so
        // a distance of 3 shrinks to 2, then 1.33, until 0.04 is left. The clamp stops a long
        // frame from overshooting: from 0.05 s upwards the group lands at once.
        float k = std::clamp(world().time().deltaTime * 20.0f, 0.0f, 1.0f);
        eng::Vec3 s = group->localScale(), p = group->position();
        eng::Vec3 ts{targetScale.x, targetScale.y, 0}, tp{trashPosition.x, trashPosition.y, 0};
        group->SetLocalScale(s + (ts - s) * k);
        group->SetPosition(p + (tp - p) * k);
        co_await eng::Seconds(waitTime);
    }
    Trashed(usedWithRV);
}

void TrashController::Trashed(bool usedWithRV) {
    if (onUsed) onUsed(PowerUpUse{powerups::kReplace.record, -1, -1, "", 0});
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->PlayOneShot(trashSound);
    // Stays 0 when no coins are taken, and is the sum reported for a replace that no video paid
    // for.
    int paid = 0;
    // A replace the video paid for costs nothing, even if coins arrived meanwhile.
    if (!usedWithRV && coinManager && !price.Short(coinManager)) {
        paid = price.Value();
        powerups::PayBeforeRest(*coinManager, paid);
    }
    if (eng::GameObject* group = GetNextHexGroup()) world().Destroy(group);
    // The can, though scheduled second, is cleared first, at 0.1 s; the new group follows at 0.2
    // s.
    Invoke([this] { Spawn(); }, 0.2);
    Invoke([this] { DestroyAnimation(); }, 0.1);
    powerups::ReportPowerUpUsed(world(), std::string(powerups::kReplace.analytics) + "PowerUp");
    if (!usedWithRV) powerups::ReportTransaction(world(), powerups::kReplace.record, paid);
    // Doubled after payment and report, so both use the price the player saw; Refresh then shows
    // the new one.
    price.Double();
    Refresh();
}

void TrashController::TintCan(eng::GameObject& o, eng::Color c) {
    if (auto* img = o.GetComponent<eng::Image>()) img->color = c;
    for (auto* child : o.children()) TintCan(*child, c);
}

void TrashController::DestroyAnimation() {
    if (trashAnim) world().Destroy(trashAnim.get());
    trashAnim.reset();
    // The button's own pictures were hidden while the opening can stood in for them.
    if (bgHexImage) bgHexImage->SetEnabled(true);
    if (capImage) capImage->SetEnabled(true);
}

void TrashController::Spawn() {
    eng::GameObject* group = CreateNextHexGroup();
    // The copy stands where its template does; the pad may have been moved by the layout.
    if (group && hexGridManager->rotator) group->SetPosition(hexGridManager->rotator->position());
    // Called with null too, when no group fits, and the release below follows either way.
    hexGridManager->Spawn(group);
    powerups::IsPowerUpAble(world(), true);
    discarding = false;
}

// ------------------------------------------------------------------ the new group

int TrashController::GetHexPlacePos(const HexGridManager& grid, int column) {
    // Tiles of one column lie two rows apart, so the landing cell is two rows before the first
    // tile found from row 0: a tile at row 9 gives 7. An empty column gives 15.
    for (int y = 0; y < HexGridManager::row; ++y)
        if (grid.TileAt(column, y)) return y - 2;
    return 15;
}

std::vector<HexGridPos> TrashController::GetNearestHexs(const HexGridManager& grid, int row, int column) {
    // Cells are written column first, although the parameters come row first. For row 7, column 3
    // they are (2,6), (2,8), (3,9), (4,8) and (4,6). The sixth neighbour, at row - 2, is left out:
    // above a landing cell the column has no tiles.
    const int cells[5][2] = {
        {column - 1, row - 1}, {column - 1, row + 1}, {column, row + 2}, {column + 1, row + 1}, {column + 1, row - 1}};
    std::vector<HexGridPos> out;
    for (const auto& c : cells)
        if (HexGridManager::InsideHexGrid(c[0], c[1]) && grid.TileAt(c[0], c[1])) out.emplace_back(c[0], c[1]);
    return out;
}

namespace {
int NumberAt(const HexGridManager& grid, const HexGridPos& p) {
    Hex* h = grid.HexAt(p.x, p.y);
    return h ? h->HexNumber() : 0;
}
}  // namespace

int TrashController::GetMatchNumber(const HexGridManager& grid, const std::vector<HexGridPos>& list) {
    // The first equal pair in list order wins: 2, 5, 3, 5 gives 5. Fewer than two tiles give -1.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (NumberAt(grid, list[i]) == NumberAt(grid, list[j])) return NumberAt(grid, list[i]);
    return -1;
}

int TrashController::ChooseMatch(const HexGridManager& grid, const std::vector<HexGridPos>& nearest) {
    int m = GetMatchNumber(grid, nearest);
    if (m != -1) return m;
    // No two neighbours share a number, so look one step further: a neighbour that touches a tile
    // of its own number already forms a pair, and one new tile can make it three.
    for (const auto& n : nearest) {
        int own = NumberAt(grid, n);
        for (const auto& around : GetNearestHexs(grid, n.y, n.x))
            if (NumberAt(grid, around) == own) return own;
    }
    return -1;
}

eng::GameObject* TrashController::CreateNextHexGroup() {
    auto templates = hexGridManager->GetAvialableHexGroups();
    if (templates.empty()) return nullptr;
    // The upper bound is exclusive, which keeps the index inside the list.
    int i = world().random().Range(0, static_cast<int>(templates.size()));
    const eng::Template* t = templates[static_cast<size_t>(i)];
    // The place serves to choose the numbers; the group itself is set on the pad later, by Spawn.
    auto place = hexGridManager->GetAvialableSpacePosition(*t);
    if (!place) return nullptr;
    eng::GameObject* group = world().Instantiate(*t);
    group->SetParent(&hexGridManager->gameObject(), true);
    int p = GetHexPlacePos(*hexGridManager, place->column);
    auto nearest = GetNearestHexs(*hexGridManager, p, place->column);
    CostumHexNumber(ChooseMatch(*hexGridManager, nearest), group, nearest);
    return group;
}

void TrashController::CostumHexNumber(int m, eng::GameObject* group, const std::vector<HexGridPos>& list) {
    // With a match, tile 1 alone takes its number. Without one, tiles 0 and 1 take the first
    // neighbour's: neighbours 4 and 7 make both tiles 4. With no neighbours the group keeps the
    // numbers it came with.
    int number = m;
    if (m == -1) {
        if (list.empty()) return;
        number = NumberAt(*hexGridManager, list.front());
    }
    eng::GameObject* hexs = group->GetChild(0);
    auto tile = [&](int k) -> eng::GameObject* { return k < hexs->childCount() ? hexs->GetChild(k) : nullptr; };
    if (auto* t1 = tile(1)) t1->GetComponent<Hex>()->HexNumber(number);
    // With no pair next to the landing cell, two new tiles and the neighbour make three.
    if (m == -1)
        if (auto* t0 = tile(0)) t0->GetComponent<Hex>()->HexNumber(number);
    // A face at once, so the new group never shows blank tiles; each tile's own face
    // replaces it when it first runs.
    const eng::Template* face = nullptr;
    // Faces are stored from number 1, so number 3 uses index 2. Above 9 the bomb's face is used,
    // and a number below 1 leaves the tiles without one.
    if (number >= 1 && number <= 9 && static_cast<size_t>(number) <= hexGridManager->hexPrefabs.size())
        face = hexGridManager->hexPrefabs[static_cast<size_t>(number - 1)];
    else if (number > 9)
        face = hexGridManager->hex9Bomb;
    if (!face) return;
    // Counted by the instance name, suffix included; tile() returns null for groups with fewer
    // children.
    int count = group->name() == "HexGroup4(Clone)" ? 4 : 3;
    for (int k = 0; k < count; ++k)
        if (auto* t = tile(k)) {
            eng::GameObject* f = world().Instantiate(*face, t);
            f->SetLocalPosition({0, 0, 0});
            f->SetLocalScale(Hex::hexScale);
        }
}

}  // namespace ambrel
