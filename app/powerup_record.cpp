/*
 * Turns power-up uses and revives into finished record lines. Observe runs after every frame: it
 * has Listen hook a callback into the current controllers, the callback opens a line with the
 * state at the use, and that line waits in started_ until Settled finds the board at rest. Then
 * the state after it is filled in and the line is handed out. A revive comes through no callback;
 * it is noticed by comparing the session with the frame before, whose board, score and coins
 * become its before state.
 */
#include "app/powerup_record.h"

#include "app/move_record.h"
#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "powerups/hint_controller.h"
#include "powerups/powerup_links.h"
#include "powerups/powerups.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
HexGridManager* Grid(eng::World& w) {
    eng::GameObject* g = w.Find(names::kHexGridManager);
    return g ? g->GetComponent<HexGridManager>() : nullptr;
}
int Score(eng::World& w) {
    eng::GameObject* c = w.Find(names::kCanvas);
    auto* s = c ? c->GetComponent<ScoreManager>() : nullptr;
    return s ? s->Score() : 0;
}
}  // namespace

std::string PowerUpLine::Json() const {
    JsonLine line;
    // A revive is marked by kind and carries no powerup field, which is how the parsers tell the
    // two sorts of line apart.
    if (powerup == "revive")
        line.String("kind", "revive");
    else
        line.String("powerup", powerup);
    // Fields that belong to one power-up are written for that one alone: a hammer on x 3, y 4
    // gives the cell as [3,4].
    if (powerup == powerups::kHammer.record) line.Raw("cell", "[" + std::to_string(x) + "," + std::to_string(y) + "]");
    if (powerup == powerups::kReplace.record) line.String("shape", shape).Ints("group", group);
    if (powerup == powerups::kHint.record) line.Int("turns", turns).Int("column", column);
    if (powerup == powerups::kSurpriseBox.record) line.String("prize", prize).Int("amount", amount);
    return line.String("before", before)
        .String("after", after)
        .Int("scoreBefore", scoreBefore)
        .Int("scoreAfter", scoreAfter)
        .Int("coinsBefore", coinsBefore)
        .Int("coinsAfter", coinsAfter)
        .Close();
}

void PowerUpRecorder::Listen(eng::World& w) {
    HexGridManager* grid = Grid(w);
    if (!grid) return;
    eng::World* world = &w;
    // Shared by all the controllers below. It keeps plain pointers to this recorder and the world,
    // so both must still exist whenever a controller calls it. The grid is looked up again at the
    // call instead of being kept.
    auto start = [this, world](const PowerUpUse& use) {
        HexGridManager* g = Grid(*world);
        PowerUpLine line;
        line.powerup = use.powerup;
        line.x = use.x;
        line.y = use.y;
        line.prize = use.prize;
        line.amount = use.amount;
        line.before = g ? g->Snapshot().Text() : "";
        line.scoreBefore = Score(*world);
        line.coinsBefore = RecordedCoins(*world, version_);
        started_.push_back(line);
    };
    // Controllers are made again with every scene; listen to the current ones.
    if (auto* hammer = w.FindObjectOfType<HammerController>(true); hammer && hammer_.get() != hammer) {
        hammer_ = hammer;
        hammer_->onUsed = start;
    }
    if (auto* trash = w.FindObjectOfType<TrashController>(true); trash && trash_.get() != trash) {
        trash_ = trash;
        trash_->onUsed = start;
    }
    if (auto* undo = w.FindObjectOfType<UndoController>(true); undo && undo_.get() != undo) {
        undo_ = undo;
        undo_->onUsed = start;
    }
    if (auto* hint = w.FindObjectOfType<HintController>(true); hint && hint_.get() != hint) {
        hint_ = hint;
        hint_->onUsed = start;
    }
    // The box's uses are reported by its panel, not by its controller, so the panel is what gets
    // the callback. Settled also asks box_ whether the prize is still on show.
    SurpriseBoxController* box = w.FindObjectOfType<SurpriseBoxController>(true);
    SurpriseBoxPanel* panel =
        box && box->surpriseBoxPanel ? box->surpriseBoxPanel->GetComponent<SurpriseBoxPanel>() : nullptr;
    if (panel && box_.get() != panel) {
        box_ = panel;
        box_->onUsed = start;
    }
}

bool PowerUpRecorder::Settled(eng::World& w) const {
    HexGridManager* grid = Grid(w);
    if (!grid || !powerups::BetweenMoves(*grid)) return false;
    if (box_ && (box_->gameObject().activeSelf() || (box_->prizeCardController && box_->prizeCardController->Flying())))
        return false;
    eng::GameObject* g = grid->nextHexGroup.get();
    HexGroup* hg = g ? g->GetComponent<HexGroup>() : nullptr;
    // With no resting group on the pad the board counts as settled only when the game is over,
    // since no new group needs to arrive then. Otherwise a use that ended the game would never get
    // its line.
    if (!hg || !hg->hexs || hg->Action() != HexGroup::Actions::None) {
        GameManager* gm = GameManager::InstanceIn(w);
        return gm && gm->State() == GameManager::States::GameOver;
    }
    // A tile numbered below 1 means the group is not ready yet. Every child of hexs must carry a
    // Hex, as the result is used unchecked.
    for (auto* t : hg->hexs->children())
        if (t->GetComponent<Hex>()->HexNumber() < 1) return false;
    return true;
}

std::vector<PowerUpLine> PowerUpRecorder::Observe(eng::World& w) {
    std::vector<PowerUpLine> out;
    // The references belong to the old world's controllers; dropping them makes Listen hook the
    // new ones.
    if (world_ != &w) {
        world_ = &w;
        hammer_.reset();
        trash_.reset();
        undo_.reset();
        box_.reset();
        hint_.reset();
    }
    Listen(w);
    HexGridManager* grid = Grid(w);
    if (version_ >= 2 && grid) {
        GameManager* gm = GameManager::InstanceIn(w);
        const bool revived = gm && gm->MissionStartedType() == "revived";
        if (gm != reviveWatch_.get()) {
            // Another scene's session: a game that was revived before it came is no revive.
            reviveWatch_ = gm;
            revived_ = revived;
        } else if (revived && !revived_) {
            // Stays set for as long as the session is the same, so one revived game gives one line
            // and not one per frame.
            revived_ = true;
            PowerUpLine line;
            line.powerup = "revive";
            line.before = lastBoard_;
            line.scoreBefore = lastScore_;
            line.coinsBefore = lastCoins_;
            started_.push_back(line);
        }
        // Must come after the revive check: there these values still have to be those of the
        // previous frame.
        lastBoard_ = grid->Snapshot().Text();
        lastScore_ = Score(w);
        lastCoins_ = RecordedCoins(w, version_);
    }
    // Settled is false without a grid, so grid is not null below. A line opened in this very frame
    // can also be finished in it.
    if (started_.empty() || !Settled(w)) return out;
    // Uses begun before the board came to rest are closed together and share the same board, score
    // and coins after.
    for (auto& line : started_) {
        line.after = grid->Snapshot().Text();
        line.scoreAfter = Score(w);
        line.coinsAfter = RecordedCoins(w, version_);
        // The ghost's place is known only now; without a ghost both values stay -1.
        if (line.powerup == powerups::kHint.record && hint_ && hint_->Ghost()) {
            line.turns = hint_->Ghost()->turns;
            line.column = hint_->Ghost()->column;
        }
        if (line.powerup == powerups::kReplace.record && grid->nextHexGroup) {
            eng::GameObject* g = grid->nextHexGroup.get();
            const std::string& n = g->name();
            // Cuts the name at its first bracket, so "Line(Clone)" is recorded as "Line"; a name
            // without one is kept whole.
            line.shape = n.substr(0, n.find('('));
            for (auto* t : g->GetChild(0)->children()) line.group.push_back(t->GetComponent<Hex>()->HexNumber());
        }
        out.push_back(line);
    }
    started_.clear();
    return out;
}

}  // namespace ambrel::app
