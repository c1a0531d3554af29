// The whole scene on the headless backends: a fake clock of exactly 1/60 s per frame, a
// seeded generator, pointer input at world points, and the board as text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "platform/headless/headless.h"
#include "resolution/coin_manager.h"
#include "resolution/combo_manager.h"
#include "resolution/score_manager.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"
#include "tests/game/fake_sdk.h"

namespace ambrel::test {

class Harness {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    // sdk: another SDK than the scripted fake (the real stand-in, for its own tests).
    // How the scene is left once loaded: a game under way (what most tests want), or the
    // start the game itself chose (the home screen, or a resumed game).
    enum class Begin { Playing, AsLaunched };
    // Each harness is a fresh launch: the once-per-run flags start over.
    explicit Harness(uint64_t seed = 1, bool loadScene = true, eng::PublishingSdk* sdk = nullptr,
                     Begin begin = Begin::Playing);
    ~Harness();
    // Loads the scene (for a harness made without it) and leaves it as the constructor would.
    void LoadScene(Begin begin = Begin::Playing);

    plat::MemorySettings settings;
    eng::FakeClock clock;
    plat::NullSound sound;
    FakeSdk fakeSdk;  // what the world talks to unless another SDK was given
    FakeEngineAnalytics engineAnalytics{fakeSdk};
    FakeDevice device;
    std::unique_ptr<eng::World> world;

    // ---- time
    void Step(int frames = 1);
    // One frame in which the given seconds of real time pass (at most 1/3 s of game time).
    void StepReal(double seconds);
    // Steps until cond holds; fails the test and returns false after maxFrames.
    bool RunUntil(const std::function<bool()>& cond, int maxFrames = 3000, const char* what = "condition");
    // Until no chain runs, the next group waits on the pad and no coin is flying.
    bool RunUntilIdle(int maxFrames = 6000);

    // ---- pointer, at world points (each call is one frame)
    void Press(eng::Vec2 p);
    void Drag(eng::Vec2 p);
    void Release(eng::Vec2 p);
    void Cancel(eng::Vec2 p);   // the system takes the pointer (a gesture): no release of the player's
    void Idle(int frames = 1);  // frames with the pointer up and still
    // Press on the pad, drag in steps to p, release there.
    void DragAndRelease(eng::Vec2 to, int steps = 10);
    // Press and release without moving: a tap.
    void Tap(eng::Vec2 p);
    eng::Vec2 pad() const;

    // ---- UI
    // Presses and releases on the centre of the named object's rectangle.
    bool ClickButton(const std::string& name);
    // The same for a button found under a named parent (many popups have a "CloseButton").
    bool ClickButton(const std::string& parent, const std::string& name);
    // Whether an object by that name is active in the scene.
    bool Shown(const std::string& name) const { return world->Find(name) != nullptr; }
    // The Back key, for one frame.
    void Back();

    // ---- board
    // Replaces the board with the one in a board text (row by row, as saved).
    void SetBoard(const std::string& boardText);
    std::string BoardText() const;
    // Replaces the next group with a copy of template 0 (line) or 1 (star) whose tiles
    // carry the given numbers, and waits until it is on the pad and ready.
    eng::GameObject* SetNextGroup(int templateIndex, const std::vector<int>& numbers);
    // Waits until the next group has started and its tiles carry numbers.
    bool WaitForGroup();
    // Ends the game at finalScore: the board fills so that nothing merges and no
    // group fits, and the next spawn finds no room.
    void EndGame(int finalScore);

    // ---- parts
    HexGridManager& grid() const;
    ScoreManager& score() const;
    ComboMananger& combo() const;
    CoinManager& coins() const;
    ConnectionManager& connections() const;
    GameManager& game() const;
    PanelManager& panels() const;
    HexGroup* nextGroup() const;
    int number(int x, int y) const;  // 0 for an empty cell
    int GetInt(const std::string& key, int def = 0) const { return world->settings().GetInt(key, def); }
    std::string GetString(const std::string& key, const std::string& def = "") const {
        return world->settings().GetString(key, def);
    }
    // Power-up refreshes, seen on the controls: a mark that the next refresh overwrites.
    struct Refreshed {
        bool trash = false, hammer = false, undo = false, box = false;
        bool operator==(const Refreshed&) const = default;
    };
    void MarkPowerUps();
    Refreshed RefreshedSinceMark() const;

    // Live connectors (not marked for removal).
    std::vector<eng::GameObject*> LiveConnectors() const;

    // A board text from rows written top row first, for readable tests: each string holds
    // the seven cells of one row ('.' or a digit, 'B' for a bomb), row 15 first.
    static std::string Board(const std::vector<std::string>& rowsTopFirst);
    static std::string EmptyBoard();

private:
    void PointerFrame(eng::Vec2 p, bool down, bool held, bool up, bool cancelled = false);
    bool ClickObject(eng::GameObject* o, const std::string& what);
};

}  // namespace ambrel::test
