// Events as lists of callbacks. A callback made from an object and one of its member
// functions matches any other callback made from the same pair, so a subscriber removes
// its registration with a freshly made callback instead of keeping a token.
#pragma once

#include <cstring>
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace eng {

template <class... A>
class Callback {
public:
    Callback() = default;
    // obj->method(args...); matches any callback made from the same object and method.
    template <class T, class R>
    static Callback Of(T* obj, R (T::*method)(A...)) {
        static_assert(sizeof method <= sizeof(op_), "member pointer larger than expected");
        Callback c;
        c.owner_ = obj;
        c.type_ = typeid(method);
        std::memcpy(c.op_, &method, sizeof method);
        c.fn_ = [obj, method](A... a) { (obj->*method)(a...); };
        return c;
    }
    // A one-off callback: it matches nothing but itself as stored in an event.
    static Callback Lambda(std::function<void(A...)> fn) {
        Callback c;
        c.fn_ = std::move(fn);
        return c;
    }

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(A... a) const {
        if (fn_) fn_(a...);
    }
    bool Matches(const Callback& o) const {
        return owner_ && owner_ == o.owner_ && type_ == o.type_ && std::memcmp(op_, o.op_, sizeof op_) == 0;
    }

private:
    const void* owner_ = nullptr;
    std::type_index type_{typeid(void)};
    alignas(void*) unsigned char op_[2 * sizeof(void*)] = {};
    std::function<void(A...)> fn_;
};

template <class... A>
class Event {
public:
    void Add(Callback<A...> c) { callbacks_.push_back(std::move(c)); }
    // Removes one registration matching c (the first); nothing when none matches.
    void Remove(const Callback<A...>& c) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
            if (it->Matches(c)) {
                callbacks_.erase(it);
                return;
            }
    }
    // Calls every callback registered when the raise began; a handler may add or remove.
    void Raise(A... a) const {
        auto snapshot = callbacks_;
        for (auto& c : snapshot) c(a...);
    }
    size_t size() const { return callbacks_.size(); }
    bool empty() const { return callbacks_.empty(); }

private:
    std::vector<Callback<A...>> callbacks_;
};

}  // namespace eng
