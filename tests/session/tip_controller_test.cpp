// The first-game tutorial: what each stored progress runs, the drag and tap hints and
// their thresholds, the slow-down after the first launch, the merge watch and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/animator.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;

// A scene loaded over a store that holds the given progress.
std::unique_ptr<Harness> Start(int tipStatus, int isTipIntro = 0) {
    auto h = std::make_unique<Harness>(7, false);
    h->settings.SetInt(TipController::KeyTipStatus, tipStatus);
    h->settings.SetInt(TipController::KeyIsTipIntro, isTipIntro);
    h->LoadScene();
    return h;
}

TipController* Tip(Harness& h) {
    eng::GameObject* o = h.world->Find(names::kTipOverlay);
    return o && !o->destroyed() ? o->GetComponent<TipController>() : nullptr;
}
eng::GameObject* Thumb(Harness& h) {
    return h.world->Find(names::kTipOverlay)->FindChild("ThumbRoot")->FindChild("Thumb");
}
std::string AnimState(Harness& h) { return h.world->Find(names::kTipOverlay)->GetComponent<eng::Animator>()->state(); }
bool ControlOn(HexGroup* g) { return g->gameObject().GetComponent<HexGroupControl>()->enabled(); }

// The "tutorial" events sent so far, as "step/id/type", after checking their keys.
std::vector<std::string> TutorialEvents(Harness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.fakeSdk.events) {
        if (e.name != "tutorial") continue;
        EXPECT_EQ(e.params->Keys(), (std::vector<std::string>{"step", "tutorialStepiD", "tutorialType", "skinName"}));
        out.push_back(e.params->Find("step")->AsText() + "/" +
                      std::to_string(e.params->Find("tutorialStepiD")->AsInt()) + "/" +
                      e.params->Find("tutorialType")->AsText());
    }
    return out;
}

TEST(Tutorial, EachStoredProgressStartsWhereItShould) {
    struct Case {
        int stored;
        bool overlay, thumb, tip1Group;
    };
    const Case cases[] = {
        {0, true, true, true},
        {1, true, true, true},    // tip 1 again: tip 2 follows only a launch
        {2, true, false, false},  // only the merge watch is left
        {3, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto h = Start(c.stored);
        h->Step(2);
        ASSERT_EQ(Tip(*h) != nullptr, c.overlay);
        // Analytics call the game a tutorial from tip 1 on, until a run finds it completed.
        EXPECT_EQ(Launch(*h->world).isMissionTutorial, c.stored < 2);
        if (c.overlay) {
            EXPECT_EQ(Thumb(*h)->activeSelf(), c.thumb);
        }
        EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), c.stored);
        ASSERT_TRUE(h->WaitForGroup());
        if (c.tip1Group) {
            // The first template's copy, waiting where the template stands.
            EXPECT_EQ(h->nextGroup()->gameObject().name(), h->grid().hexGroupPrefabs[0]->name + "(Clone)");
            EXPECT_EQ(h->grid().nextHexGroup->parent(), &h->grid().gameObject());
            EXPECT_EQ(h->world->FindGameObjectsWithTag("HexGroup").size(), 1u);
        }
        // Until completed, new tiles draw only from 1 to 3 (and what the board holds).
        const std::vector<int> full = {1, 2, 3, 4, 5}, first = {1, 2, 3};
        EXPECT_EQ(h->grid().availableHexNumbers, c.stored == 3 ? full : first);
    }
}

TEST(Tutorial, TheDragHintGivesWayBeyondFourTenths) {
    auto h = Start(0);
    ASSERT_TRUE(h->WaitForGroup());
    h->Step(3);
    eng::GameObject& group = *h->grid().nextHexGroup;
    eng::Vec3 home = h->grid().hexGroupPrefabs[0]->position;
    // The pointer is held away from the group, so only the group's distance matters.
    eng::Vec2 away{home.x, 4.0f};
    h->Press(away);
    group.SetPosition(home + eng::Vec3(0, 0.4f, 0));
    h->Drag(away);
    h->Drag(away);
    EXPECT_EQ(AnimState(*h), "TipThumb");
    EXPECT_TRUE(Thumb(*h)->activeSelf());
    group.SetPosition(home + eng::Vec3(0.3f, 0.3f, 0));  // 0.42 away
    h->Drag(away);
    EXPECT_FALSE(Thumb(*h)->activeSelf());
    // Let go without a launch: the hint starts again.
    group.SetPosition(home);
    h->Release(away);
    h->Step(10);
    EXPECT_TRUE(Thumb(*h)->activeSelf());
    EXPECT_EQ(AnimState(*h), "TipThumb");
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 0);
    EXPECT_EQ(TutorialEvents(*h), (std::vector<std::string>{"01started/1/INTRO", "01started/1/INTRO"}));
}

// Launches the tip-1 group and records the time scale of every frame until tip 2 shows.
std::vector<float> LaunchTip1(Harness& h) {
    std::vector<float> scales;
    h.DragAndRelease({3 * HexGridManager::xStep, 5.0f});
    for (int i = 0; i < 600 && AnimState(h) != "TipThumb"; ++i) {
        scales.push_back(h.world->time().timeScale);
        h.Step();
    }
    return scales;
}

TEST(Tutorial, TheFirstLaunchSlowsDownStepByStepThenHandsOverTip2) {
    auto h = Start(0);
    ASSERT_TRUE(h->WaitForGroup());
    std::vector<float> scales = LaunchTip1(*h);
    std::vector<float> steps;
    for (float s : scales)
        if (steps.empty() || std::fabs(steps.back() - s) > 1e-4f) steps.push_back(s);
    const std::vector<float> expected = {1, 0.83f, 0.67f, 0.51f, 0.35f, 0.19f, 1};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], expected[i], 1e-4f) << i;

    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 1);
    // The second template's copy waits on the pad with its control off, the thumb on it.
    HexGroup* g = h->nextGroup();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameObject().name(), h->grid().hexGroupPrefabs[1]->name + "(Clone)");
    EXPECT_FALSE(ControlOn(g));
    EXPECT_TRUE(Thumb(*h)->activeSelf());
    EXPECT_EQ(h->world->Find(names::kTipOverlay)->GetComponent<eng::Animator>()->GetBool("Tap"), true);
}

TEST(Tutorial, OnlyATapWithinEightTenthsTurnsTheSecondGroupOnce) {
    auto h = Start(0);
    ASSERT_TRUE(h->WaitForGroup());
    LaunchTip1(*h);
    ASSERT_TRUE(h->WaitForGroup());
    HexGroup* g = h->nextGroup();
    eng::Vec2 rest = g->DefaultPos().xy();
    float before = g->gameObject().eulerZ();

    h->Tap(rest + eng::Vec2(0.85f, 0));     // outside
    h->Press(rest + eng::Vec2(0, 0.9f));    // pressed outside...
    h->Release(rest + eng::Vec2(0.1f, 0));  // ...released inside
    h->Step(20);
    EXPECT_FALSE(ControlOn(g));
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 1);
    EXPECT_NEAR(g->gameObject().eulerZ(), before, 1e-3f);

    h->Press(rest + eng::Vec2(0.75f, 0));
    h->Release(rest + eng::Vec2(0, 0.75f));
    h->Step(30);
    EXPECT_TRUE(ControlOn(g));
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 2);
    EXPECT_FALSE(Thumb(*h)->activeSelf());
    float turned = std::fmod(before - g->gameObject().eulerZ() + 360.0f, 360.0f);
    EXPECT_NEAR(turned, 60, 0.5f);
    // From now on the group is the player's: a drag launches it.
    h->DragAndRelease({3 * HexGridManager::xStep, 5.0f});
    EXPECT_TRUE(h->grid().Spawnable());
    EXPECT_EQ(TutorialEvents(*h), (std::vector<std::string>{"01started/1/INTRO", "02completed/1/INTRO",
                                                            "01started/2/INTRO", "02completed/2/INTRO"}));
}

// One merge of three 1s at the top of column 0, and the chain run out.
void Merge(Harness& h) {
    h.SetBoard(Harness::Board({"1", ".1", "1"}));
    h.grid().StartDeleteHexs();
    ASSERT_TRUE(h.RunUntilIdle());
}

TEST(Tutorial, TheMergeWatchSlowsTheThirdMergeAndCompletesAfterTheFifth) {
    auto h = Start(2);
    ASSERT_TRUE(h->WaitForGroup());
    std::vector<float> after;
    for (int i = 1; i <= 4; ++i) {
        Merge(*h);
        ASSERT_EQ(h->grid().MergeCount(), i);
        h->Step();
        after.push_back(h->world->time().timeScale);
    }
    EXPECT_EQ(after, (std::vector<float>{1, 1, 0.6f, 1}));
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 2);
    Merge(*h);
    h->Step(15);  // 0.2 s
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 3);
    EXPECT_EQ(Tip(*h), nullptr);
}

TEST(Tutorial, ProgressIsOnlyEverRaisedAndTheResetStartsAMidgameTutorial) {
    // Five merges complete the tutorial whatever tip shows; a later tip cannot lower it.
    auto h = Start(0);
    ASSERT_TRUE(h->WaitForGroup());
    for (int i = 0; i < 5; ++i) Merge(*h);
    h->Step(15);
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 3);

    TipController::ResetTip(*h->world);
    EXPECT_EQ(h->GetInt(TipController::KeyTipStatus), 0);
    EXPECT_EQ(h->GetInt(TipController::KeyIsTipIntro), 1);
    h->world->ReloadScene();
    h->Step(2);
    h->game().Play();  // the reload shows the home screen; play starts the tutorial's game
    h->Step();
    ASSERT_NE(Tip(*h), nullptr);
    EXPECT_EQ(Tip(*h)->TutorialType(), "MIDGAME");
    EXPECT_EQ(h->GetInt(TipController::KeyIsTipIntro), 0);
    // The next one is an intro again.
    h->world->ReloadScene();
    h->Step(2);
    h->game().Play();  // the reload shows the home screen; play starts the tutorial's game
    h->Step();
    EXPECT_EQ(Tip(*h)->TutorialType(), "INTRO");
}

}  // namespace
}  // namespace ambrel

namespace ambrel {
namespace {

TEST(TutorialOverlay, TheFingertipRestsOnTheTaughtGroupOnEveryScreenShape) {
    for (auto [w, hgt] : {std::pair{1080, 1920}, std::pair{768, 1024}, std::pair{720, 1560}, std::pair{1440, 2560}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << hgt);
        auto h = std::make_unique<test::Harness>(7, false);
        h->world->SetScreenSize(w, hgt);
        h->settings.SetInt(TipController::KeyTipStatus, 0);
        h->LoadScene();
        h->Step(3);
        h->world->ui().Layout();
        eng::GameObject* ring =
            h->world->Find(names::kTipOverlay)->FindChild("ThumbRoot")->FindChild("Thumb")->FindChild("Ring");
        eng::Vec2 tip = h->world->ui().RectOf(*ring).Center();
        eng::Vec3 group = h->world->camera().WorldToScreenPoint(h->grid().nextHexGroup->position());
        float tolerance = 0.02f * static_cast<float>(hgt);
        EXPECT_NEAR(tip.x, group.x, tolerance);
        EXPECT_NEAR(tip.y, group.y, tolerance);
    }
}

}  // namespace
}  // namespace ambrel
