/*
 * Keeps scene objects as a tree whose nodes store only local position, rotation and scale; world
 * values are worked out on request by walking up the parents, so no cached copy can go stale.
 * Components pass routines, delayed calls and enable changes on to the world, which they reach
 * through their owning object, so those calls need an attached component. Changes of state are
 * stored first and reported to the world afterwards.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>

#include "engine/world.h"

namespace eng {

namespace {
// Instance identifiers are never reused within a process.
std::atomic<int> gNextInstanceId{1};
}  // namespace

// Shares the object's handle instead of keeping its address, so the destructor empties every
// reference by clearing one pointer. A null object leaves no handle, which also reads as empty.
ObjRef::ObjRef(GameObject* o) {
    if (o) h_ = o->handle_;
}

World& Component::world() const { return object_->world(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    world().OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

RoutineId Component::StartCoroutine(Routine r) { return world().StartRoutine(this, std::move(r)); }
void Component::StopCoroutine(RoutineId id) { world().StopRoutine(id); }
void Component::StopAllCoroutines() { world().StopRoutinesOf(this); }
void Component::Invoke(std::function<void()> fn, double seconds) { world().AddInvoke(this, std::move(fn), seconds); }

void Component::WakeIn(double realSeconds) {
    // Kept as an absolute moment: at realtime 10, a delay of 2 gives 12 and a negative one gives
    // 10. Infinity fails the comparison and stays kNoWake.
    wakeAt_ = realSeconds < kNoWake ? world().time().realtime + std::max(0.0, realSeconds) : kNoWake;
}

GameObject::GameObject(World* w, std::string name)
    : world_(w), name_(std::move(name)), id_(gNextInstanceId++), handle_(std::make_shared<detail::Handle>()) {
    handle_->obj = this;
}

GameObject::~GameObject() { handle_->obj = nullptr; }

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    // Taken before the flag changes, because the world is handed the old hierarchy state.
    bool was = activeInHierarchy();
    active_ = on;
    world_->OnActivationChanged(this, was);
}

void GameObject::DontDestroyOnLoad() {
    // Only roots survive; a child is carried by its root.
    if (parent_) SetParent(nullptr, true);
    survivesReload_ = true;
}

Vec3 GameObject::position() const { return parent_ ? parent_->TransformPoint(localPos_) : localPos_; }

void GameObject::SetPosition(Vec3 p) { localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * localRot_ : localRot_; }

void GameObject::SetRotation(Quat q) { localRot_ = parent_ ? parent_->rotation().Inverse() * q : q; }

Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale().Scaled(localScale_) : localScale_; }

Vec3 GameObject::TransformPoint(Vec3 local) const {
    // Scale, then rotation, then translation; InverseTransformPoint undoes them in reverse order.
    Vec3 p = rotation().Rotate(local.Scaled(lossyScale()));
    return position() + p;
}

Vec3 GameObject::InverseTransformPoint(Vec3 w) const {
    Vec3 d = rotation().Inverse().Rotate(w - position());
    Vec3 s = lossyScale();
    // An axis scaled to zero cannot be inverted, so it gives 0 instead of dividing by zero.
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void GameObject::SetParent(GameObject* p, bool worldPositionStays) {
    if (p == this) return;
    for (GameObject* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // World values are read while the old parent is still linked; once parent_ changes they would
    // be computed from the new one.
    bool wasActive = activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else {
        world_->SetRoot(this, false);
    }
    parent_ = p;
    if (p)
        p->children_.push_back(this);
    else
        world_->SetRoot(this, true);
    // Otherwise the local values stay as they are and the object moves with its new parent's
    // frame.
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3{1, 1, 1};
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        // A world scale of 2 under a parent scaled by 4 becomes a local scale of 0.5.
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    if (wasActive != activeInHierarchy()) world_->OnActivationChanged(this, wasActive);
}

int GameObject::GetSiblingIndex() const {
    const auto& sib = parent_ ? parent_->children_ : world_->roots();
    auto it = std::find(sib.begin(), sib.end(), this);
    return it == sib.end() ? -1 : static_cast<int>(it - sib.begin());
}

void GameObject::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    sib.push_back(this);
}

void GameObject::SetAsFirstSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    sib.insert(sib.begin(), this);
}

GameObject* GameObject::FindChild(const std::string& n) const {
    for (auto* c : children_)
        if (c->name_ == n) return c;
    return nullptr;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    // The owner is set before Register, since a component finds its world through it.
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->Register(raw);
}

}  // namespace eng
