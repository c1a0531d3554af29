/*
 * Drives the surprise box from score to prize: points gained since the last opening fill the
 * meter, a full box opens a popup that pauses the game, and a rewarded video there draws coins or
 * undos. The prize is stored as soon as the video succeeds; Get only starts the card's flight and
 * the closing of the popup. The helpers set the score of the last opening as well as the current
 * one, since their difference decides what a press does. The tests then read the result from the
 * scene, the stored counts and the fake SDK's events.
 */
#include "board/scene_names.h"
#include "powerups/powerup_use.h"
#include "tests/powerups/fixture.h"

namespace ambrel::test {
namespace {

// The draw is random, so the helpers read the prize off the popup's cards instead of expecting a
// fixed one.
class SurpriseBox : public PowerUpTest {
protected:
    eng::GameObject* Popup() { return box().surpriseBoxPanel; }
    SurpriseBoxPanel& Panel() { return *Popup()->GetComponent<SurpriseBoxPanel>(); }
    // Score, box opened at 1000 before it, and the meter drawn for it.
    void Meter(int score) {
        box().SurpriseBoxScore(1000);
        h.score().Score(score);
        box().Refresh(score);
        h.Step();
    }
    // Fills the box, opens the popup and watches the video.
    void OpenWithVideo() {
        // With the last opening put at 0, the 500 added points alone fill the box whatever the
        // score was, so this can be repeated within one test.
        box().SurpriseBoxScore(0);
        h.score().Score(h.score().Score() + 500);
        box().Refresh(h.score().Score());
        ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
        ASSERT_TRUE(shown(Popup()));
        ASSERT_TRUE(h.ClickButton("OpenButton"));
        h.Step(2);
        ASSERT_TRUE(Panel().IsSuccessVideo());
    }
    // Empty when neither card is up, which lets a caller tell a missing prize from either kind.
    std::string Shown() { return shown(Panel().cardCoin) ? "coin" : shown(Panel().cardUndo) ? "undo" : ""; }
    // The label must be the card's first child and begin with a number, otherwise std::stoi
    // throws.
    int Amount(eng::GameObject* card) { return std::stoi(card->GetChild(0)->GetComponent<eng::Text>()->text); }
};

TEST_F(SurpriseBox, TheMeterFillsInTenthsOfFiveHundredPoints) {
    struct Case {
        int score;
        float percent;
        float maskY, imageY;
        const char* state;
    };
    // 1240 is 240 points past the opening at 1000, and 240 / 500 is 48 percent. The mask moves by
    // whole tenths of its 140 units, so 48 percent counts as four: -140 + 4 * 14 = -84. The image
    // takes the opposite offset, so the two cancel out. 2300 would be 260 percent and is held at
    // 100.
    const Case cases[] = {
        {1240, 48, -84, 84, "Stop"},
        {1500, 100, 0, 0, "Shake"},
        {1000, 0, -140, 140, "Stop"},
        {2300, 100, 0, 0, "Shake"},
    };
    // One box goes through the cases in order, so 1000 after 1500 also shows that the shaking
    // stops again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Meter(c.score);
        EXPECT_FLOAT_EQ(box().GetFillPercent(c.score), c.percent);
        EXPECT_FLOAT_EQ(box().mask->anchoredPosition.y, c.maskY);
        EXPECT_FLOAT_EQ(box().surpriseBoxActive->anchoredPosition.y, c.imageY);
        EXPECT_EQ(box().animator->state(), c.state);
    }
}

TEST_F(SurpriseBox, PressingAFullBoxOpensThePopupAndPausesTheGame) {
    Meter(1500);
    // Called only to take away the events so far, so that the later check sees what the press
    // reports.
    Events();
    ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
    EXPECT_TRUE(shown(Popup()));
    EXPECT_TRUE(shown(Panel().winAPrizePanel));
    EXPECT_FALSE(shown(Panel().prizePanel));
    EXPECT_EQ(h.game().State(), GameManager::States::Pause);
    EXPECT_TRUE(Has(Events(), "uiInteraction SurpriseBoxButton"));
    ASSERT_TRUE(h.ClickButton("CloseButton"));
    EXPECT_FALSE(shown(Popup()));
    EXPECT_EQ(h.game().State(), GameManager::States::Play);
    EXPECT_EQ(box().animator->state(), "Shake") << "closed without a video: still full";
}

TEST_F(SurpriseBox, BelowFiveHundredPointsAPressOnlyReports) {
    // 499 points past the opening at 1000, one short of the 500 that open the popup.
    Meter(1499);
    Events();
    ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
    EXPECT_FALSE(shown(Popup()));
    const auto* e = h.fakeSdk.LastEvent("uiInteraction");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->params && e->params->Find("surpriseBoxStatus"));
    // The whole list is compared, so a second event of whatever kind fails the test.
    EXPECT_EQ(Events(), (std::vector<std::string>{"uiInteraction SurpriseBoxButton"}));
}

TEST_F(SurpriseBox, AVideoStoresThePrizeAtOnceAndCloseEmptiesTheBox) {
    SetCoins(50);
    const std::string shownCoins = h.coins().coinTexts[0]->text;
    const int undos = UndoController::UndoQty(*h.world);
    OpenWithVideo();
    EXPECT_TRUE(shown(Panel().prizePanel));
    EXPECT_FALSE(shown(Panel().winAPrizePanel));
    const std::string kind = Shown();
    // Either kind is a valid draw; the card shown decides which stored count must have grown.
    ASSERT_FALSE(kind.empty());
    if (kind == "coin")
        EXPECT_EQ(Coins(), 50 + Amount(Panel().cardCoin));
    else
        EXPECT_EQ(UndoController::UndoQty(*h.world), undos + Amount(Panel().cardUndo));
    ASSERT_TRUE(h.ClickButton("CloseButton"));
    // Get was never pressed: after a watched video, closing alone is enough to empty the box.
    EXPECT_EQ(box().animator->state(), "Stop");
    EXPECT_FLOAT_EQ(box().mask->anchoredPosition.y, -140) << "empty again";
    EXPECT_EQ(h.coins().coinTexts[0]->text, shownCoins) << "redrawn only at its next refresh";
}

TEST_F(SurpriseBox, AFailedVideoGrantsNothingAndKeepsTheBoxFull) {
    Meter(1500);
    SetCoins(50);
    h.fakeSdk.rewardedSucceeds = false;
    Events();
    ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
    ASSERT_TRUE(h.ClickButton("OpenButton"));
    h.Step(2);
    // The video is reported even though it failed, unlike the one for Replace, which reports only
    // a success.
    EXPECT_TRUE(Has(Events(), "rvWatched SurpriseBox"));
    EXPECT_TRUE(shown(Panel().winAPrizePanel));
    ASSERT_TRUE(h.ClickButton("CloseButton"));
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(box().animator->state(), "Shake");
}

TEST_F(SurpriseBox, PrizesAreCoinsInTwentiesOrOneToFiveUndosWithEvenChances) {
    int coinPrizes = 0, undoPrizes = 0;
    std::set<int> coinAmounts, undoAmounts;
    // Were the five amounts of a kind equally likely, about 100 draws would miss a given one with
    // a chance of 0.8^100, some 2 in 10 billion, so the exact sets below are a stable check.
    for (int i = 0; i < 200; ++i) {
        OpenWithVideo();
        if (Shown() == "coin") {
            ++coinPrizes;
            coinAmounts.insert(Amount(Panel().cardCoin));
        } else {
            ++undoPrizes;
            undoAmounts.insert(Amount(Panel().cardUndo));
        }
        ASSERT_TRUE(h.ClickButton("CloseButton"));
    }
    EXPECT_EQ(coinAmounts, (std::set<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(undoAmounts, (std::set<int>{1, 2, 3, 4, 5}));
    // 200 draws of a fair coin: 100 each, give or take three deviations.
    EXPECT_NEAR(coinPrizes, 100, 22);
    EXPECT_EQ(coinPrizes + undoPrizes, 200);
}

// The popup closes itself 0.2 s after Get, or the player closes it sooner (Back, the
// close button); the card flies on to where its counter is drawn on the HUD either way.
TEST_F(SurpriseBox, GetSendsTheCardToItsCounterHoweverThePopupCloses) {
    enum class Closer { Itself, Back, CloseButton };
    struct Case {
        const char* kind;
        Closer closer;
    };
    const Case cases[] = {{"coin", Closer::Itself}, {"undo", Closer::Itself},      {"coin", Closer::Back},
                          {"undo", Closer::Back},   {"coin", Closer::CloseButton}, {"undo", Closer::CloseButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " closed by " +
                     (c.closer == Closer::Itself ? "itself"
                      : c.closer == Closer::Back ? "Back"
                                                 : "the close button"));
        SetCoins(50);
        // The kind can't be chosen, so unwanted prizes are closed and drawn again. At even
        // chances, 40 misses in a row come up about once in 2^40 runs.
        for (int tries = 0; tries < 40; ++tries) {
            OpenWithVideo();
            if (Shown() == c.kind) break;
            ASSERT_TRUE(h.ClickButton("CloseButton"));
            h.Step(2);
        }
        ASSERT_EQ(Shown(), c.kind);
        // Where the counters are drawn on the HUD, not the objects that keep their numbers.
        eng::GameObject* target = Shown() == std::string("coin") ? h.world->Find(names::kHudCoinButton)
                                                                 : h.world->Find(powerups::kUndo.button);
        ASSERT_NE(target, nullptr);
        auto* card = Panel().prizeCardRect;
        ASSERT_TRUE(h.ClickButton("GetButton"));
        // The button goes dead at the first press, so one prize starts one flight.
        EXPECT_FALSE(button("GetButton").interactable);
        if (c.closer == Closer::Itself) {
            h.Step(10);
            EXPECT_TRUE(shown(Popup()));
            h.Step(2);
        } else {
            h.Step(4);
            ASSERT_TRUE(shown(Popup()));
            if (c.closer == Closer::Back)
                h.Back();
            else
                ASSERT_TRUE(h.ClickButton("CloseButton"));
            h.Step(8);  // past the 0.2 s at which the popup would have closed itself
        }
        EXPECT_FALSE(shown(Popup())) << "closed";
        EXPECT_TRUE(card->gameObject().activeInHierarchy()) << "the card flies on outside the popup";
        EXPECT_EQ(h.game().State(), GameManager::States::Play);
        // Both paths meet at frame 19 after Get: 12 + 7 when the popup closes itself, 14 + 5
        // otherwise, where 14 is 4 + 8 and two frames for the closing press.
        h.Step(19 - (c.closer == Closer::Itself ? 12 : 14));  // past t = 1: over its counter
        h.world->ui().Layout();
        eng::Vec2 at = h.world->ui().RectOf(card->gameObject()).Center();
        eng::Rect want = h.world->ui().RectOf(*target);
        EXPECT_TRUE(want.Contains(at)) << at.x << "," << at.y << " outside " << want.x << "," << want.y << " " << want.w
                                       << "x" << want.h;
        // 19 + 8 makes the 27 frames of the formula below: 1 - 1.2 * 27 / 60 = 0.46. The margin of
        // 0.03 is one and a half frames of shrinking.
        h.Step(8);  // t passes 1.3 after about 0.43 s
        // The shrink runs on game time: 1.2 of its size per second.
        EXPECT_NEAR(card->gameObject().localScale().x, 1 - 1.2f * 27 / 60.0f, 0.03f);
        // Prizes closed during the tries were stored too, so the expected text comes from the
        // current balance and not from 50 plus one prize.
        EXPECT_EQ(h.coins().coinTexts[0]->text, CoinManager::BalanceText(Coins()))
            << "the counters catch up on arrival";
        EXPECT_EQ(undo().number->text, std::to_string(UndoController::UndoQty(*h.world)));
        EXPECT_FALSE(Panel().prizeCardController->Flying()) << "the flight has ended";
        // The flight took the card out of the popup, and the next opening shows the same card, so
        // it has to be put back.
        EXPECT_EQ(card->gameObject().parent(), Panel().boxOpened->parent()) << "back in the popup for next time";
        EXPECT_EQ(box().animator->state(), "Stop") << "the box is empty again";
        h.Step(2);
    }
}

}  // namespace
}  // namespace ambrel::test
