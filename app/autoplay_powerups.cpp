// The bot's use of the power-ups: it opens a full surprise box when a video can open it,
// and when no placement keeps the board alive it undoes the last move, else strikes the
// tile whose loss frees the board most, else replaces the group.
#include <algorithm>

#include "app/autoplay.h"
#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "powerups/powerup_links.h"
#include "powerups/powerups.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"

namespace ambrel::app {

namespace {
bool Usable(eng::World& w, const char* name) {
    eng::GameObject* o = w.Find(name);
    auto* b = o ? o->GetComponent<eng::Button>() : nullptr;
    return b && b->interactable;
}

// Coins still on their way to the counter: a power-up waits for them, so that the purse it
// sees (and the record writes) does not depend on the frame it was pressed in.
bool CoinsFlying(eng::World& w) {
    eng::GameObject* c = w.Find(names::kCoin);
    auto* coins = c ? c->GetComponent<CoinManager>() : nullptr;
    return coins && coins->CoinsInFlight() > 0;
}

int Coins(eng::World& w) { return w.settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin); }

// Free cells that group shapes can still reach, counted as fitting places: how much room
// the board has left.
int Room(const Board& b) {
    int room = 0;
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = 0; y < Board::kRows; ++y) room += !b.At(x, y) && Board::IsCell(x, y);
    return room;
}
}  // namespace

Autoplay::Action Autoplay::Click(const std::string& name) {
    auto frame = std::make_shared<int>(0);
    return [name, frame](eng::World& w) {
        eng::GameObject* o = w.Find(name);
        if (!o) return true;  // gone: nothing to press
        w.ui().Layout();
        eng::Vec2 c = w.ui().RectOf(*o).Center();
        auto& in = w.input();
        in.pointer = c;
        in.pointerDown = *frame == 0;
        in.pointerHeld = *frame == 0;
        in.pointerUp = *frame == 1;
        return ++*frame >= 2;
    };
}

Autoplay::Action Autoplay::TapAt(eng::Vec2 p) {
    auto frame = std::make_shared<int>(0);
    return [this, p, frame](eng::World& w) {
        Pointer(w, p, *frame == 0, *frame == 0, *frame == 1);
        return ++*frame >= 2;
    };
}

Autoplay::Action Autoplay::WaitFor(std::function<bool(eng::World&)> pred, int maxFrames) {
    auto frames = std::make_shared<int>(0);
    return [pred = std::move(pred), maxFrames, frames](eng::World& w) { return pred(w) || ++*frames >= maxFrames; };
}

Autoplay::Action Autoplay::Then(std::function<void(eng::World&)> f) {
    return [f = std::move(f)](eng::World& w) {
        f(w);
        return true;
    };
}

bool Autoplay::OpenSurpriseBox(eng::World& w) {
    if (CoinsFlying(w)) return false;
    SurpriseBoxController* box = w.FindObjectOfType<SurpriseBoxController>(true);
    eng::GameObject* canvas = w.Find(names::kCanvas);
    auto* score = canvas ? canvas->GetComponent<ScoreManager>() : nullptr;
    if (!box || !score || !box->surpriseBoxPanel || score->Score() - box->SurpriseBoxScore() < 500) return false;
    if (!powerups::RewardedVideoReady() || !Usable(w, powerups::kSurpriseBox.button)) return false;
    auto* panel = box->surpriseBoxPanel->GetComponent<SurpriseBoxPanel>();
    script_.push_back(Click(powerups::kSurpriseBox.button));
    script_.push_back(WaitFor([panel](eng::World&) { return panel->gameObject().activeSelf(); }, 30));
    script_.push_back(Click("OpenButton"));
    script_.push_back(WaitFor([panel](eng::World&) { return panel->prizePanel->activeSelf(); }, 600));
    script_.push_back([this, panel](eng::World& w2) {
        // Opened: take the card; a video that failed leaves the offer, which the bot closes.
        bool won = panel->prizePanel->activeSelf();
        if (won) ++surpriseBoxes_;
        script_.insert(script_.begin() + 1, Click(won ? "GetButton" : "CloseButton"));
        (void)w2;
        return true;
    });
    script_.push_back(WaitFor(
        [panel](eng::World&) { return !panel->gameObject().activeSelf() && !panel->prizeCardController->Flying(); },
        300));
    return true;
}

bool Autoplay::RescueWithPowerUp(eng::World& w, HexGridManager& grid) {
    if (!powerups::BetweenMoves(grid) || CoinsFlying(w)) return false;
    const bool video = powerups::RewardedVideoReady();
    // Undo: one per move, from the stock or for a video; not again right after a move
    // that already replaced an undone one.
    if (!lastLaunchRedid_ && w.FindObjectOfType<UndoController>(true) && Usable(w, powerups::kUndo.button) &&
        (UndoController::UndoQty(w) > 0 || video)) {
        UndoController* undo = w.FindObjectOfType<UndoController>(true);
        script_.push_back(Click(powerups::kUndo.button));
        script_.push_back(WaitFor([undo](eng::World&) { return undo->Undoing(); }, 600));
        script_.push_back(Then([this, undo](eng::World&) {
            if (undo->Undoing()) {
                ++undos_;
                banLast_ = true;
            }
        }));
        return true;
    }
    // Hammer: the tile whose loss, after the chain it starts, leaves the most room.
    HammerController* hammer = w.FindObjectOfType<HammerController>(true);
    bool hammerPaid = hammer && (Coins(w) >= hammer->Price() || (Launch(w).HammerForRV && video));
    if (hammerPaid && Usable(w, powerups::kHammer.button)) {
        const Board board = grid.Snapshot();
        int best = -1, bx = -1, by = -1;
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 16; ++y) {
                if (!board.At(x, y)) continue;
                Board b = board;
                b.Set(x, y, 0);
                int merges = b.ResolveChain().merges;
                int value = Room(b) * 10 + merges * 25 + (AnyShapeFits(b) ? 1000 : 0);
                if (value > best) {
                    best = value;
                    bx = x;
                    by = y;
                }
            }
        if (bx < 0) return false;
        if (Coins(w) < hammer->Price()) {
            // The free video first; the next press arms the hammer.
            script_.push_back(Click(powerups::kHammer.button));
            script_.push_back(WaitFor([](eng::World& world) { return !Launch(world).HammerForRV; }, 600));
        }
        script_.push_back(Click(powerups::kHammer.button));
        script_.push_back(WaitFor([hammer](eng::World&) { return hammer->IsArmed(); }, 3));
        eng::Vec2 at = HexGridManager::GetPosition(HexGridPos(bx, by));
        script_.push_back(TapAt(at));
        script_.push_back(Then([this, hammer](eng::World&) {
            if (hammer->Striking()) ++hammers_;
        }));
        script_.push_back(WaitFor([hammer](eng::World&) { return !hammer->Striking() && !hammer->IsArmed(); }, 1200));
        return true;
    }
    // Replace: another group, chosen to help.
    TrashController* trash = w.FindObjectOfType<TrashController>(true);
    bool trashPaid = trash && (Coins(w) >= trash->Price() || (Launch(w).TrashForRV && video));
    if (trashPaid && Usable(w, powerups::kReplace.button)) {
        script_.push_back(Click(powerups::kReplace.button));
        script_.push_back(WaitFor([trash](eng::World&) { return trash->Discarding(); }, 600));
        script_.push_back(Then([this, trash](eng::World&) {
            if (trash->Discarding()) ++replaces_;
        }));
        script_.push_back(WaitFor([trash](eng::World&) { return !trash->Discarding(); }, 600));
        return true;
    }
    return false;
}

}  // namespace ambrel::app
