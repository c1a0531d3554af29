/*
 * Builds a complete game world on scripted services and plays it one frame at a time, so that a
 * test decides exactly what the game sees in every frame. Input helpers fill in the world's input
 * state between BeginFrame and Frame, and the waiting helpers repeat such frames until a condition
 * holds or a frame limit fails the test. Board helpers replace the tiles or the next group
 * directly instead of playing up to them. The manager accessors look their objects up in the
 * loaded scene, so nearly everything here needs LoadScene to have run first.
 */
#include "tests/game/harness.h"

#include <gtest/gtest.h>

#include "board/scene_names.h"
#include "economy/daily_bonus.h"
#include "powerups/powerups.h"
#include "scene/scene.h"
#include "session/tip_controller.h"

namespace ambrel::test {

Harness::Harness(uint64_t seed, bool loadScene, eng::PublishingSdk* sdk, Begin begin) {
    eng::WorldServices s;
    s.settings = &settings;
    s.sound = &sound;
    s.clock = &clock;
    // A test's own SDK takes the place of fakeSdk, which this world is then never given.
    s.sdk = sdk ? sdk : &fakeSdk;
    s.analytics = &engineAnalytics;
    s.device = &device;
    s.seed = seed;
    world = std::make_unique<eng::World>(s);
    world->SetScreenSize(1080, 1920);
    world->SetSceneBuilder(BuildScene);
    // Tests play past the tutorial and today's bonus unless they say otherwise.
    settings.SetInt(TipController::KeyTipStatus, 3);
    // Formatted from the fake clock the world also gets, so the stored day is the game's own today
    // whatever the real date is. It has to be written before the scene loads below.
    settings.SetString(DailyDate::PrefsLastDailyBonusDate,
                       eng::Dates::Format(eng::Dates::FromUnix(clock.now), DailyDate::DatePattern));
    if (loadScene) LoadScene(begin);
}

void Harness::LoadScene(Begin begin) {
    world->LoadScene();
    Step();  // first run: the first group is offered
    // Play is called only from the start state; with another Begin value the scene stays as its
    // first frame left it.
    if (begin == Begin::Playing && game().IsStart()) {
        game().Play();
        Step();  // the HUD's controls start
    }
    world->ui().Layout();  // as the first drawn frame would
}

// The world holds pointers to the services, so it goes first, before any member is destroyed and
// whatever order they are declared in.
Harness::~Harness() { world.reset(); }

void Harness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        world->input().BeginFrame();
        world->Frame(kFrame);
    }
}

// Passes the whole time as the delta of a single frame; Step is the one that splits time into
// frames of kFrame.
void Harness::StepReal(double seconds) {
    world->input().BeginFrame();
    world->Frame(seconds);
}

void Harness::Back() {
    world->input().BeginFrame();
    world->input().backDown = true;
    world->Frame(kFrame);
}

// The condition is tested before each step, so one that already holds costs no frame, and once
// more after the last step. Giving up records a non-fatal failure and returns false, so the
// calling test runs on unless it checks the result.
bool Harness::RunUntil(const std::function<bool()>& cond, int maxFrames, const char* what) {
    for (int i = 0; i < maxFrames; ++i) {
        if (cond()) return true;
        Step();
    }
    if (cond()) return true;
    ADD_FAILURE() << "gave up waiting for " << what << " after " << maxFrames << " frames";
    return false;
}

bool Harness::RunUntilIdle(int maxFrames) {
    return RunUntil(
        [&] {
            // A missing or inactive group counts as ready; an active one must have finished its
            // current action.
            HexGroup* g = nextGroup();
            bool groupReady = !g || !g->isActiveAndEnabled() || g->Action() == HexGroup::Actions::None;
            return !grid().IsChainRunning() && !grid().Spawnable() && coins().CoinsInFlight() == 0 && groupReady;
        },
        maxFrames, "the board to settle");
}

// Takes a world position and converts it to screen pixels through the camera. ClickObject skips
// this conversion because the UI's rectangles are already in screen pixels.
void Harness::PointerFrame(eng::Vec2 p, bool down, bool held, bool up, bool cancelled) {
    auto& in = world->input();
    in.BeginFrame();
    eng::Vec3 s = world->camera().WorldToScreenPoint({p.x, p.y, 0});
    in.pointer = {s.x, s.y};
    in.pointerDown = down;
    in.pointerHeld = held;
    in.pointerUp = up;
    in.pointerCancelled = cancelled;
    world->Frame(kFrame);
}

void Harness::Press(eng::Vec2 p) { PointerFrame(p, true, true, false); }
void Harness::Drag(eng::Vec2 p) { PointerFrame(p, false, true, false); }
void Harness::Release(eng::Vec2 p) { PointerFrame(p, false, false, true); }
void Harness::Cancel(eng::Vec2 p) { PointerFrame(p, false, false, true, true); }
void Harness::Idle(int frames) {
    for (int i = 0; i < frames; ++i) PointerFrame(world->input().pointer, false, false, false);
}

// Uses the group's default position, not its present one, so a group that is away from its place
// does not move the result.
eng::Vec2 Harness::pad() const {
    HexGroup* g = nextGroup();
    return g ? g->DefaultPos().xy() : grid().rotator->position().xy();
}

void Harness::DragAndRelease(eng::Vec2 to, int steps) {
    eng::Vec2 from = pad();
    Press(from);
    // The last step lands on the target itself: with 4 steps the drags are at 1/4, 2/4, 3/4 and
    // 4/4 of the way. With the press and the release that makes steps + 2 frames.
    for (int i = 1; i <= steps; ++i) Drag(from + (to - from) * (static_cast<float>(i) / steps));
    Release(to);
}

void Harness::Tap(eng::Vec2 p) {
    Press(p);
    Release(p);
}

bool Harness::ClickButton(const std::string& name) { return ClickObject(world->Find(name), name); }

// Searches depth first below the parent, which never matches itself. Among active objects of the
// same name the one under the later sibling is found first, as the last child pushed is the first
// popped. An unknown parent leaves nothing found, and ClickObject reports it.
bool Harness::ClickButton(const std::string& parent, const std::string& name) {
    eng::GameObject* p = world->Find(parent);
    eng::GameObject* found = nullptr;
    std::vector<eng::GameObject*> stack;
    if (p) stack.push_back(p);
    while (!stack.empty() && !found) {
        eng::GameObject* o = stack.back();
        stack.pop_back();
        if (o != p && o->name() == name && o->activeInHierarchy()) found = o;
        for (auto* c : o->children()) stack.push_back(c);
    }
    return ClickObject(found, parent + "/" + name);
}

bool Harness::ClickObject(eng::GameObject* o, const std::string& what) {
    if (!o) {
        ADD_FAILURE() << "no active object named " << what;
        return false;
    }
    // Positions may have changed since the last layout, so they are worked out again before the
    // centre is read.
    world->ui().Layout();
    eng::Vec2 c = world->ui().RectOf(*o).Center();
    auto frame = [&](bool down, bool up) {
        auto& in = world->input();
        in.BeginFrame();
        in.pointer = c;
        in.pointerDown = down;
        in.pointerHeld = down;
        in.pointerUp = up;
        world->Frame(kFrame);
    };
    frame(true, false);
    frame(false, true);
    // True means the press and release were sent; a popup above or a disabled button can still
    // swallow the click.
    return true;
}

void Harness::SetBoard(const std::string& boardText) {
    HexGridManager& g = grid();
    g.DeleteAllHex();
    Step();
    // Before :: only a type or namespace is looked up, so this names the Board class and not the
    // harness's own Board function. The old tiles are already deleted here, so a rejected text
    // does not bring them back.
    auto numbers = Board::FromText(boardText);
    if (!numbers) {
        ADD_FAILURE() << "not a board text: " << boardText;
        return;
    }
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) {
            if (!numbers->At(x, y)) continue;
            eng::GameObject* t = world->Instantiate(*g.hexagonPrefab, &g.gameObject());
            t->SetPosition({x * HexGridManager::xStep, y * HexGridManager::yStepHalf, 0});
            t->GetComponent<Hex>()->HexNumber(numbers->At(x, y));
            g.SetTile(x, y, t);
        }
    // Connections are made once all tiles are in place with their numbers.
    connections().MakeConnections();
    Step();
}

void Harness::EndGame(int finalScore) {
    std::vector<std::string> rows;
    for (int y = 15; y >= 0; --y) {
        std::string r(7, '.');
        for (int x = 0; x < 7; ++x)
            if ((x + y) % 2) r[static_cast<size_t>(x)] = static_cast<char>('1' + (x + y / 2) % 4);
        rows.push_back(r);
    }
    SetBoard(Board(rows));
    score().Score(finalScore);
    grid().Spawnable(true);
    grid().Spawn(nullptr);
}

std::string Harness::BoardText() const { return grid().Snapshot().Text(); }

// The index must be valid for hexGroupPrefabs. Surplus numbers are ignored, and tiles without one
// keep the template's. The group is returned even if the wait for it times out, which is recorded
// as a failure.
eng::GameObject* Harness::SetNextGroup(int templateIndex, const std::vector<int>& numbers) {
    HexGridManager& g = grid();
    if (g.nextHexGroup) world->Destroy(g.nextHexGroup.get());
    eng::GameObject* group = world->Instantiate(*g.hexGroupPrefabs[static_cast<size_t>(templateIndex)]);
    eng::GameObject* hexs = group->GetChild(0);
    for (size_t k = 0; k < numbers.size() && k < static_cast<size_t>(hexs->childCount()); ++k)
        hexs->GetChild(static_cast<int>(k))->GetComponent<Hex>()->HexNumber(numbers[k]);
    group->SetPosition(g.rotator->position());
    g.Spawn(group);
    WaitForGroup();
    return group;
}

bool Harness::WaitForGroup() {
    return RunUntil(
        [&] {
            HexGroup* hg = nextGroup();
            if (!hg || hg->OrderedChildren().empty()) return false;
            // A tile is ready once it has a number of at least 1 and a child object of its own.
            for (auto* t : hg->hexs->children())
                if (t->GetComponent<Hex>()->HexNumber() < 1 || t->childCount() == 0) return false;
            return hg->Action() == HexGroup::Actions::None;
        },
        600, "the next group");
}

// These accessors search on every call, so they follow a reloaded scene, but they dereference the
// result and need the scene's objects to exist.
HexGridManager& Harness::grid() const { return *world->Find(names::kHexGridManager)->GetComponent<HexGridManager>(); }
ScoreManager& Harness::score() const { return *world->Find(names::kCanvas)->GetComponent<ScoreManager>(); }
ComboMananger& Harness::combo() const { return *world->Find(names::kCanvas)->GetComponent<ComboMananger>(); }
CoinManager& Harness::coins() const { return *world->Find(names::kCoin)->GetComponent<CoinManager>(); }
ConnectionManager& Harness::connections() const {
    return *world->Find(names::kConnectionManager)->GetComponent<ConnectionManager>();
}
GameManager& Harness::game() const { return *GameManager::InstanceIn(*world); }
PanelManager& Harness::panels() const { return *world->Find(names::kCanvas)->GetComponent<PanelManager>(); }

HexGroup* Harness::nextGroup() const {
    eng::GameObject* g = grid().nextHexGroup.get();
    return g ? g->GetComponent<HexGroup>() : nullptr;
}

int Harness::number(int x, int y) const {
    Hex* h = grid().HexAt(x, y);
    return h ? h->HexNumber() : 0;
}

namespace {
constexpr const char* kMark = "?";
// A whole number this small is exact in a float, so comparing with != is reliable.
constexpr float kMaskMark = 12345;
}  // namespace

// Overwrites one displayed value of each power-up; RefreshedSinceMark then reports which of them
// the game has written again.
void Harness::MarkPowerUps() {
    world->FindObjectOfType<TrashController>(true)->priceText->text = kMark;
    world->FindObjectOfType<HammerController>(true)->priceText->text = kMark;
    world->FindObjectOfType<UndoController>(true)->number->text = kMark;
    world->FindObjectOfType<SurpriseBoxController>(true)->mask->anchoredPosition.y = kMaskMark;
}

Harness::Refreshed Harness::RefreshedSinceMark() const {
    return {world->FindObjectOfType<TrashController>(true)->priceText->text != kMark,
            world->FindObjectOfType<HammerController>(true)->priceText->text != kMark,
            world->FindObjectOfType<UndoController>(true)->number->text != kMark,
            world->FindObjectOfType<SurpriseBoxController>(true)->mask->anchoredPosition.y != kMaskMark};
}

std::vector<eng::GameObject*> Harness::LiveConnectors() const {
    std::vector<eng::GameObject*> out;
    // Entries can be empty or refer to destroyed objects, and both are left out.
    for (const auto& r : connections().Connections())
        if (r && !r->destroyed()) out.push_back(r.get());
    return out;
}

std::string Harness::Board(const std::vector<std::string>& rowsTopFirst) {
    std::string text;
    for (int y = 0; y < HexGridManager::row; ++y) {
        if (y) text += ';';
        // Rows come top first but the text starts at y = 0, so the first string is written last.
        // Missing rows and short ones are filled with empty cells: ".2B" becomes "0,2,10" followed
        // by zeros.
        int i = HexGridManager::row - 1 - y;
        std::string r = i < static_cast<int>(rowsTopFirst.size()) ? rowsTopFirst[static_cast<size_t>(i)] : "";
        for (int x = 0; x < HexGridManager::column; ++x) {
            if (x) text += ',';
            char c = x < static_cast<int>(r.size()) ? r[static_cast<size_t>(x)] : '.';
            text += c == '.' ? "0" : c == 'B' ? "10" : std::string(1, c);
        }
    }
    return text;
}

std::string Harness::EmptyBoard() { return Board({}); }

}  // namespace ambrel::test
