// The engine rules the game relies on: life cycle, routines, destruction, lookups,
// templates and scene reload.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "platform/headless/headless.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

using Log = std::vector<std::string>;

struct Fixture : ::testing::Test {
    Log log;  // outlives the world, whose teardown still logs
    plat::MemorySettings settings;
    // Declared after the settings because it is given their address: members are destroyed in
    // reverse order, so the world goes first.
    eng::World world{eng::WorldServices{&settings}};
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
};

// Records every life-cycle call into a shared log.
struct Probe : eng::Component {
    // Not owned. The list has to outlive the component, because OnDisable and OnDestroy still
    // write to it during teardown.
    std::vector<std::string>* log;
    std::string id;
    Probe(std::vector<std::string>* l, std::string i) : log(l), id(std::move(i)) {}
    void Awake() override { log->push_back(id + ".Awake"); }
    void OnEnable() override { log->push_back(id + ".OnEnable"); }
    void Start() override { log->push_back(id + ".Start"); }
    void Update() override { log->push_back(id + ".Update"); }
    void OnDisable() override { log->push_back(id + ".OnDisable"); }
    void OnDestroy() override { log->push_back(id + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { log->push_back(id + (p ? ".Pause" : ".Resume")); }
};

TEST_F(Fixture, LifeCycleOrderAndStartOnTheNextFrame) {
    auto* a = world.CreateObject("a");
    a->AddComponent<Probe>(&log, "a");
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"}));  // at once, not on the next frame
    auto* b = world.CreateObject("b");
    b->AddComponent<Probe>(&log, "b");
    log.clear();
    Step();
    // The starts of all new components come before the first update of any of them, so an Update
    // can rely on its neighbours having started.
    EXPECT_EQ(log, (Log{"a.Start", "b.Start", "a.Update", "b.Update"}));
    log.clear();
    Step();
    EXPECT_EQ(log, (Log{"a.Update", "b.Update"}));  // creation order, Start only once
    log.clear();
    // Switching an object off and on takes effect inside the call, with no frame between. Awake
    // and Start belong to the component's first time only and do not come again.
    a->SetActive(false);
    a->SetActive(true);
    world.SendApplicationPause(true);
    EXPECT_EQ(log, (Log{"a.OnDisable", "a.OnEnable", "a.Pause", "b.Pause"}));
    log.clear();
    world.Destroy(a);
    EXPECT_TRUE(log.empty());
    Step();
    // Destroy only marks the object, so it still gets this frame's Update. At the end of the frame
    // it is disabled first and destroyed second.
    EXPECT_EQ(log, (Log{"a.Update", "b.Update", "a.OnDisable", "a.OnDestroy"}));
}

// Two different delays: an object that is inactive, here through its parent, holds back even
// Awake, while a disabled component has had its Awake and holds back only Start and Update.
TEST_F(Fixture, InactiveObjectAwakesWhenFirstActivatedAndDisabledComponentStartsWhenEnabled) {
    auto* parent = world.CreateObject("p");
    parent->SetActive(false);
    auto* child = world.CreateObject("c", parent);
    auto* probe = child->AddComponent<Probe>(&log, "c");
    Step();
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    EXPECT_EQ(log, (Log{"c.Awake", "c.OnEnable"}));
    log.clear();
    // Disabled before its first frame, so Start has not run yet. The two frames that follow must
    // not use it up; it comes later, once the component is enabled.
    probe->SetEnabled(false);
    Step(2);
    EXPECT_EQ(log, (Log{"c.OnDisable"}));
    log.clear();
    probe->SetEnabled(true);
    Step();
    EXPECT_EQ(log, (Log{"c.OnEnable", "c.Start", "c.Update"}));
}

// The builder adds a component to the root before the child exists. Had Awake run at once, as it
// does outside a template, the root could not have found its child there.
TEST_F(Fixture, BuildDefersAwakeUntilTheWholeCopyExists) {
    eng::Template t{"Group", {1, 2, 0}, {}, {1, 1, 1}, [&](eng::GameObject& root) {
                        root.AddComponent<Probe>(&log, "root");
                        log.push_back("built child");
                        auto* c = world.CreateObject("Tile", &root);
                        c->AddComponent<Probe>(&log, "tile");
                    }};
    auto* copy = world.Instantiate(t);
    EXPECT_EQ(copy->name(), "Group(Clone)");
    EXPECT_EQ(copy->position(), (eng::Vec3{1, 2, 0}));
    // After the build the calls go from parent to child, and each object gets Awake and OnEnable
    // together before the next one is reached.
    EXPECT_EQ(log, (Log{"built child", "root.Awake", "root.OnEnable", "tile.Awake", "tile.OnEnable"}));
    log.clear();
    Step();
    EXPECT_EQ(log, (Log{"root.Start", "tile.Start", "root.Update", "tile.Update"}));
}

struct Waiter : eng::Component {
    // The frame numbers at which the routines ran, so a test can tell in which frame a wait ended
    // and not only that it did.
    std::vector<long long> resumedAt;
    eng::Routine WaitGame(double s) {
        co_await eng::Seconds(s);
        resumedAt.push_back(world().time().frameCount);
    }
    eng::Routine WaitReal(double s) {
        co_await eng::RealSeconds(s);
        resumedAt.push_back(world().time().frameCount);
    }
    // Records first and waits afterwards, so it leaves n entries and runs on for one more frame
    // after the last. Started in frame 1, Frames(3) records 1, 2 and 3 and ends in frame 4.
    eng::Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            resumedAt.push_back(world().time().frameCount);
            co_await eng::NextFrame();
        }
    }
    // Keeps the pointer for as long as it waits, so the flag must outlive the routine.
    eng::Routine UntilFlag(bool* flag) {
        co_await eng::Until([flag] { return *flag; });
        resumedAt.push_back(world().time().frameCount);
    }
    std::vector<std::string> order;
    void Update() override { order.push_back("update"); }
    // Gets past its first wait in the frame after it was started, and writes one entry on each
    // side of the drawing, to fix its place between Update and the end of the frame.
    eng::Routine AfterUpdate() {
        co_await eng::NextFrame();
        order.push_back("routine");
        co_await eng::EndOfFrame();
        order.push_back("end of frame");
    }
};

TEST_F(Fixture, RoutinesRunAtOnceThenResumeAfterUpdateWhenTheWaitIsOver) {
    auto* w = world.CreateObject("w")->AddComponent<Waiter>();
    Step();  // frame 1
    w->StartCoroutine(w->Frames(3));
    EXPECT_EQ(w->resumedAt, (std::vector<long long>{1}));  // ran up to its first wait at once
    Step(3);
    EXPECT_EQ(w->resumedAt, (std::vector<long long>{1, 2, 3}));
    w->order.clear();
    w->StartCoroutine(w->AfterUpdate());
    bool drawn = false;
    // The callback passed to Frame stands for the drawing. It runs after the routines, so what
    // they change is visible in the same frame, and before routines waiting for the end of the
    // frame.
    world.Frame(kFrame, [&] {
        drawn = true;
        w->order.push_back("draw");
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(w->order, (std::vector<std::string>{"update", "routine", "draw", "end of frame"}));
}

struct Chain : eng::Component {
    std::vector<std::string> log;
    // The name is taken by value so that the routine owns it across its waits.
    eng::Routine Step(std::string name, int frames) {
        log.push_back(name + " starts");
        for (int i = 0; i < frames; ++i) co_await eng::NextFrame();
        log.push_back(name + " ends");
    }
    // Each co_await runs the child to its end before the next line. The three lengths cover a
    // child with several waits, one with none and one with a single wait.
    eng::Routine Steps() {
        co_await Step("a", 2);
        log.push_back("after a");
        co_await Step("b", 0);  // ends before its first wait: no wait at all
        log.push_back("after b");
        co_await Step("c", 1);
        log.push_back("done");
    }
};

TEST_F(Fixture, ARoutineAwaitsItsChildrenAndGoesOnTheMomentEachEnds) {
    auto* c = world.CreateObject("c")->AddComponent<Chain>();
    Step();
    c->StartCoroutine(c->Steps());
    EXPECT_EQ(c->log, (std::vector<std::string>{"a starts"}));
    // The first frame uses up one of a's two waits. The second ends a, and in that same frame the
    // chain runs through the whole of b and into c, which then waits.
    Step(2);
    EXPECT_EQ(c->log,
              (std::vector<std::string>{"a starts", "a ends", "after a", "b starts", "b ends", "after b", "c starts"}));
    EXPECT_EQ(world.runningRoutines(), 2u) << "the chain and its child";
    Step();
    EXPECT_EQ(c->log.back(), "done");
    EXPECT_EQ(world.runningRoutines(), 0u);
}

TEST_F(Fixture, StoppingARoutineStopsTheChildItAwaitsAndDestroyingTheOwnerStopsBoth) {
    auto* c = world.CreateObject("c")->AddComponent<Chain>();
    Step();
    eng::RoutineId id = c->StartCoroutine(c->Steps());
    // The id is that of the outer routine, yet the child it awaits has to stop too. A child left
    // alone would write "a ends" after two frames, well within the five that follow.
    c->StopCoroutine(id);
    Step(5);
    EXPECT_EQ(c->log, (std::vector<std::string>{"a starts"}));
    EXPECT_EQ(world.runningRoutines(), 0u);
    c->StartCoroutine(c->Steps());
    // This time the routines are ended through their owner. They are gone once the frame has
    // removed the object, with no StopCoroutine call.
    world.Destroy(&c->gameObject());
    Step();
    EXPECT_EQ(world.runningRoutines(), 0u);
}

// SecondsToNextWake tells how long the world may sleep without missing anything: infinity when
// nothing is waiting, 0 when the very next frame is needed.
TEST_F(Fixture, TheNextWakeIsTheEarliestTimerAndNowForFrameOrConditionWaits) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Step();
    EXPECT_EQ(world.SecondsToNextWake(), kNever) << "nothing waits";
    auto* w = world.CreateObject("w")->AddComponent<Waiter>();
    EXPECT_EQ(world.SecondsToNextWake(), 0) << "a component still to start";
    Step();
    w->StartCoroutine(w->WaitReal(1.5));
    // The number is in real seconds. The game-time wait added next is due sooner and takes over.
    EXPECT_NEAR(world.SecondsToNextWake(), 1.5, 1e-9);
    w->StartCoroutine(w->WaitGame(0.25));
    EXPECT_NEAR(world.SecondsToNextWake(), 0.25, 1e-9);
    world.time().timeScale = 2;  // an eighth of a real second at double speed
    EXPECT_NEAR(world.SecondsToNextWake(), 0.125, 1e-9);
    world.time().timeScale = 0;  // stopped game time brings nothing due; real time still does
    EXPECT_NEAR(world.SecondsToNextWake(), 1.5, 1e-9);
    world.time().timeScale = 1;
    Step(6);
    // Six frames of 1/60 s have used 0.1 of the 0.25 s; the real-time wait still has 1.4 s left
    // and does not count yet.
    EXPECT_NEAR(world.SecondsToNextWake(), 0.25 - 0.1, 1e-6) << "counts down as frames pass";
    // A frame moves game time on by a third of a second at most, however long the sleep
    // before it: a later game-time timer is reached in steps that long, not overslept.
    Step(10);
    w->Invoke([] {}, 2.0);
    // The call is due in 2 s of game time, but one frame can add only a third of a second to that
    // clock. Sleeping the full 2 s would make the call late, so the answer is limited to a single
    // such step.
    EXPECT_NEAR(world.SecondsToNextWake(), eng::Time::kMaxDelta, 1e-9);
    const double before = world.time().time;
    world.Frame(5.0);
    // Five real seconds passed in this frame, and game time moved by only a third of a second.
    EXPECT_NEAR(world.time().time - before, eng::Time::kMaxDelta, 1e-6);

    bool flag = false;
    auto* c = world.CreateObject("c")->AddComponent<Waiter>();
    Step();
    c->StartCoroutine(c->UntilFlag(&flag));
    EXPECT_EQ(world.SecondsToNextWake(), 0) << "a condition is checked every frame";
    flag = true;
    Step();
    // With the condition met the routine is over, and only timers are left. The wait need no
    // longer be 0.
    EXPECT_GT(world.SecondsToNextWake(), 0);
    c->StartCoroutine(c->Frames(2));
    EXPECT_EQ(world.SecondsToNextWake(), 0) << "a routine stepping frame by frame";
}

// Changes on a clock of its own, as a countdown's text does.
struct Ticker : eng::Component {
    // Seconds handed to WakeIn. The default of 0 asks for every frame, and a test changes it
    // between frames to see the new value take over at the next Update.
    double every = 0;
    bool once = false;  // declares its wake in its first Update only
    int updates = 0;
    void Update() override {
        // With once set, later updates leave the first wake in place, so the test can watch it run
        // down instead of being renewed.
        if (!once || updates == 0) WakeIn(every);
        ++updates;
    }
};

TEST_F(Fixture, AComponentsDeclaredWakeCountsWhileItRuns) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    auto* a = world.CreateObject("a")->AddComponent<Ticker>();
    auto* b = world.CreateObject("b")->AddComponent<Ticker>();
    a->every = 0.9;
    b->every = 1.5;
    Step();
    EXPECT_NEAR(world.SecondsToNextWake(), 0.9, 1e-9) << "the earliest of the components'";
    // After 0.1 s the answer is still 0.9 and not 0.8, because both components declare their wake
    // again in each frame.
    Step(6);
    EXPECT_NEAR(world.SecondsToNextWake(), 0.9, 1e-9) << "each Update replaces the last wake";
    a->every = eng::Component::kNoWake;
    Step();
    EXPECT_NEAR(world.SecondsToNextWake(), 1.5, 1e-9) << "infinity withdraws it";
    b->every = 0;
    Step();
    EXPECT_EQ(world.SecondsToNextWake(), 0) << "0 asks for every frame";
    // From here on the wake of b stays declared, but it counts only while b could run: not while
    // it is disabled, nor while its object is inactive, nor after the object is gone.
    b->SetEnabled(false);
    EXPECT_EQ(world.SecondsToNextWake(), kNever) << "a disabled component's wake does not count";
    b->SetEnabled(true);
    b->gameObject().SetActive(false);
    EXPECT_EQ(world.SecondsToNextWake(), kNever) << "nor one on an inactive object";
    b->gameObject().SetActive(true);
    Step();
    EXPECT_EQ(world.SecondsToNextWake(), 0);
    world.Destroy(&b->gameObject());
    Step();
    EXPECT_EQ(world.SecondsToNextWake(), kNever) << "gone with its object";
    auto* c = world.CreateObject("c")->AddComponent<Ticker>();
    c->every = 3.0;
    c->once = true;
    Step();
    // The whole second is taken off the wake, though game time moves by only a third of a second
    // in such a frame. 3 - 1 leaves 2.
    world.Frame(1.0);  // a still screen's sleep: the wake counts down in real time
    EXPECT_NEAR(world.SecondsToNextWake(), 3.0 - 1.0, 1e-9);
    world.Frame(5.0);
    // The wake lay 2 s ahead and 5 s have passed. The answer stops at 0 and does not turn
    // negative.
    EXPECT_EQ(world.SecondsToNextWake(), 0) << "a wake that has passed asks for the next frame";
}

TEST(Dates, SecondsToTheNextSecondComeFromTheClocksFraction) {
    // A clock with a settable fraction. UnixNow rounds down to the whole second, so the two
    // readings agree on which second it is.
    struct Exact : eng::Clock {
        double now = 0;
        int64_t UnixNow() const override { return static_cast<int64_t>(std::floor(now)); }
        double UnixNowExact() const override { return now; }
        int64_t LocalOffset(int64_t) const override { return 0; }
    } exact;
    eng::Dates dates(&exact);
    // What is left is 1 minus the fraction: 100.25 gives 0.75. Exactly on a second it is a full
    // 1.0 and not 0, so a caller that sleeps this long does not wake again at once.
    for (auto [now, left] : {std::pair{100.0, 1.0}, {100.25, 0.75}, {100.999, 0.001}}) {
        exact.now = now;
        EXPECT_NEAR(dates.SecondsToNextSecond(), left, 1e-9) << now;
    }
    eng::FakeClock whole;
    EXPECT_EQ(eng::Dates(&whole).SecondsToNextSecond(), 1.0) << "a clock of whole seconds";
}

// Both kinds of wait start in the same frame of the same world, so the only difference between
// them is the clock they follow.
TEST_F(Fixture, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    struct Case {
        float scale;
        double game, real;
        long long gameFrame, realFrame;  // frames after the start
    };
    // Frames are the wait divided by the time one frame adds. At scale 0.6 a frame adds 0.01 s of
    // game time, so 0.1 s takes 10 frames, against 6 in real time. The first row ends exactly on a
    // frame, where a small rounding error must not push it to a fourth.
    const Case cases[] = {
        {1.0f, 0.05, 0.05, 3, 3},  // exactly three frames of 1/60 s
        {1.0f, 0.13, 0.13, 8, 8},  // 7.8 frames: the first frame past it
        {0.5f, 0.05, 0.05, 6, 3},  // half speed doubles game waits only
        {0.6f, 0.1, 0.1, 10, 6},
    };
    for (const auto& c : cases) {
        plat::MemorySettings s;
        eng::World wd{eng::WorldServices{&s}};
        wd.time().timeScale = c.scale;
        auto* w = wd.CreateObject("w")->AddComponent<Waiter>();
        wd.Frame(kFrame);
        // Counted from here, after one frame has started the component, so the expected numbers
        // are frames of waiting only.
        long long start = wd.time().frameCount;
        w->StartCoroutine(w->WaitGame(c.game));
        // A second component, so that each wait writes to a list of its own.
        auto* r = wd.CreateObject("r")->AddComponent<Waiter>();
        r->StartCoroutine(r->WaitReal(c.real));
        // Well past the longest wait of 10 frames, which also gives a routine the chance to resume
        // twice and fail the size checks.
        for (int i = 0; i < 30; ++i) wd.Frame(kFrame);
        ASSERT_EQ(w->resumedAt.size(), 1u);
        ASSERT_EQ(r->resumedAt.size(), 1u);
        EXPECT_EQ(w->resumedAt[0] - start, c.gameFrame) << "scale " << c.scale << " game " << c.game;
        EXPECT_EQ(r->resumedAt[0] - start, c.realFrame) << "scale " << c.scale << " real " << c.real;
    }
}

// Only the game's step is cut after a long gap: deltaTime is a third of a second while realtime
// takes the full 2. In the second frame the time scale applies to an ordinary step, giving 1/120
// s.
TEST_F(Fixture, FrameDeltaIsClampedToAThirdOfASecond) {
    world.Frame(2.0);
    EXPECT_FLOAT_EQ(world.time().deltaTime, 1.0f / 3.0f);
    EXPECT_DOUBLE_EQ(world.time().realtime, 2.0);
    world.time().timeScale = 0.5f;
    world.Frame(kFrame);
    EXPECT_FLOAT_EQ(world.time().deltaTime, static_cast<float>(kFrame * 0.5));
}

TEST_F(Fixture, UntilWaitsForItsCondition) {
    auto* w = world.CreateObject("w")->AddComponent<Waiter>();
    bool flag = false;
    w->StartCoroutine(w->UntilFlag(&flag));
    // Five frames with the flag down must leave no entry. The routine then goes on in the first
    // frame after the flag is raised.
    Step(5);
    EXPECT_TRUE(w->resumedAt.empty());
    flag = true;
    Step();
    EXPECT_EQ(w->resumedAt.size(), 1u);
}

// A disabled component keeps its routines running; an object that is inactive, by itself or
// through its parent, loses them for good.
TEST_F(Fixture, RoutinesStopOnDeactivateAndDestroyButNotOnDisable) {
    struct Case {
        const char* what;
        bool runsOn;
    };
    for (const Case c :
         {Case{"disable", true}, Case{"deactivate", false}, Case{"deactivate parent", false}, Case{"destroy", false}}) {
        plat::MemorySettings s;
        eng::World wd{eng::WorldServices{&s}};
        auto* parent = wd.CreateObject("p");
        auto* obj = wd.CreateObject("w", parent);
        auto* w = obj->AddComponent<Waiter>();
        // Far more frames than the test steps through, so if the list stops growing it is because
        // the routine was stopped and not because it finished.
        w->StartCoroutine(w->Frames(100));
        wd.Frame(kFrame);
        std::string what = c.what;
        if (what == "disable") w->SetEnabled(false);
        if (what == "deactivate") obj->SetActive(false);
        if (what == "deactivate parent") parent->SetActive(false);
        if (what == "destroy") wd.Destroy(obj);
        // Read after the change and before the next frame. For "destroy" this is the last moment
        // the component may be read, since the object is removed at the end of that frame.
        size_t before = w->resumedAt.size();
        wd.Frame(kFrame);
        if (what == "destroy") {
            EXPECT_EQ(wd.runningRoutines(), 0u) << what;
            // The component no longer exists, so the check at the bottom, which reads its list,
            // must be skipped for this case.
            continue;
        }
        // Reactivating does not bring a stopped routine back.
        if (what != "disable") (what == "deactivate" ? obj : parent)->SetActive(true);
        wd.Frame(kFrame);
        EXPECT_EQ(w->resumedAt.size() > before, c.runsOn) << what;
    }
}

// ObjRef and Ref are handles that read as empty once their target is gone, whereas the raw
// pointers held here must not be followed after the frame. Destroying the parent takes the child
// and its component along.
TEST_F(Fixture, DestroyTakesEffectAtTheEndOfTheFrameAndReferencesReadEmpty) {
    auto* parent = world.CreateObject("parent");
    auto* child = world.CreateObject("child", parent);
    auto* w = child->AddComponent<Waiter>();
    eng::ObjRef pref = parent, cref = child;
    eng::Ref<Waiter> wref = w;
    // Copied out as a number now, because the old object cannot be asked once it has been removed.
    int id = child->GetInstanceID();
    world.Destroy(parent);
    EXPECT_TRUE(pref);
    EXPECT_TRUE(cref);
    EXPECT_EQ(world.Find("child"), child);  // alive until the frame ends
    Step();
    EXPECT_FALSE(pref);
    EXPECT_FALSE(cref);
    EXPECT_FALSE(wref);
    EXPECT_EQ(world.Find("child"), nullptr);
    auto* again = world.CreateObject("child");
    EXPECT_NE(again->GetInstanceID(), id);  // identifiers are never reused
}

TEST_F(Fixture, DelayedDestroyAndInvokeUseGameTimeAndInvokesDieWithTheirOwner) {
    auto* a = world.CreateObject("a");
    auto* w = a->AddComponent<Waiter>();
    eng::ObjRef ref = a;
    int calls = 0;
    w->Invoke([&] { ++calls; }, 0.1);
    world.Destroy(a, 0.2);
    Step(6);  // 0.1 s
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ref);
    Step(6);
    EXPECT_FALSE(ref);
    auto* b = world.CreateObject("b");
    auto* wb = b->AddComponent<Waiter>();
    wb->Invoke([&] { ++calls; }, 0.1);
    // Without a delay the object goes at the end of the next frame, about 0.017 s in, so its call
    // due at 0.1 s must never come. The count stays at 1.
    world.Destroy(b);
    Step(20);
    EXPECT_EQ(calls, 1);
}

// Logs its end of life and, from it, reaches out as game code might: destroys another
// object, and starts a routine and a delayed call on a component that is going too.
struct Parting : Probe {
    // Optional, unlike goingToo below, which OnDisable uses without a check and which therefore
    // has to be set before the object goes.
    eng::GameObject* alsoDestroy = nullptr;
    Probe* goingToo = nullptr;
    using Probe::Probe;
    // Runs at once up to its wait, so its first entry appears in the middle of the removal. The
    // second must never appear, because the component it was started on is gone by the next frame.
    eng::Routine Linger(Probe* p) {
        p->log->push_back(p->id + ".routine starts");
        co_await eng::NextFrame();
        p->log->push_back(p->id + ".routine resumes");
    }
    // Logs its own entry before reaching out, so the list shows what the extra calls cause after
    // it.
    void OnDisable() override {
        Probe::OnDisable();
        if (alsoDestroy) world().Destroy(alsoDestroy);
        StartCoroutine(Linger(this));
        goingToo->StartCoroutine(Linger(goingToo));
        // The lambda copies the log pointer and the id instead of capturing this, so that it could
        // still write its entry if it were wrongly called after the component is gone.
        Invoke([l = log, i = id] { l->push_back(i + ".invoked"); }, 0);
        goingToo->Invoke([l = log, i = goingToo->id] { l->push_back(i + ".invoked"); }, 0);
    }
};

// The tree is removed while one of its own components destroys, starts and schedules more. The
// test fixes three things: the order of the calls, that each object gets them only once, and that
// nothing started along the way survives.
TEST_F(Fixture, RemovalRunsEndOfLifeCallsInOrderAndNothingOfTheGoneCallsBackLater) {
    // a ─┬─ a1 ── a11      b      c
    //    └─ a2
    auto* a = world.CreateObject("a");
    a->AddComponent<Probe>(&log, "a");
    auto* a1 = world.CreateObject("a1", a);
    auto* parting = a1->AddComponent<Parting>(&log, "a1");
    auto* a11 = world.CreateObject("a11", a1);
    parting->goingToo = a11->AddComponent<Probe>(&log, "a11");
    auto* a2 = world.CreateObject("a2", a);
    a2->AddComponent<Probe>(&log, "a2");
    auto* b = world.CreateObject("b");
    b->AddComponent<Probe>(&log, "b");
    auto* c = world.CreateObject("c");
    c->AddComponent<Probe>(&log, "c");
    auto* d = world.CreateObject("d");
    d->AddComponent<Probe>(&log, "d");
    // Set only after b exists. The destruction is asked for from OnDisable, while the world is
    // already working through its queue.
    parting->alsoDestroy = b;
    // Gets the starts out of the way, so the list compared below holds one frame's updates and the
    // removal alone.
    Step();
    log.clear();
    // a2 is queued on its own and again with a; it goes once, in the queue's order.
    world.Destroy(a2);
    world.Destroy(a);
    world.Destroy(c);
    Step();
    // The queue is a2, a, c. When a's turn comes, a2 has already gone and is not called again.
    // OnDisable goes down through a, a1 and a11 before any OnDestroy, and b, added during the
    // removal, comes last.
    EXPECT_EQ(log, (Log{"a.Update", "a1.Update", "a11.Update", "a2.Update", "b.Update", "c.Update", "d.Update",
                        "a2.OnDisable", "a2.OnDestroy",
                        // the whole subtree is disabled before any of it is destroyed
                        "a.OnDisable", "a1.OnDisable", "a1.routine starts", "a11.routine starts", "a11.OnDisable",
                        "a.OnDestroy", "a1.OnDestroy", "a11.OnDestroy",  //
                        "c.OnDisable", "c.OnDestroy",
                        // destroyed during the removal: goes in the same frame, after the queue
                        "b.OnDisable", "b.OnDestroy"}));
    // Only d is left, since nothing destroyed it.
    EXPECT_EQ(world.objectCount(), 1u);
    EXPECT_EQ(world.runningRoutines(), 0u);
    log.clear();
    Step(3);
    // Three more frames bring d's updates and nothing else. A late ".routine resumes" or
    // ".invoked" would show up here.
    EXPECT_EQ(log, (Log{"d.Update", "d.Update", "d.Update"}));
}

// Counts its updates; the world's update list must stay in creation order through removals
// anywhere in it, a reload and components added while objects go.
struct Counter : eng::Component {
    std::vector<std::string>* log;
    std::string id;
    Counter(std::vector<std::string>* l, std::string i) : log(l), id(std::move(i)) {}
    void Update() override { log->push_back(id); }
};

struct AddsOnDestroy : eng::Component {
    eng::GameObject* onto = nullptr;
    std::vector<std::string>* log = nullptr;
    // Adds a component to another object in the middle of a removal, when the world's list of
    // updates is itself changing. Both fields must be set before the object goes.
    void OnDestroy() override { onto->AddComponent<Counter>(log, "late"); }
};

TEST_F(Fixture, UpdatesKeepCreationOrderThroughRemovalsAndAReload) {
    world.SetSceneBuilder([&](eng::World& w) {
        for (int i = 0; i < 3; ++i) w.CreateObject("scene")->AddComponent<Counter>(&log, "s" + std::to_string(i));
    });
    world.LoadScene();
    // Survives the reload, so its place in the order can be compared before and after: behind the
    // scene's counters at first, ahead of the new ones later.
    auto* keep = world.CreateObject("keep");
    keep->DontDestroyOnLoad();
    keep->AddComponent<Counter>(&log, "k");
    std::vector<eng::GameObject*> objs;
    for (int i = 0; i < 8; ++i) {
        objs.push_back(world.CreateObject("o"));
        objs.back()->AddComponent<Counter>(&log, "o" + std::to_string(i));
    }
    objs[7]->AddComponent<AddsOnDestroy>()->onto = keep;
    objs[7]->GetComponent<AddsOnDestroy>()->log = &log;
    // Picks the first object, two neighbours and one close to the end, so gaps open at different
    // places in the list at once.
    for (int i : {0, 3, 4, 6}) world.Destroy(objs[static_cast<size_t>(i)]);
    Step();
    log.clear();
    Step();
    // What is left keeps its old order. o7 is still there, so the component it adds on its way out
    // has not appeared yet.
    EXPECT_EQ(log, (Log{"s0", "s1", "s2", "k", "o1", "o2", "o5", "o7"}));
    world.CreateObject("n")->AddComponent<Counter>(&log, "n");
    world.ReloadScene();
    Step();
    log.clear();
    Step();
    // The survivor's components, the late one added while o7 went, then the new scene.
    EXPECT_EQ(log, (Log{"k", "late", "s0", "s1", "s2"}));
}

// The tree is r1 with the children x and mid, mid with the child y, then a second root also named
// x. Searching goes down through r1 before it looks at the next root.
TEST_F(Fixture, LookupsFindActiveObjectsDepthFirstOverRootsInOrder) {
    auto* r1 = world.CreateObject("r1");
    auto* hidden = world.CreateObject("x", r1);
    hidden->SetTag("T");
    auto* deep = world.CreateObject("y", world.CreateObject("mid", r1));
    deep->SetTag("T");
    auto* r2 = world.CreateObject("x");
    r2->SetTag("T");
    // Two objects bear this name, and the one deeper under the first root wins over the later
    // root. Once it is inactive the search passes over it to the second.
    EXPECT_EQ(world.Find("x"), hidden);
    hidden->SetActive(false);
    EXPECT_EQ(world.Find("x"), r2);
    EXPECT_EQ(world.FindWithTag("T"), deep);
    EXPECT_EQ(world.FindGameObjectsWithTag("T"), (std::vector<eng::GameObject*>{deep, r2}));
    r1->SetActive(false);
    EXPECT_EQ(world.Find("y"), nullptr);  // inactive through its parent
    auto* w = deep->AddComponent<Waiter>();
    // The component exists, but its object is inactive through r1, so a search by type does not
    // see it either.
    EXPECT_EQ(world.FindObjectOfType<Waiter>(), nullptr);
    r1->SetActive(true);
    EXPECT_EQ(world.FindObjectOfType<Waiter>(), w);
    EXPECT_EQ(deep->GetComponentInParent<Waiter>(), w);  // includes the object itself
}

// The parent is moved, turned by 90 degrees and doubled in size, so a mistake in any one of the
// three, or in their order, gives a different number.
TEST_F(Fixture, ReparentedChildGoesLastAndKeepsItsWorldPlace) {
    auto* a = world.CreateObject("a");
    a->SetPosition({1, 1, 0});
    a->SetRotation(eng::Quat::AboutZ(90));
    a->SetLocalScale({2, 2, 1});
    auto* b = world.CreateObject("b");
    auto* c = world.CreateObject("c", a);
    b->SetPosition({3, 1, 0});
    b->SetParent(a);
    // c was there first, so b is put behind it at index 1 and does not take the first place.
    EXPECT_EQ(a->GetChild(1), b);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_NEAR(b->position().x, 3, 1e-5);
    EXPECT_NEAR(b->position().y, 1, 1e-5);
    // In the world b lies (2, 0) from a. Turned back by 90 degrees that is (0, -2), and halved it
    // is (0, -1).
    EXPECT_NEAR(b->localPosition().x, 0, 1e-5);  // (2, 0) rotated back and halved
    EXPECT_NEAR(b->localPosition().y, -1, 1e-5);
    c->SetLocalPosition({1, 0, 0});
    // The other way round for c: its local (1, 0) is doubled to (2, 0), turned to (0, 2) and moved
    // by a's (1, 1) to (1, 3).
    EXPECT_NEAR(c->position().x, 1, 1e-5);
    EXPECT_NEAR(c->position().y, 3, 1e-5);
}

TEST_F(Fixture, SlerpTakesTheShortestArc) {
    eng::Quat a = eng::Quat::AboutZ(0), b = eng::Quat::AboutZ(-60);
    // Halfway to -60 is -30, which is read back as 330 because EulerZ gives its angle between 0
    // and 360.
    EXPECT_NEAR(eng::Quat::Slerp(a, b, 0.5f).EulerZ(), 330, 1e-3);
    eng::Quat c = eng::Quat::AboutZ(350), d = eng::Quat::AboutZ(10);
    float mid = eng::Quat::Slerp(c, d, 0.5f).EulerZ();
    // From 350 to 10 the short way passes through 0, while the long way would give 180. Rounding
    // may leave the result a hair below 360 instead of above 0, so both sides are accepted.
    EXPECT_TRUE(mid < 1e-3 || mid > 360 - 1e-3) << mid;
}

TEST_F(Fixture, ReloadKeepsOnlySurvivorsAndBuildsTheSceneAgain) {
    int builds = 0;
    world.SetSceneBuilder([&](eng::World& w) {
        ++builds;
        w.CreateObject("Board");
    });
    world.LoadScene();
    auto* keep = world.CreateObject("Keep");
    keep->DontDestroyOnLoad();
    eng::ObjRef board = world.Find("Board");
    world.ReloadScene();
    EXPECT_TRUE(board);  // at the end of the frame, not before
    Step();
    EXPECT_FALSE(board);
    // One build by LoadScene and one by the reload. A second request acted on by mistake would
    // make it three.
    EXPECT_EQ(builds, 2);
    EXPECT_NE(world.Find("Board"), nullptr);
    EXPECT_EQ(world.Find("Keep"), keep);
}

// Destroys another object from its OnDestroy, as a screen might tidy up a survivor.
struct DestroysOnDestroy : eng::Component {
    eng::GameObject* other = nullptr;
    // Called while the reload is removing the old scene, so the object it marks is one the reload
    // had meant to keep.
    void OnDestroy() override { world().Destroy(other); }
};

TEST_F(Fixture, ObjectsDestroyedWhileAReloadIsUnderWayGoAtTheEndOfTheNextFrame) {
    world.SetSceneBuilder([&](eng::World& w) { w.CreateObject("Board")->AddComponent<Probe>(&log, "board"); });
    world.LoadScene();
    auto* keep = world.CreateObject("Keep");
    keep->DontDestroyOnLoad();
    keep->AddComponent<Probe>(&log, "keep");
    auto* tidy = world.CreateObject("Tidy");
    // This object was not told to survive, so the reload removes it, and its OnDestroy is what
    // marks the survivor.
    tidy->AddComponent<DestroysOnDestroy>()->other = keep;
    Step();
    log.clear();
    // Queued in the frame of the reload: goes first, with its own calls, then the reload.
    world.Destroy(world.Find("Board"));
    world.ReloadScene();
    Step();
    eng::ObjRef kept = keep;
    EXPECT_TRUE(kept);  // marked during the reload, not removed in the middle of it
    // The object already counts as destroyed while the handle still reads as full: being marked
    // and being removed are two separate moments.
    EXPECT_TRUE(keep->destroyed());
    // The old board leaves by the queue before the reload, and the new one is built and enabled at
    // the end of the same frame. Its Start has to wait for the next one.
    EXPECT_EQ(log, (Log{"board.Update", "keep.Update", "board.OnDisable", "board.OnDestroy", "board.Awake",
                        "board.OnEnable"}));
    log.clear();
    Step();
    EXPECT_FALSE(kept);
    // The marked survivor still gets a last Update in this frame and goes at its end, with its
    // end-of-life calls in the usual order.
    EXPECT_EQ(log, (Log{"board.Start", "keep.Update", "board.Update", "keep.OnDisable", "keep.OnDestroy"}));
}

// What a launch keeps beside its scene.
struct RunState {
    bool started = false;
    int builds = 0;
};
// Empty on purpose: the world's slots are chosen by type, so a type is all that is needed.
struct Manager : eng::Component {};

TEST_F(Fixture, AWorldsStateLastsThroughReloadsAndNoOtherWorldSharesIt) {
    world.SetSceneBuilder([](eng::World& w) {
        // The state is made with its default values when it is first asked for, which here is
        // during the first build, so the count starts from 0.
        ++w.State<RunState>().builds;
        w.CreateObject("Board")->AddComponent<Manager>();
    });
    world.LoadScene();
    EXPECT_FALSE(world.State<RunState>().started);
    world.State<RunState>().started = true;
    // A reference to the slot itself, kept across the reload. It is the slot's content that
    // empties when the old scene's object goes, not the slot that disappears.
    auto& slot = world.Slot<Manager>();
    slot = world.Find("Board")->GetComponent<Manager>();
    ASSERT_TRUE(slot);
    world.ReloadScene();
    Step();
    EXPECT_TRUE(world.State<RunState>().started);
    EXPECT_EQ(world.State<RunState>().builds, 2);
    EXPECT_FALSE(slot) << "the slot's object went with the old scene";

    // Opened on the same settings, so anything the first world had stored there would be seen. The
    // state starts from its defaults again, which shows that it lives in the world and not in the
    // settings.
    eng::World next{eng::WorldServices{&settings}};
    EXPECT_FALSE(next.State<RunState>().started);
    EXPECT_EQ(next.State<RunState>().builds, 0);
    EXPECT_FALSE(next.Slot<Manager>());
}

}  // namespace
