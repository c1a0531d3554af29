#include "app/replay.h"

#include <fstream>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
bool IsMove(const std::string& line) { return line.find("\"move\":") != std::string::npos; }
bool IsPowerUp(const std::string& line) { return line.find("\"powerup\":") != std::string::npos; }
// A game that stops changing for this long has stalled (a minute of game time).
constexpr long kStallFrames = 3600;
}  // namespace

bool ParseMoveGroup(const std::string& json, std::vector<std::array<int, 3>>* out) {
    const std::string tag = "\"group\":[";
    size_t at = json.find(tag);
    if (at == std::string::npos) return false;
    at += tag.size();
    size_t end = json.find("]]", at);
    if (end == std::string::npos) return false;
    out->clear();
    std::array<int, 3> cell{};
    int k = 0, v = 0;
    bool inNumber = false;
    for (size_t i = at; i <= end; ++i) {
        char c = json[i];
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            inNumber = true;
            continue;
        }
        if (inNumber) {
            if (k > 2) return false;
            cell[static_cast<size_t>(k++)] = v;
            v = 0;
            inNumber = false;
        }
        if (c == ']') {
            if (k != 3) return false;
            out->push_back(cell);
            k = 0;
        }
    }
    return !out->empty();
}

bool Replay::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the record " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        if (IsMove(line) || IsPowerUp(line)) lines_.push_back(line);
    if (lines_.empty()) {
        *error = "the record " + path + " holds no move or power-up line";
        return false;
    }
    return true;
}

void Replay::Begin(uint64_t seed, int framesPerStep) {
    hands_ = std::make_unique<Autoplay>(1000000000L, seed, framesPerStep);
    hands_->powerUpsOff = true;
    hands_->mayPlan = [this] { return next_ < lines_.size() && IsMove(lines_[next_]) && !launched_; };
    hands_->onLaunch = [this] { launched_ = true; };
    hands_->accept = [this](const Placement& p) {
        std::vector<std::array<int, 3>> group;
        return next_ < lines_.size() && ParseMoveGroup(lines_[next_], &group) && p.cells == group;
    };
}

bool Replay::ReadyForPowerUp(eng::World& w) const {
    eng::GameObject* g = w.Find("HexGridManager");
    auto* grid = g ? g->GetComponent<HexGridManager>() : nullptr;
    GameManager* gm = GameManager::Instance;
    if (!grid || !gm || !gm->IsPlay() || !powerups::BetweenMoves(*grid)) return false;
    eng::GameObject* c = w.Find("Coin");
    auto* coins = c ? c->GetComponent<CoinManager>() : nullptr;
    if (coins && coins->CoinsInFlight() > 0) return false;  // as the player waited
    eng::GameObject* next = grid->nextHexGroup.get();
    auto* hg = next ? next->GetComponent<HexGroup>() : nullptr;
    if (!hg || !hg->hexs || hg->Action() != HexGroup::Actions::None) return false;
    for (auto* t : hg->hexs->children())
        if (t->GetComponent<Hex>()->HexNumber() < 1) return false;
    return true;
}

void Replay::Drive(eng::World& w) {
    if (finished_) return;
    if (next_ >= lines_.size()) {
        finished_ = true;
        return;
    }
    if (++idleFrames_ > kStallFrames) {
        Fail("the game stopped before line " + std::to_string(next_ + 1) + " could be played:\n  recorded: " + lines_[next_]);
        return;
    }
    const std::string& line = lines_[next_];
    if (IsMove(line)) {
        hands_->Drive(w);
        if (!hands_->problem().empty())
            Fail("line " + std::to_string(next_ + 1) + " cannot be played (" + hands_->problem() + "):\n  recorded: " + line);
        return;
    }
    if (!started_) {
        if (!ReadyForPowerUp(w)) return;
        PowerUpLine use;
        if (!ParsePowerUpLine(line, &use)) {
            Fail("line " + std::to_string(next_ + 1) + " is not a power-up line the game writes:\n  recorded: " + line);
            return;
        }
        powerUp_.Start(w, use);
        started_ = true;
    }
    powerUp_.Drive(w);
}

void Replay::Observe(eng::World& w) {
    if (finished_) return;
    for (const auto& l : moves_.Observe(w)) Compare(l.Json());
    for (const auto& l : powerUps_.Observe(w)) Compare(l.Json());
}

void Replay::Compare(const std::string& produced) {
    if (finished_) return;
    if (next_ >= lines_.size()) {
        Fail("the game went on past the record's end:\n  replayed: " + produced);
        return;
    }
    if (produced != lines_[next_]) {
        Fail("line " + std::to_string(next_ + 1) + " differs:\n  recorded: " + lines_[next_] + "\n  replayed: " + produced);
        return;
    }
    ++next_;
    launched_ = started_ = false;
    idleFrames_ = 0;
    if (next_ >= lines_.size()) finished_ = true;
}

void Replay::Fail(const std::string& why) {
    difference_ = why;
    finished_ = true;
}

}  // namespace ambrel::app
