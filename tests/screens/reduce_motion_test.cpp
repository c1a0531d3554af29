// Reduce motion leaves the game's timing alone and only stills decoration.
#include <gtest/gtest.h>

#include "board/scene_names.h"
#include "engine/motion.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;

struct Outcome {
    std::string board;
    int score = 0;
    int frames = 0;
};

// The same chain (a merge of three 2s into a 3 that merges again) with the switch on or off.
Outcome Play(bool reduce) {
    Harness h(5, false);
    h.settings.SetInt(eng::MotionPreference::Key, reduce ? 1 : 0);
    h.LoadScene();
    h.SetBoard(Harness::Board({"2.3....", ".2.3..."}));
    h.SetNextGroup(0, {2, 1, 1});
    h.DragAndRelease({0, 6.5f});
    Outcome o;
    EXPECT_TRUE(h.RunUntilIdle());
    o.frames = static_cast<int>(h.world->time().frameCount);
    o.board = h.BoardText();
    o.score = h.score().Score();
    return o;
}

TEST(ReduceMotion, TheGameTakesTheSameCourseFrameForFrame) {
    Outcome full = Play(false), still = Play(true);
    EXPECT_GT(full.score, 0);  // the chain ran
    EXPECT_EQ(full.board, still.board);
    EXPECT_EQ(full.score, still.score);
    EXPECT_EQ(full.frames, still.frames);
}

TEST(ReduceMotion, PopupsOpenWithoutGrowing) {
    for (bool reduce : {false, true}) {
        Harness h(1, false);
        h.settings.SetInt(eng::MotionPreference::Key, reduce ? 1 : 0);
        h.LoadScene(Harness::Begin::AsLaunched);
        h.world->Find(names::kCanvas)->GetComponent<PanelManager>()->ShowSettingsPanel();
        h.Step(2);
        float scale = h.world->Find(names::kSettingsPanel)->FindChild("Card")->localScale().x;
        if (reduce)
            EXPECT_FLOAT_EQ(scale, 1.0f);
        else
            EXPECT_LT(scale, 1.0f);
    }
}

}  // namespace
}  // namespace ambrel
