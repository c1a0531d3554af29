/*
 * Keeps one snapshot, the board and the group of the last launch, in memory and in the settings,
 * and rebuilds the scene from it on request. Each launch overwrites the snapshot and marks its
 * undo as unused; an undo marks it used, so there is a single step back per move. Undo writes the
 * settings first and then replaces tiles and group. The coroutine that drops the group in gives
 * the power-ups back at its end, so Undo must start it on each path.
 */
#include "powerups/undo_controller.h"

#include "board/hex.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"

namespace ambrel {

namespace {
constexpr const char* kCloneSuffix = "(Clone)";
// Must equal the length of the suffix above, since Undo cuts this many characters off the saved
// name.
constexpr size_t kCloneSuffixLength = 7;

std::vector<int> GroupNumbers(eng::GameObject* group) {
    std::vector<int> out;
    if (!group || group->childCount() == 0) return out;
    // The first child holds the tiles. A child without a Hex counts as 0, which keeps the
    // positions aligned, but ParseSnapshotGroupText refuses a 0 when the text is read back.
    for (auto* t : group->GetChild(0)->children()) {
        auto* h = t->GetComponent<Hex>();
        out.push_back(h ? h->HexNumber() : 0);
    }
    return out;
}
}  // namespace

int UndoController::UndoQty(const eng::World& w) {
    // The cast is there because settings() needs a non-const world; the stock is just read, and a
    // missing entry counts as 0.
    return const_cast<eng::World&>(w).settings().GetInt(PrefsUndoQty, 0);
}

int UndoController::UndoQty() { return eng::World::Current() ? UndoQty(*eng::World::Current()) : 0; }

bool UndoController::UndoUsed() const { return world().settings().GetInt(PrefsUndoUsed, 0) == 1; }

void UndoController::UndoUsed(bool used) { world().settings().SetInt(PrefsUndoUsed, used ? 1 : 0); }

bool UndoController::ParseSnapshotGroupText(const std::string& text, HexGroupStore* out) {
    // The text is the group's name, a semicolon and the tile numbers, as in
    // "HexGroup3(Clone);2,5,5". A number below 1 or above the bomb's refuses the whole text, and
    // *out is written on success alone, so a failed read leaves the caller's store as it was.
    auto parts = Board::Fields(text, ';');
    if (parts.size() != 2 || parts[0].empty()) return false;
    HexGroupStore store;
    store.gameObjectName = parts[0];
    for (const auto& f : Board::Fields(parts[1], ',')) {
        int v = 0;
        if (!Board::ParseNumberField(f, &v) || v < 1 || v > Board::kBomb) return false;
        store.numbers.push_back(v);
    }
    *out = std::move(store);
    return true;
}

void UndoController::Awake() {
    if (auto* c = world().Find(names::kCoin)) coinManager = c->GetComponent<CoinManager>();
    // The stored snapshot is loaded once per launch of the program. The flag is set before
    // parsing, so a damaged text is not tried again by a later Awake, while an empty one leaves
    // the flag unset.
    if (Launch(world()).Restored) return;
    auto& s = world().settings();
    const std::string grid = s.GetString(PrefsSavedHexGrid, "");
    if (grid.empty()) return;
    Launch(world()).Restored = true;
    std::optional<Board> numbers = Board::FromSnapshotText(grid);
    HexGroupStore group;
    // A snapshot we cannot read is left alone: the undo then offers an empty board's
    // worth of nothing rather than a board made of damage.
    if (!numbers || !ParseSnapshotGroupText(s.GetString(PrefsSavedHexGroup, ""), &group)) {
        std::fprintf(stderr, "ambrel: the undo snapshot could not be read; the last move cannot be undone\n");
        UndoUsed(true);
        return;
    }
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) savedHexGrid[x][y] = numbers->At(x, y);
    savedNextHexGroup = std::move(group);
}

void UndoController::OnEnable() { Refresh(); }

void UndoController::OnApplicationPause(bool) { Refresh(); }

void UndoController::UpdateHexGrid(const Board& board, const Board& landed, eng::GameObject* group,
                                   eng::Settings::Batch launch) {
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) savedHexGrid[x][y] = board.At(x, y);
    savedNextHexGroup.gameObjectName = group ? group->name() : "";
    // The name above comes from the group passed in, but the numbers come from the group on offer
    // when there is a manager. The two describe one group as long as nextHexGroup is still the
    // launched one at this call.
    savedNextHexGroup.numbers = GroupNumbers(hexGridManager ? hexGridManager->nextHexGroup.get() : group);
    // Builds the form that ParseSnapshotGroupText reads, with commas between the numbers and none
    // at the end.
    std::string groupText = savedNextHexGroup.gameObjectName + ";";
    for (size_t i = 0; i < savedNextHexGroup.numbers.size(); ++i) {
        if (i) groupText += ',';
        groupText += std::to_string(savedNextHexGroup.numbers[i]);
    }
    // The snapshot, its "not used yet" and the move it undoes belong together: a kill
    // keeps all of them or none.
    launch.SetString(PrefsSavedHexGrid, board.SnapshotText())
        .SetString(PrefsSavedHexGroup, groupText)
        .SetInt(PrefsUndoUsed, 0);
    powerups::StoreLaunchedMoment(world(), landed, std::move(launch));
}

void UndoController::SetOpacity(float a) {
    if (auto* cg = gameObject().GetComponent<eng::CanvasGroup>()) cg->alpha = a;
}

void UndoController::Disable() {
    if (undoButton) undoButton->interactable = false;
    if (undoIcon) undoIcon->gameObject().SetActive(true);
    SetOpacity(DisabledAlpha);
    // Even a disabled button shows what an undo would cost: the stock when there is one, otherwise
    // the video sign.
    int stock = UndoQty(world());
    if (hexBtnBg) hexBtnBg->gameObject().SetActive(stock > 0);
    if (video) video->gameObject().SetActive(stock <= 0);
    if (number) number->text = stock > 0 ? std::to_string(stock) : "";
}

void UndoController::Refresh() {
    if (!gameObject().activeInHierarchy()) return;
    // An undo is on offer after the second tip, while the last move's undo is unspent and the
    // board has tiles.
    bool offered =
        powerups::IsTip2Completed(world()) && !UndoUsed() && hexGridManager && !hexGridManager->IsHexGridEmpty();
    if (!offered) {
        Disable();
        return;
    }
    int stock = UndoQty(world());
    if (stock <= 0) {
        // With no undos in stock a video is the one way to pay, and that needs a connection.
        if (!powerups::HasInternet(world())) {
            Disable();
            return;
        }
        if (video) video->gameObject().SetActive(true);
        if (hexBtnBg) hexBtnBg->gameObject().SetActive(false);
        if (number) number->text = "";
    } else {
        if (number) number->text = std::to_string(stock);
        if (video) video->gameObject().SetActive(false);
        if (hexBtnBg) hexBtnBg->gameObject().SetActive(true);
    }
    SetOpacity(1);
    if (undoIcon) undoIcon->gameObject().SetActive(true);
    if (undoButton) undoButton->interactable = true;
}

void UndoController::UndoClick() {
    powerups::ReportButton(world(), "UndoButton");
    if (!hexGridManager || !powerups::BetweenMoves(*hexGridManager)) return;
    // One undo per move, and only with a snapshot to go back to.
    if (UndoUsed() || savedNextHexGroup.numbers.empty()) return;
    // The stock pays first; a video is offered when it is empty.
    if (UndoQty(world()) > 0) {
        Undo(false);
        return;
    }
    // Off until the video ends, so a second press cannot start another. The early return and the
    // callback both turn it on again.
    if (undoButton) undoButton->interactable = false;
    if (!powerups::RewardedVideoReady()) {
        if (undoButton) undoButton->interactable = true;
        return;
    }
    powerups::ReportRvClicked(world(), "Undo");
    eng::Ref<UndoController> self(this);
    powerups::ShowRewardedVideo([self](bool success) {
        if (!self) return;
        if (self->undoButton) self->undoButton->interactable = true;
        if (success) {
            // The callback has just enabled the button. Undo marks the move as undone, so the
            // Refresh after it leaves the button disabled.
            self->Undo(true);
            self->Refresh();
        }
        powerups::ReportRvWatched(self->world(), "Undo");
    });
}

void UndoController::Undo(bool paidByVideo) {
    if (onUsed) onUsed(PowerUpUse{"undo", -1, -1, "", 0});
    powerups::IsPowerUpAble(world(), false);
    undoing = true;
    // The move's undo is spent, the stock paid and the board it brings back stored in one
    // step (a video pays instead): a kill keeps all of it or none.
    eng::Settings::Batch batch;
    // Goes into the same batch as the stock and the restored board; written separately, a kill in
    // between could charge for an undo that never happened.
    batch.SetInt(PrefsUndoUsed, 1);
    if (!paidByVideo) batch.SetInt(PrefsUndoQty, UndoQty(world()) - 1);
    Board undone;
    // A saved 0 is an empty cell and is skipped, which leaves that cell of the new board empty.
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y)
            if (savedHexGrid[x][y] > 0) undone.Set(x, y, savedHexGrid[x][y]);
    std::string groupText;
    // Just the numbers here, such as "2,5,5", without the name that the snapshot text carries.
    for (size_t i = 0; i < savedNextHexGroup.numbers.size(); ++i)
        groupText += (i ? "," : "") + std::to_string(savedNextHexGroup.numbers[i]);
    powerups::StoreUndoneMoment(world(), undone, groupText, std::move(batch));

    HexGridManager& grid = *hexGridManager;
    // From here the scene catches up with what is already stored: old tiles out, saved tiles in,
    // then connections, then the group.
    grid.DeleteAllHex();
    // Everything under the board manager is a group or tile of this game: the group on
    // offer, the holders of earlier groups, restored tiles.
    for (auto* child : std::vector<eng::GameObject*>(grid.gameObject().children())) world().Destroy(child);
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) {
            int v = savedHexGrid[x][y];
            if (v <= 0 || !hexagon) continue;
            eng::GameObject* tile = world().Instantiate(*hexagon, &grid.gameObject());
            eng::Vec2 p = HexGridManager::GetPosition(HexGridPos(x, y));
            tile->SetPosition({p.x, p.y, 0});
            tile->GetComponent<Hex>()->HexNumber(v);
            grid.SetTile(x, y, tile);
        }
    // Runs after the last tile is placed, so that it works on the finished board.
    if (grid.connectionManager) grid.connectionManager->MakeConnections();
    // The group on offer need not be a child of the manager, so it is removed here if the loop
    // above did not reach it.
    if (grid.nextHexGroup) world().Destroy(grid.nextHexGroup.get());

    const std::string& name = savedNextHexGroup.gameObjectName;
    // Templates carry no suffix: "HexGroup3(Clone)" has 16 characters, and cutting 7 leaves
    // "HexGroup3". If no template has that name, group stays null and MoveFirstPosition releases
    // the power-ups at once.
    std::string templateName = name.size() >= kCloneSuffixLength && name.ends_with(kCloneSuffix)
                                   ? name.substr(0, name.size() - kCloneSuffixLength)
                                   : name;
    const eng::Template* t = nullptr;
    for (const auto* candidate : grid.hexGroupPrefabs)
        if (candidate && candidate->name == templateName) t = candidate;
    eng::GameObject* group = nullptr;
    if (t) {
        group = world().Instantiate(*t);
        group->SetParent(&grid.gameObject(), true);
        if (grid.rotator) group->SetPosition(grid.rotator->position());
    }
    grid.Spawn(group);
    if (group) {
        eng::GameObject* hexs = group->GetChild(0);
        // Bounded by both counts, so a template with fewer tiles than the snapshot has numbers is
        // not read past its end.
        for (size_t k = 0; k < savedNextHexGroup.numbers.size() && k < static_cast<size_t>(hexs->childCount()); ++k)
            hexs->GetChild(static_cast<int>(k))->GetComponent<Hex>()->HexNumber(savedNextHexGroup.numbers[k]);
    }
    Disable();
    StartCoroutine(MoveFirstPosition());
    powerups::ReportPowerUpUsed(world(), "UndoPowerUp");
}

eng::Routine UndoController::MoveFirstPosition() {
    // A reference rather than a plain pointer, because the group may be destroyed while the
    // coroutine waits.
    eng::ObjRef group = hexGridManager->nextHexGroup;
    if (!group) {
        powerups::IsPowerUpAble(world(), true);
        undoing = false;
        co_return;
    }
    auto* control = group->GetComponent<HexGroupControl>();
    // The player cannot take the group while it drops; the control comes back once it has landed.
    if (control) control->SetEnabled(false);
    eng::Vec3 end = group->position();
    eng::Vec3 start = end + eng::Vec3{0, 3, 0};
    group->SetPosition(start);
    float t = 0;
    while (t < 1) {
        // The group falls 3 units in a third of a second. The last step may carry t past 1, and
        // the min keeps it from going below its place.
        t += 3 * world().time().deltaTime;
        if (!group) break;
        group->SetPosition(eng::Vec3::Lerp(start, end, std::min(t, 1.0f)));
        co_await eng::NextFrame();
    }
    if (group) {
        // Given after the drop, so the position passed on is the resting place and not the raised
        // start.
        if (auto* hg = group->GetComponent<HexGroup>()) hg->DefaultPos(group->position());
        if (control) control->SetEnabled(true);
    }
    // Releases what Undo blocked. The early exit above does the same, and an exit without it would
    // leave the power-ups blocked.
    powerups::IsPowerUpAble(world(), true);
    undoing = false;
}

}  // namespace ambrel
