// Scene objects, their transforms and components, weak references and templates.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"

namespace eng {

class World;
class GameObject;
class Component;

namespace detail {
struct Handle {
    GameObject* obj = nullptr;
};
}  // namespace detail

// A weak reference to a scene object: reads as empty once the object has been removed.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(GameObject* o);  // NOLINT: implicit on purpose, like an engine reference
    ObjRef(std::nullptr_t) {}
    GameObject* get() const { return h_ ? h_->obj : nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjRef& o) const { return get() == o.get(); }
    bool operator==(const GameObject* o) const { return get() == o; }
    void reset() { h_.reset(); }

private:
    std::shared_ptr<detail::Handle> h_;
};

// A weak reference to a component; empty once its object has been removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* c);  // NOLINT
    T* get() const { return obj_ ? c_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    void reset() {
        obj_.reset();
        c_ = nullptr;
    }

private:
    ObjRef obj_;
    T* c_ = nullptr;
};

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Routines run at once up to their first wait; they stop when the object is
    // deactivated or removed (not when the component is disabled).
    RoutineId StartCoroutine(Routine r);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();
    // Calls fn after the given seconds of game time; cancelled when the object is removed.
    void Invoke(std::function<void()> fn, double seconds);
    // This component's Update will change what is seen after that many real seconds with
    // nothing else happening (a clock's text turning over): a still screen, which sleeps
    // until an event or the world's next timer, has a frame again by then. Each call
    // replaces the last; 0 asks for every frame, infinity for none. It counts while the
    // component is enabled on an active object.
    void WakeIn(double realSeconds);
    static constexpr double kNoWake = std::numeric_limits<double>::infinity();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Its hidden popup is about to be drawn ahead, as it will look once open
    // (UiSystem::DrawHidden): what OnEnable and Start would show is set now, and nothing
    // else they do (no pause, no analytics), so the card made ahead is the one the opening
    // shows. Called on enabled components of the popup's active objects, parents first.
    virtual void OnDrawAhead() {}

protected:
    Component() = default;

private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;  // OnEnable has run without a matching OnDisable
    bool removing_ = false;      // its object is being removed: no new routines or calls
    long long seq_ = 0;          // creation order
    size_t slot_ = 0;            // its place in the world's update list
    double wakeAt_ = kNoWake;    // WakeIn's moment, world real time
};

class GameObject {
public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }
    int GetInstanceID() const { return id_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    // Marked by Destroy; removed at the end of the frame.
    bool destroyed() const { return destroyed_; }
    void DontDestroyOnLoad();
    bool survivesReload() const { return survivesReload_; }

    // ---- transform
    Vec3 localPosition() const { return localPos_; }
    void SetLocalPosition(Vec3 p) { localPos_ = p; }
    Quat localRotation() const { return localRot_; }
    void SetLocalRotation(Quat q) { localRot_ = q; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 lossyScale() const;
    // Euler z of the world rotation, degrees in [0, 360).
    float eulerZ() const { return rotation().EulerZ(); }
    void SetEulerZ(float degrees) { SetRotation(Quat::AboutZ(degrees)); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    GameObject* parent() const { return parent_; }
    // A child added or re-parented goes last.
    void SetParent(GameObject* p, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Direct child by name, active or not.
    GameObject* FindChild(const std::string& n) const;
    ObjRef ref() const { return ObjRef(const_cast<GameObject*>(this)); }

    // ---- components
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;  // this object first, then its parents
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;  // this object first
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class ObjRef;
    GameObject(World* w, std::string name);
    void AttachComponent(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int id_;
    bool active_ = true;
    bool destroyed_ = false;
    bool removing_ = false;  // in the subtree the world is removing now
    bool survivesReload_ = false;
    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_{1, 1, 1};
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<detail::Handle> handle_;
};

// A named factory with its own default transform. Copies are named "<name>(Clone)".
struct Template {
    std::string name;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    // Builds the copy's children and components under the given root.
    std::function<void(GameObject& root)> build;
    // What the game makes of this template (a group's shape, say), so that code asks this
    // instead of comparing names; 0 when nothing.
    int kind = 0;
};

// ------------------------------------------------------------------ inline templates

template <class T>
Ref<T>::Ref(T* c) : obj_(c ? &c->gameObject() : nullptr), c_(c) {}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : children_) ch->CollectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    CollectInChildren(out, includeInactive);
    return out;
}

}  // namespace eng
