// The statistics screen: the numbers of every game played, a chart of the last 50 scores
// and how often each tile was a game's highest, drawn as bars in the skin's colours.
#include <algorithm>
#include <array>

#include "engine/world.h"
#include "resolution/score_manager.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"
#include "screens/skins.h"
#include "session/daily_challenge.h"
#include "session/statistics.h"

namespace ambrel {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

constexpr Vec2 kChart{800, 190};
constexpr Vec2 kTilesChart{800, 150};
constexpr float kTileBarWidth = 70;
// Rows of two figures each, so there are 2 * kRows values and captions.
constexpr int kRows = 6;

// A bar standing on its box's floor: its height follows the value, its colour the skin.
struct Bar {
    eng::RectTransform* rect = nullptr;
    SkinColor* colour = nullptr;
};

// Keeps no figures of its own: both refresh hooks read the settings again and write the result
// into the widgets. BuildStatisticsPanel fills in the pointers, and each is checked for null
// before use.
class StatisticsPanel : public eng::Component {
public:
    PanelManager* panels = nullptr;  // set in the scene
    std::array<eng::Text*, 2 * kRows> values{};
    std::array<Bar, stats::kChartScores> scoreBars{};
    std::array<Bar, 9> tileBars{};
    std::array<eng::Text*, 9> tileCounts{};
    eng::Text* chartEmpty = nullptr;

    void OnEnable() override { Refresh(); }
    void OnDrawAhead() override { Refresh(); }
    void Update() override {
        // Back closes this panel only while it is the last popup opened, so a popup above it gets
        // the key first.
        if (world().input().backDown && panels && panels->IsLastOpenedPopup(&gameObject())) OnClickClose();
    }
    void OnClickClose() {
        if (panels) panels->CloseStatisticsPanel();
    }

    void Refresh() {
        auto& s = world().settings();
        const stats::Totals t = stats::Read(s);
        const daily::Streak streak{s.GetString(daily::KeyStreakDay), s.GetInt(daily::KeyStreak, 0),
                                   s.GetInt(daily::KeyLongest, 0)};
        DailyChallenge* daily = DailyChallenge::InstanceIn(world());
        const std::string today = daily ? daily->Today() : "";
        // The order must match the captions in BuildStatisticsPanel, as the two lists are joined
        // by index alone. Best is the larger of the statistics' own best and the one the score
        // manager stores, so the panel does not show less than either.
        const std::string shown[2 * kRows] = {
            daily::Grouped(t.games),
            daily::Grouped(std::max(t.best, s.GetInt(ScoreManager::PrefsBestScore, 0))),
            daily::Grouped(t.Average()),
            daily::Grouped(t.LastTenAverage()),
            std::to_string(t.highestTile),
            daily::Grouped(t.merges),
            daily::Grouped(t.bombs),
            std::to_string(t.longestCombo),
            daily::Grouped(t.powerUps),
            stats::Duration(t.seconds),
            std::to_string(daily::ShownStreak(streak, today)),
            std::to_string(streak.longest),
        };
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i]) values[i]->text = shown[i];

        // The last scores from the left, the newest at the right; the best reaches the top.
        const int top = t.scores.empty() ? 1 : std::max(1, *std::max_element(t.scores.begin(), t.scores.end()));
        // Empty slots come first: with 50 slots and 3 scores, first is 47 and the scores fill
        // slots 47 to 49. The subtraction is unsigned, so there must be no more scores than slots.
        const size_t first = stats::kChartScores - t.scores.size();
        for (size_t i = 0; i < scoreBars.size(); ++i) {
            const int v = i >= first ? t.scores[i - first] : 0;
            const bool newest = i + 1 == scoreBars.size() && !t.scores.empty();
            // With a best of 2000, a score of 500 gives 190 * 500 / 2000 = 47.5. A score of 10
            // would give 0.95 and is raised to 4 so that it can be seen. A game that scored 0 also
            // gets 4, while a slot without a game gets 0 and is hidden. top is at least 1, so the
            // division holds when all scores are 0.
            SetBar(scoreBars[i], i >= first ? std::max(4.0f, kChart.y * v / top) : 0.0f,
                   newest ? PaletteSlot::Hud : PaletteSlot::Accent);
        }
        if (chartEmpty) chartEmpty->gameObject().SetActive(t.scores.empty());
        const int most = std::max(1, *std::max_element(t.tiles.begin(), t.tiles.end()));
        for (size_t i = 0; i < tileBars.size(); ++i) {
            // The tallest bar reaches 110 of the chart's 150, which leaves 40 for the count label,
            // 36 high. Unlike a score of 0, a tile with no games has no bar and a blank count.
            // Index 0 is tile 1, so the tile slots must be consecutive.
            SetBar(tileBars[i], t.tiles[i] ? std::max(4.0f, (kTilesChart.y - 40) * t.tiles[i] / most) : 0.0f,
                   static_cast<PaletteSlot>(static_cast<int>(PaletteSlot::Tile1) + static_cast<int>(i)));
            if (tileCounts[i]) tileCounts[i]->text = t.tiles[i] ? daily::Grouped(t.tiles[i]) : "";
        }
    }

private:
    // A bar of height 0 is switched off. The slot is plain data, so OnSkin has to follow the write
    // for the component to act on it.
    static void SetBar(Bar& bar, float height, PaletteSlot slot) {
        if (!bar.rect) return;
        bar.rect->sizeDelta.y = height;
        bar.rect->gameObject().SetActive(height > 0);
        if (bar.colour) {
            bar.colour->slot = slot;
            bar.colour->OnSkin();
        }
    }
};

// Anchor and pivot both sit at the bottom edge, so changing the height alone makes the bar grow
// upwards from the floor. Its SkinColor is added here by hand: FollowSkin then leaves the bar
// alone, and Refresh is free to change the slot.
Bar MakeBar(eng::World& w, GameObject* box, float x, float width, const Palette& skin) {
    GameObject* o = ui::Rect(w, "Bar", box, {0.5f, 0}, {x, 0}, {width, 0});
    o->GetComponent<eng::RectTransform>()->pivot = {0.5f, 0};
    ui::Picture(o, eng::Shape::Rect, skin.accent);
    auto* follow = o->AddComponent<SkinColor>();
    follow->slot = PaletteSlot::Accent;
    return {o->GetComponent<eng::RectTransform>(), follow};
}

}  // namespace

// The component sits on the popup's root, not on the card, because the root is what the back key
// check compares with the last opened popup.
eng::GameObject* BuildStatisticsPanel(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, "StatisticsPanel", {940, 1300}, "Statistics");
    GameObject* root = card->parent();
    auto* sp = root->AddComponent<StatisticsPanel>();
    sp->panels = ctx.panels;
    ui::CloseCorner(ctx, card, [sp] { sp->OnClickClose(); });

    const char* captions[2 * kRows] = {"Games", "Best",      "Average",   "Last ten",  "Highest tile", "Merges",
                                       "Bombs", "Top combo", "Power-ups", "Play time", "Daily streak", "Best streak"};
    for (int i = 0; i < 2 * kRows; ++i) {
        // Even indices go left and odd ones right, two to a row: index 3 lands at x 230, y 445 -
        // 64 = 381. The rows are 60 high, which leaves a gap of 4.
        const float x = i % 2 == 0 ? -230.0f : 230.0f, y = 445.0f - 64.0f * static_cast<float>(i / 2);
        GameObject* row = ui::Rect(w, "StatRow", card, {0.5f, 0.5f}, {x, y}, {440, 60});
        ui::Label(row, "Caption", captions[i], 32, skin.hud, {-100, 0}, {240, 56});
        sp->values[static_cast<size_t>(i)] = ui::Label(row, "Value", "0", 32, skin.accent, {125, 0}, {190, 56});
    }

    ui::Label(card, "ChartCaption", "Last 50 scores", 40, skin.hud, {0, 60}, {700, 56});
    // The backing is 20 larger than the chart each way, a margin of 10 on every side of the bars.
    GameObject* chart = ui::Rect(w, "ScoreChart", card, {0.5f, 0.5f}, {0, -65}, {kChart.x + 20, kChart.y + 20});
    ui::Panel(chart, skin.background, 20)->raycastTarget = false;
    GameObject* bars = ui::Rect(w, "Bars", chart, {0.5f, 0.5f}, {0, 0}, kChart);
    // With 50 scores each step is 16 wide and each bar 12. The half step centres a bar in its
    // share, so the first stands at -392 and the last at 392.
    const float step = kChart.x / stats::kChartScores;
    for (int i = 0; i < stats::kChartScores; ++i)
        sp->scoreBars[static_cast<size_t>(i)] =
            MakeBar(w, bars, -kChart.x * 0.5f + step * (static_cast<float>(i) + 0.5f), step - 4, skin);
    sp->chartEmpty = ui::Label(chart, "ChartEmpty", "No games yet", 38, skin.hud, {0, 0}, {600, 56});

    ui::Label(card, "TilesCaption", "Highest tile per game", 40, skin.hud, {0, -222}, {700, 56});
    GameObject* tiles =
        ui::Rect(w, "TileChart", card, {0.5f, 0.5f}, {0, -347}, {kTilesChart.x + 20, kTilesChart.y + 20});
    ui::Panel(tiles, skin.background, 20)->raycastTarget = false;
    GameObject* tileBars = ui::Rect(w, "Bars", tiles, {0.5f, 0.5f}, {0, 0}, kTilesChart);
    const float tileStep = kTilesChart.x / 9;
    for (int i = 0; i < 9; ++i) {
        // The same x places the bar, its count and the tile face. That lines them up because the
        // chart and the card share a centre line; the fifth tile falls at 0.
        const float x = -kTilesChart.x * 0.5f + tileStep * (static_cast<float>(i) + 0.5f);
        sp->tileBars[static_cast<size_t>(i)] = MakeBar(w, tileBars, x, kTileBarWidth, skin);
        GameObject* face = ui::Rect(w, "TileFace", card, {0.5f, 0.5f}, {x, -480}, {76, 66});
        ui::Picture(face, eng::Shape::Hexagon, skin.tile[static_cast<size_t>(i)]);
        // Being a child of the hexagon lets FollowSkin pair the number's colour with that tile's
        // own text slot.
        auto* number = ui::Label(face, "Number", std::to_string(i + 1), 36, skin.tileText[static_cast<size_t>(i)],
                                 {0, 0}, {70, 56});
        (void)number;
        sp->tileCounts[static_cast<size_t>(i)] =
            ui::Label(tileBars, "Count", "", 28, skin.hud, {x, kTilesChart.y * 0.5f - 18}, {tileStep, 36});
    }
    return root;
}

}  // namespace ambrel
