/*
 * Keeps a scene's objects and components alive and drives them one frame at a time. Components
 * enter through Register, pass through Activate (Awake, OnEnable, a queued Start), get Update
 * calls from Frame, and leave through RemoveObject. Coroutines, delayed calls and delayed destroys
 * sit in lists that Frame checks against its clocks. Callbacks may change these lists while they
 * are being walked, so removal is mostly a mark first (a dead flag, a null slot, a queue entry)
 * and a sweep later. The entry points that run callbacks set gCurrent for their duration, because
 * the awaiters have no other way to reach their world.
 */
#include "engine/world.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/frame_trace.h"
#include "engine/sound.h"
#include "engine/ui.h"

namespace eng {

namespace {
// Awaiters such as Seconds() carry no world pointer and read this one. Code that switches it saves
// the old value and puts it back, so one world's frame can run inside another's.
World* gCurrent = nullptr;
// Deadlines are sums of 1/60 steps; a tiny tolerance keeps 0.05 s at exactly 3 frames.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Held by unique_ptr, so a RoutineEntry pointer stays good while a resumed routine starts others
// and the list grows.
struct World::RoutineEntry {
    Component* owner;
    Routine::Handle h;
    unsigned long long id;
    // Only a mark: the coroutine frame is freed later, by CollectDeadRoutines.
    bool dead = false;
    // Set around resume(), so that a routine that stops itself is not destroyed while its code is
    // still on the stack.
    bool running = false;
    unsigned long long parent = 0;  // the routine that awaits this one
};

namespace detail {
// Turns the relative wait into an absolute deadline at the moment of suspension: Seconds(0.5)
// awaited at game time 10 is due at 10.5. The frame number is kept too, so that RunRoutines can
// hold the routine back until a later frame.
void WaitAwaiter::await_suspend(Routine::Handle h) {
    World* wd = World::Current();
    Wait ww = w;
    ww.sinceFrame = wd->time().frameCount;
    if (ww.kind == Wait::Kind::GameTime) ww.until = wd->time().time + w.until;
    if (ww.kind == Wait::Kind::RealTime) ww.until = wd->time().realtime + w.until;
    h.promise().wait = std::move(ww);
}
}  // namespace detail

// Returning false tells the coroutine machinery not to suspend after all, so a parent whose child
// has already ended carries straight on.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    return World::Current()->AwaitChild(parent, std::move(child));
}

// Until it is awaited, the wait's second field holds a duration; await_suspend adds the clock to
// it.
detail::WaitAwaiter Seconds(double s) { return {Wait{Wait::Kind::GameTime, s, {}, 0}}; }
detail::WaitAwaiter RealSeconds(double s) { return {Wait{Wait::Kind::RealTime, s, {}, 0}}; }
detail::WaitAwaiter NextFrame() { return {Wait{Wait::Kind::Frame, 0, {}, 0}}; }
detail::WaitAwaiter EndOfFrame() { return {Wait{Wait::Kind::EndOfFrame, 0, {}, 0}}; }
detail::WaitAwaiter Until(std::function<bool()> pred) { return {Wait{Wait::Kind::Until, 0, std::move(pred), 0}}; }

// A service left null falls back to a member of this world, so the pointers behind sdk(), device()
// and analytics() are never null. The settings backend has no such fallback.
World::World(const WorldServices& s)
    : random_(s.seed),
      settings_(s.settings),
      dates_(s.clock ? s.clock : &systemClock_),
      sound_(std::make_unique<SoundSystem>(s.sound)),
      ui_(std::make_unique<UiSystem>(*this)),
      sdk_(s.sdk ? s.sdk : &nullSdk_),
      device_(s.device ? s.device : &nullDevice_),
      analytics_(s.analytics ? s.analytics : &nullAnalytics_),
      previous_(gCurrent) {
    gCurrent = this;
}

// OnDisable and OnDestroy run from here, so this world has to be the current one while its objects
// go.
World::~World() {
    World* prev = gCurrent;
    gCurrent = this;
    // Tear down every object, survivors too, with their normal end-of-life calls.
    while (!roots_.empty()) RemoveObject(roots_.back());
    CollectDeadRoutines();
    // If this world was current, the one that was current when it was created takes over;
    // otherwise the current world is left alone.
    gCurrent = (prev == this) ? previous_ : prev;
}

World* World::Current() { return gCurrent; }

// The world owns the object: the parent's child list and the roots hold plain pointers, and
// RemoveObject does the delete.
GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    auto* o = new GameObject(this, name);
    ++objectCount_;
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    return o;
}

// The build bracket holds back Awake until the transform is set and the template's build function
// has added everything.
GameObject* World::Instantiate(const Template& t, GameObject* parent) {
    BeginBuild();
    GameObject* o = CreateObject(t.name + "(Clone)", parent);
    o->SetLocalPosition(t.position);
    o->SetLocalRotation(t.rotation);
    o->SetLocalScale(t.scale);
    if (t.build) t.build(*o);
    EndBuild();
    return o;
}

// Only the scale comes from the template here; its position and rotation give way to the
// arguments.
GameObject* World::Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent) {
    BeginBuild();
    GameObject* o = CreateObject(t.name + "(Clone)", parent);
    o->SetLocalScale(t.scale);
    o->SetPosition(position);
    o->SetRotation(rotation);
    if (t.build) t.build(*o);
    EndBuild();
    return o;
}

// An immediate destroy only queues the object: it stays in the scene, and pointers to it stay
// good, until RemoveDestroyed at the end of the frame. The delay counts in game time, so it stands
// still while the time scale is 0.
void World::Destroy(GameObject* o, double delaySeconds) {
    if (!o) return;
    if (delaySeconds > 0) {
        delayedDestroys_.push_back({ObjRef(o), time_.time + delaySeconds});
        return;
    }
    // Keeps the object from being queued twice.
    if (o->destroyed_) return;
    o->destroyed_ = true;
    destroyQueue_.push_back(o);
}

GameObject* World::Find(const std::string& name) const {
    GameObject* found = nullptr;
    for (auto* r : roots_)
        if (Walk(r, [&](GameObject* o) {
                if (o->name() != name) return false;
                found = o;
                return true;
            }))
            return found;
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    GameObject* found = nullptr;
    for (auto* r : roots_)
        if (Walk(r, [&](GameObject* o) {
                if (o->tag() != tag) return false;
                found = o;
                return true;
            }))
            return found;
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto* r : roots_)
        Walk(r, [&](GameObject* o) {
            if (o->tag() == tag) out.push_back(o);
            // Never stops the walk, so every match is gathered.
            return false;
        });
    return out;
}

void World::BeginBuild() { ++buildDepth_; }

// Only the outermost call does the work. Components whose object is inactive are dropped from the
// list without Awake; OnActivationChanged wakes them when the object is switched on.
void World::EndBuild() {
    if (--buildDepth_ > 0) return;
    // Taken out of the member first, since an Awake may instantiate templates, and that fills and
    // drains pendingAwake_ again during this loop.
    auto pending = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (auto* c : pending)
        if (c->object_ && c->object_->activeInHierarchy()) Activate(c);
}

void World::SetScreenSize(int w, int h) {
    camera_.screenWidth = w;
    camera_.screenHeight = h;
}

void World::SetRoot(GameObject* o, bool isRoot) {
    if (isRoot)
        roots_.push_back(o);
    else
        roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
}

// slot_ remembers the index in components_, so RemoveObject can blank the entry without searching
// for it.
void World::Register(Component* c) {
    c->seq_ = ++seq_;
    c->slot_ = components_.size();
    components_.push_back(c);
    if (buildDepth_ > 0)
        pendingAwake_.push_back(c);
    else if (c->object_->activeInHierarchy())
        Activate(c);
}

// Safe to call repeatedly: each step has its own flag, set before the callback so that a nested
// call does not repeat it.
void World::Activate(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Checked after Awake, which may have disabled the component or deactivated its object.
    if (c->enabled_ && !c->enableCalled_ && c->object_->activeInHierarchy()) {
        c->enableCalled_ = true;
        c->OnEnable();
    }
    // Queued even for a disabled component; RunStarts keeps it waiting until it can start.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStart_.push_back(c);
    }
}

// Called after the flag has changed, with the effective state from before. An object under an
// inactive parent is inactive both before and after, so nothing happens.
void World::OnActivationChanged(GameObject* o, bool wasActive) {
    bool now = o->activeInHierarchy();
    if (now == wasActive) return;
    // Visit the objects whose effective state changed: o and the descendants whose own
    // flags are all set.
    std::vector<GameObject*> stack{o};
    // Gathered in full before any callback runs, because callbacks may alter the hierarchy.
    std::vector<GameObject*> changed;
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // A descendant switched off by its own flag was inactive before and still is, and so is
        // everything beneath it.
        if (g != o && !g->active_) continue;
        changed.push_back(g);
        // Pushed in reverse so that they pop in order: for children A, B the stack takes B then A,
        // and A's whole branch is visited before B.
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto* g : changed) {
        for (auto& up : g->components_) {
            Component* c = up.get();
            if (now) {
                if (buildDepth_ > 0 && !c->awoken_) {
                    // Register may already have queued it during this build.
                    if (std::find(pendingAwake_.begin(), pendingAwake_.end(), c) == pendingAwake_.end())
                        pendingAwake_.push_back(c);
                } else {
                    Activate(c);
                }
            } else {
                // Deactivation ends routines for good; switching the object on again does not
                // resume them.
                StopRoutinesOf(c);
                if (c->enableCalled_) {
                    c->enableCalled_ = false;
                    c->OnDisable();
                }
            }
        }
    }
}

// A component that has not awoken, or whose object is inactive, gets its calls from Activate
// later. Unlike deactivating the object, disabling a component leaves its routines running.
void World::OnEnabledChanged(Component* c) {
    if (!c->object_->activeInHierarchy() || !c->awoken_) return;
    if (c->enabled_ && !c->enableCalled_) {
        c->enableCalled_ = true;
        c->OnEnable();
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            pendingStart_.push_back(c);
        }
    } else if (!c->enabled_ && c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
}

RoutineId World::StartRoutine(Component* owner, Routine r) { return LaunchRoutine(owner, std::move(r), false); }

// Takes over the coroutine and runs it at once, within this call, up to its first wait. If the
// owner's object is inactive, the body never runs and the empty id comes back. Ids start at 1, so
// 0 can stand for no routine.
RoutineId World::LaunchRoutine(Component* owner, Routine r, bool asChild) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (!owner->object_->activeInHierarchy()) {
        h.destroy();
        return {};
    }
    auto e = std::make_unique<RoutineEntry>(RoutineEntry{owner, h, nextRoutineId_++});
    RoutineEntry* raw = e.get();
    h.promise().id = raw->id;
    // Must be listed, with its id in the promise, before the first resume: if the body awaits a
    // child straight away, AwaitChild looks the entry up by that id.
    routines_.push_back(std::move(e));
    World* prev = gCurrent;
    gCurrent = this;
    raw->running = true;
    h.resume();
    raw->running = false;
    if (h.done()) raw->dead = true;
    gCurrent = prev;
    RoutineId id{raw->id};
    // Started from an end-of-life call of a component that is going: it runs up to its
    // first wait, as any routine does, and never resumes (its owner will not be there).
    // A child is stopped with the routine that awaits it.
    if (owner->removing_ && !asChild) StopRoutine(id);
    return id;
}

// Starts the child under the parent's owner, so that stopping the owner's routines takes both.
// When the child is still waiting, the two are linked both ways: Finished follows the parent id
// upwards, StopRoutine follows the awaited child downwards.
bool World::AwaitChild(Routine::Handle parent, Routine child) {
    const unsigned long long parentId = parent.promise().id;
    Component* owner = nullptr;
    for (auto& e : routines_)
        if (e->id == parentId) owner = e->owner;
    if (!owner) return false;
    RoutineId childId = LaunchRoutine(owner, std::move(child), true);
    RoutineEntry* c = nullptr;
    for (auto& e : routines_)
        if (e->id == childId.value) c = e.get();
    if (!c || c->dead) return false;  // ended before its first wait, or never started
    c->parent = parentId;
    Wait w;
    w.kind = Wait::Kind::Child;
    w.child = c->id;
    parent.promise().wait = std::move(w);
    return true;
}

// With G awaiting P and P awaiting C, the end of C resumes P here; if P then ends, the loop goes
// on to G in the same pass. It stops at the first routine that waits again.
void World::Finished(RoutineEntry* e) {
    // A parent resumes in the moment its child ends, and may end with it in turn.
    while (e && e->h.done() && e->parent) {
        RoutineEntry* p = nullptr;
        for (auto& r : routines_)
            if (r->id == e->parent) p = r.get();
        // Resume only a parent that is still waiting for exactly this child.
        if (!p || p->dead || p->h.promise().wait.kind != Wait::Kind::Child || p->h.promise().wait.child != e->id)
            return;
        p->running = true;
        p->h.resume();
        p->running = false;
        if (p->h.done()) p->dead = true;
        e = p;
    }
}

// Only marks the chain dead, so it can be called from inside a running routine. An id of 0 does
// nothing.
void World::StopRoutine(RoutineId id) {
    // With the routine, the child it awaits, and that one's child.
    unsigned long long next = id.value;
    while (next) {
        unsigned long long current = next;
        next = 0;
        for (auto& e : routines_)
            if (e->id == current) {
                e->dead = true;
                if (e->h && !e->h.done() && e->h.promise().wait.kind == Wait::Kind::Child)
                    next = e->h.promise().wait.child;
            }
    }
}

// No need to follow awaited children: they have the same owner as their parent.
void World::StopRoutinesOf(Component* owner) {
    for (auto& e : routines_)
        if (e->owner == owner) e->dead = true;
}

size_t World::runningRoutines() const {
    size_t n = 0;
    for (auto& e : routines_) n += e->dead ? 0 : 1;
    return n;
}

// Takes the smallest delay over everything that waits, and returns 0 early once something needs
// the very next frame.
double World::SecondsToNextWake() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!pendingAwake_.empty() || !destroyQueue_.empty() || reloadRequested_) return 0;
    // Components of inactive objects wait to start until something activates them.
    for (const Component* c : pendingStart_)
        if (c && c->enabled_ && c->object_->activeInHierarchy()) return 0;
    double next = kNever;
    // Game time runs at the time scale; stopped, it never brings anything due. A frame
    // moves it on by Time::kMaxDelta at most however long the wait before it, so a later
    // due time is reached in steps that long.
    auto inGameTime = [&](double due) {
        if (time_.timeScale <= 0) return kNever;
        // Converts game seconds to real ones: due at 12 with the time at 10 and a scale of 2 gives
        // 1 real second, then the cap applies. Overdue work gives 0 rather than a negative delay.
        return std::min(Time::kMaxDelta, std::max(0.0, (due - time_.time) / time_.timeScale));
    };
    for (const auto& e : routines_) {
        if (e->dead) continue;
        const Wait& w = e->h.promise().wait;
        switch (w.kind) {
            case Wait::Kind::GameTime: next = std::min(next, inGameTime(w.until)); break;
            // Not capped, since Frame adds the whole real delta to the real-time clock.
            case Wait::Kind::RealTime: next = std::min(next, std::max(0.0, w.until - time_.realtime)); break;
            case Wait::Kind::Child: break;  // its child's wait counts
            // Waits for a frame, the end of a frame or a condition have no due time to sleep
            // towards.
            default: return 0;
        }
    }
    for (const auto& i : invokes_)
        if (!i.dead) next = std::min(next, inGameTime(i.due));
    for (const auto& d : delayedDestroys_)
        if (d.obj) next = std::min(next, inGameTime(d.due));
    // What components change on a clock of their own.
    for (const Component* c : components_)
        if (c && c->wakeAt_ < Component::kNoWake && c->enabled_ && c->object_->activeInHierarchy())
            next = std::min(next, std::max(0.0, c->wakeAt_ - time_.realtime));
    return std::min(next, sdk_->SecondsToNextWake());
}

// The delay is in game time. Even at 0 the call waits for RunInvokes rather than running here.
void World::AddInvoke(Component* owner, std::function<void()> fn, double seconds) {
    if (owner->removing_) return;  // it would call into a component that is gone
    invokes_.push_back({owner, time_.time + seconds, std::move(fn)});
}

void World::RunStarts() {
    // Components queued by a Start go into the emptied member list and start next frame, not in
    // this loop.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (size_t i = 0; i < pending.size(); ++i) {
        Component* c = pending[i];
        if (!c) continue;
        if (c->enabled_ && c->object_->activeInHierarchy()) {
            // Set before the call; it also lets RunUpdates, which follows, update the component in
            // this same frame.
            c->started_ = true;
            c->startQueued_ = false;
            c->Start();
        } else {
            // Stays waiting until it is enabled and active.
            pendingStart_.push_back(c);
        }
    }
}

void World::RunUpdates() {
    // The count is fixed up front and entries are read by index, because an Update may create
    // components and reallocate the list.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->enabled_) continue;
        if (!c->object_->activeInHierarchy()) continue;
        c->Update();
    }
}

void World::RunInvokes() {
    // Calls added by a callback land beyond n and wait for the next frame, so a call that
    // schedules itself again with no delay cannot loop here.
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].dead || time_.time < invokes_[i].due - kTimeEpsilon) continue;
        invokes_[i].dead = true;
        // Moved out before it is called: the callback may add invokes, and growing the list would
        // move the function while it runs.
        auto fn = std::move(invokes_[i].fn);
        fn();
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.dead; });
    for (auto& d : delayedDestroys_)
        if (d.obj && time_.time >= d.due - kTimeEpsilon) {
            // Only queues the object, which is then removed at the end of this frame. The entry is
            // cleared and swept below, along with those whose object had already gone.
            Destroy(d.obj.get());
            d.obj.reset();
        }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.obj; });
}

// Frame calls this twice: with false before drawing, for all waits but EndOfFrame, and with true
// after drawing, for EndOfFrame alone.
void World::RunRoutines(bool endOfFrame) {
    ++routinePass_;
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead) continue;
        const Wait& w = e->h.promise().wait;
        bool ready = false;
        // A wait begun in frame 7 is looked at from frame 8 on, even Seconds(0). This also holds
        // back a parent that Finished has just resumed and whose entry comes later in this pass.
        bool later = time_.frameCount > w.sinceFrame;
        switch (w.kind) {
            // No check for a later frame, so a routine that reaches this wait during Update goes
            // on after the same frame's draw.
            case Wait::Kind::EndOfFrame: ready = endOfFrame; break;
            case Wait::Kind::None:
            case Wait::Kind::Frame: ready = !endOfFrame && later; break;
            case Wait::Kind::GameTime: ready = !endOfFrame && later && time_.time >= w.until - kTimeEpsilon; break;
            case Wait::Kind::RealTime: ready = !endOfFrame && later && time_.realtime >= w.until - kTimeEpsilon; break;
            case Wait::Kind::Until: ready = !endOfFrame && later && w.pred && w.pred(); break;
            case Wait::Kind::Child: break;  // goes on when its child ends
        }
        // Checked again because the predicate just called may have stopped this very routine.
        if (!ready || e->dead) continue;
        e->running = true;
        e->h.resume();
        e->running = false;
        if (e->h.done()) {
            e->dead = true;
            Finished(routines_[i].get());
        }
    }
}

// Destroying the handle runs the destructors of the coroutine's locals. A routine still on the
// stack is passed over and collected by a later call.
void World::CollectDeadRoutines() {
    for (auto& e : routines_)
        if (e->dead && !e->running && e->h) {
            e->h.destroy();
            e->h = {};
        }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return !e->h; });
}

// Removes an object and its subtree in stages: flag everything, stop routines and invokes, call
// OnDisable throughout, then OnDestroy, then unlink and delete. Every callback therefore runs
// while the whole subtree still exists.
void World::RemoveObject(GameObject* o) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{o};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        subtree.push_back(g);
        g->removing_ = true;
        for (auto* c : g->children_) stack.push_back(c);
    }
    // Flags on the doomed components and objects instead of searching the world's lists for
    // each one: a frame that clears a board, or a reload, removes thousands.
    for (auto* g : subtree)
        for (auto& up : g->components_) up->removing_ = true;
    for (auto& e : routines_)
        if (e->owner->removing_) e->dead = true;
    for (auto& inv : invokes_)
        if (inv.owner->removing_) inv.dead = true;
    for (auto* g : subtree)
        for (auto& up : g->components_) {
            Component* c = up.get();
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
        }
    for (auto* g : subtree)
        for (auto& up : g->components_)
            if (up->awoken_) up->OnDestroy();
    // Routine entries point at their owner, so these must go before the components are deleted.
    CollectDeadRoutines();
    if (o->parent_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), o));
        o->parent_ = nullptr;
    } else {
        SetRoot(o, false);
    }
    // The callbacks above may have queued starts or destroys inside the subtree.
    bool queuedStart = false, queuedDestroy = false;
    for (auto* g : subtree) {
        queuedDestroy = queuedDestroy || g->destroyed_;
        for (auto& up : g->components_) {
            Component* c = up.get();
            queuedStart = queuedStart || c->startQueued_;
            if (c->slot_ < components_.size() && components_[c->slot_] == c) {
                // Blanked rather than erased, which keeps the other components' slot_ values
                // correct until CompactComponents closes the gaps.
                components_[c->slot_] = nullptr;
                firstHole_ = std::min(firstHole_, c->slot_);
            }
        }
    }
    auto isGone = [](const Component* c) { return !c || c->removing_; };
    if (queuedStart) std::erase_if(pendingStart_, isGone);
    if (!pendingAwake_.empty()) std::erase_if(pendingAwake_, isGone);
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.dead; });
    // RemoveDestroyed relies on this to empty its queue. It also drops descendants that were
    // queued themselves, so they are not deleted twice.
    if (queuedDestroy) std::erase_if(destroyQueue_, [](const GameObject* g) { return g->removing_; });
    // The list has each parent ahead of its descendants, so walking it backwards deletes the
    // descendants first.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        (*it)->children_.clear();
        delete *it;
        --objectCount_;
    }
}

// Closes the gaps in creation order and renumbers slot_: with A, null, B, null, C, the hole is at
// 1, B moves to slot 1, C to slot 2, and the size becomes 3.
void World::CompactComponents() {
    // Most frames remove nothing; the list before the first hole stays as it is.
    if (firstHole_ >= components_.size()) {
        firstHole_ = SIZE_MAX;
        return;
    }
    size_t kept = firstHole_;
    for (size_t i = firstHole_; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c) continue;
        c->slot_ = kept;
        components_[kept++] = c;
    }
    components_.resize(kept);
    firstHole_ = SIZE_MAX;
}

// Objects that an OnDisable or OnDestroy destroys join the queue and go in this same loop.
void World::RemoveDestroyed() {
    while (!destroyQueue_.empty()) {
        GameObject* o = destroyQueue_.front();
        RemoveObject(o);  // also drops it (and its subtree) from the queue
    }
    CompactComponents();
}

void World::DoReload() {
    // Cleared first, so a reload requested while the new scene wakes up is kept for the next
    // frame.
    reloadRequested_ = false;
    // Copied out because RemoveObject edits roots_. Only a root's own survive flag is read; its
    // children share its fate.
    std::vector<GameObject*> doomed;
    for (auto* r : roots_)
        if (!r->survivesReload_) doomed.push_back(r);
    for (auto* r : doomed) RemoveObject(r);
    CompactComponents();
    LoadScene();
}

// Sets the current world itself because the first load happens outside Frame. The whole scene is
// one build, so no Awake runs until the builder has returned.
void World::LoadScene() {
    World* prev = gCurrent;
    gCurrent = this;
    BeginBuild();
    if (sceneBuilder_) sceneBuilder_(*this);
    EndBuild();
    ++sceneLoads_;
    gCurrent = prev;
}

void World::Frame(double realDelta, const std::function<void()>& draw) {
    World* prev = gCurrent;
    gCurrent = this;
    ++time_.frameCount;
    time_.realtime += realDelta;
    // Only game time is capped. After a long stall, realtime moves by the full delta, while time
    // moves by Time::kMaxDelta times the time scale at most.
    time_.unscaledDeltaTime = static_cast<float>(std::min(realDelta, Time::kMaxDelta));
    time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
    time_.time += time_.deltaTime;

    // The SDK's overlays sit above the game and take the pointer first.
    sdk_->Update(input_, realDelta, camera_.screenWidth, camera_.screenHeight);
    MarkFrame(FramePhase::Sdk);
    ui_->ProcessInput();
    MarkFrame(FramePhase::Input);
    RunStarts();
    RunUpdates();
    RunInvokes();
    MarkFrame(FramePhase::Update);
    RunRoutines(false);
    CollectDeadRoutines();
    MarkFrame(FramePhase::Routines);
    sound_->Update();
    MarkFrame(FramePhase::Sound);
    // Drawing follows updates and routines, so it shows what they changed in this frame.
    if (draw) draw();
    RunRoutines(true);
    CollectDeadRoutines();
    MarkFrame(FramePhase::LateRoutines);
    // Removal comes after the last callbacks of the frame, so objects destroyed earlier in it
    // stayed valid throughout. The reload follows, once the queue is empty.
    RemoveDestroyed();
    if (reloadRequested_) DoReload();
    MarkFrame(FramePhase::Cleanup);
    gCurrent = prev;
}

// Reaches components on active objects even if they are disabled or have not started yet. Those
// created by a callback during the sweep are not told.
void World::SendApplicationPause(bool paused) {
    World* prev = gCurrent;
    gCurrent = this;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && c->object_->activeInHierarchy()) c->OnApplicationPause(paused);
    gCurrent = prev;
}

void World::SendApplicationQuit() {
    World* prev = gCurrent;
    gCurrent = this;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && c->object_->activeInHierarchy()) c->OnApplicationQuit();
    gCurrent = prev;
}

}  // namespace eng
