// The daily challenge's screen: the day, its best and streaks, a calendar of the last 30
// days, and once the day is played its result card and the share button.
#include <array>

#include "engine/world.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"
#include "screens/skins.h"
#include "session/daily_challenge.h"
#include "session/game_manager.h"

namespace ambrel {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

constexpr int kMarksPerRow = 10;
constexpr float kMarkStep = 78;

// Shows the state of the daily challenge and keeps no copy of it: Refresh reads everything anew
// from the challenge and the settings, so it can run as often as needed. BuildDailyPanel fills in
// the pointers, and each one is checked before use.
class DailyPanel : public eng::Component {
public:
    DailyChallenge* daily = nullptr;  // set in the scene
    PanelManager* panels = nullptr;   // set in the scene
    eng::Text *dateText = nullptr, *bestText = nullptr, *streakText = nullptr, *longestText = nullptr,
              *resultText = nullptr, *playLabel = nullptr;
    GameObject *playButton = nullptr, *shareButton = nullptr;
    // Each day follows the skin in the colour of what it was: played, missed, today.
    std::array<SkinColor*, daily::kCalendarDays> marks{};

    void OnEnable() override { Refresh(); }
    void OnDrawAhead() override { Refresh(); }
    void Update() override {
        // Only the popup opened last answers the back key, so one press doesn't also close a panel
        // lying under another.
        if (world().input().backDown && panels && panels->IsLastOpenedPopup(&gameObject())) OnClickClose();
    }
    void OnClickClose() {
        if (panels) panels->CloseDailyPanel();
    }
    void OnClickPlay() {
        // Checked before closing, so that without a challenge the panel stays open instead of
        // vanishing with nothing started.
        if (!daily) return;
        if (panels) panels->CloseDailyPanel();
        daily->Play();
    }
    void OnClickShare() {
        if (daily) daily->Share();
    }

    void Refresh() {
        if (!daily) return;
        auto& s = world().settings();
        // Read once and passed on, so the status, the streak and the calendar speak of the same
        // day even if midnight UTC passes meanwhile.
        const std::string today = daily->Today();
        const daily::Status status = daily->StatusOf(today);
        const daily::Streak streak = daily->StoredStreak();
        if (dateText) dateText->text = today + " (UTC)";
        if (bestText) bestText->text = daily::Grouped(s.GetInt(daily::KeyBest, 0));
        if (streakText) streakText->text = std::to_string(daily::ShownStreak(streak, today));
        if (longestText) longestText->text = std::to_string(streak.longest);
        const bool finished = status == daily::Status::Finished;
        if (resultText)
            resultText->text =
                finished ? daily->ResultLine() : "One try a day, no power-ups:\nthe same groups for everyone";
        // Both buttons stand in the same place, so exactly one of them may be active: play until
        // the day is finished, share from then on.
        if (playButton) playButton->SetActive(!finished);
        if (shareButton) shareButton->SetActive(finished);
        if (playLabel) playLabel->text = status == daily::Status::UnderWay ? "Resume" : "Play";
        const std::vector<daily::DayScore> days = daily::ParseHistory(s.GetString(daily::KeyHistory));
        auto t = daily::DayNumber(today);
        for (int i = 0; i < daily::kCalendarDays; ++i) {
            SkinColor* mark = marks[static_cast<size_t>(i)];
            // If today's date can't be turned into a day number, the marks keep the colours they
            // had.
            if (!mark || !t) continue;
            // Oldest first: with 30 days, mark 0 is 29 days ago and mark 29 is today.
            const std::string day = daily::DateOfDay(*t - (daily::kCalendarDays - 1 - i));
            bool played = false;
            for (const auto& d : days) played = played || d.date == day;
            // Played is tested first, so today's mark changes from the button colour to the accent
            // once the history holds an entry for it.
            mark->slot = played                          ? PaletteSlot::Accent
                         : i == daily::kCalendarDays - 1 ? PaletteSlot::Button
                                                         : PaletteSlot::Cell;
            // Applies the new slot at once rather than leaving the old colour until the skin next
            // changes.
            mark->OnSkin();
        }
    }
};

}  // namespace

eng::GameObject* BuildDailyPanel(PanelContext& ctx, DailyChallenge* daily) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, "DailyPanel", {920, 1220}, "Daily");
    GameObject* root = card->parent();
    // The component sits on the root, not the card, because the root is the popup that the panel
    // manager is asked about. The button callbacks hold this pointer, so they rely on the panel
    // living as long as its buttons.
    auto* dp = root->AddComponent<DailyPanel>();
    dp->daily = daily;
    dp->panels = ctx.panels;
    ui::CloseCorner(ctx, card, [dp] { dp->OnClickClose(); });
    dp->dateText = ui::Label(card, "DailyDate", "", 52, skin.hud, {0, 430}, {760, 80});

    struct Stat {
        const char* name;
        const char* caption;
        eng::Text** text;
    };
    // Holds the addresses of the panel's text fields, so the loop below can make each box and
    // store its value label in the right field.
    const Stat stats[3] = {{"DailyBest", "Best", &dp->bestText},
                           {"DailyStreak", "Streak", &dp->streakText},
                           {"DailyLongest", "Longest", &dp->longestText}};
    for (int i = 0; i < 3; ++i) {
        // Centres at -280, 0 and 280 with a width of 260 leave gaps of 20 between the boxes.
        GameObject* box = ui::Rect(w, stats[i].name, card, {0.5f, 0.5f}, {-280.0f + 280.0f * i, 280}, {260, 180});
        ui::Panel(box, skin.background, 36)->raycastTarget = false;
        *stats[i].text = ui::Label(box, "Value", "0", 50, skin.accent, {0, 22}, {250, 90});
        ui::Label(box, "Caption", stats[i].caption, 40, skin.hud, {0, -52}, {240, 56});
    }

    ui::Label(card, "CalendarCaption", "Last 30 days", 42, skin.hud, {0, 130}, {700, 60});
    GameObject* calendar = ui::Rect(w, "DailyCalendar", card, {0.5f, 0.5f}, {0, -10}, {kMarkStep * kMarksPerRow, 220});
    for (int i = 0; i < daily::kCalendarDays; ++i) {
        // Fills row by row from the top left: day 13 is row 1, column 3, which puts it at x = (3 -
        // 4.5) * 78 = -117 and y = 70 - 72 - 18 = -20.
        const int row = i / kMarksPerRow, col = i % kMarksPerRow;
        // Odd columns sit half a step lower, as the board's do.
        Vec2 at{(col - (kMarksPerRow - 1) * 0.5f) * kMarkStep, 70.0f - row * 72.0f - (col % 2) * 18.0f};
        GameObject* m = ui::Rect(w, "DayMark", calendar, {0.5f, 0.5f}, at, {72, 62});
        ui::Picture(m, eng::Shape::Hexagon, skin.cell);
        auto* follow = m->AddComponent<SkinColor>();
        follow->slot = PaletteSlot::Cell;
        // Stored under the same index that Refresh uses to work out the date, so the order of the
        // marks is the order of the days.
        dp->marks[static_cast<size_t>(i)] = follow;
    }

    dp->resultText = ui::Label(card, "DailyResult", "", 40, skin.hud, {0, -235}, {840, 130});
    auto* play = ui::MakeButton(w, "DailyPlayButton", card, {0.5f, 0.5f}, {0, -420}, {560, 170}, skin.accent, "",
                                "Resume", InkOn(skin.accent), [dp] { dp->OnClickPlay(); });
    dp->playButton = &play->gameObject();
    // The label is found by its name; if there is none, playLabel stays null and Refresh leaves
    // the button's text alone.
    if (GameObject* label = play->gameObject().FindChild("Label")) dp->playLabel = label->GetComponent<eng::Text>();
    auto* share = ui::MakeButton(w, "DailyShareButton", card, {0.5f, 0.5f}, {0, -420}, {560, 170}, skin.accent, "share",
                                 "Share", InkOn(skin.accent), [dp] { dp->OnClickShare(); });
    dp->shareButton = &share->gameObject();
    // Hidden from the start, so the two overlapping buttons don't both show before the first
    // Refresh.
    share->gameObject().SetActive(false);
    return root;
}

}  // namespace ambrel
