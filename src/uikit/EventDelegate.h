#pragma once
// A callback in one of the toolkit's event lists (finished tweens, clicked buttons, changed
// sliders). A one-shot entry is dropped from its list when it runs.
#include <cstdint>
#include <functional>
#include <vector>

namespace uikit {

class EventDelegate {
public:
    using Callback = std::function<void()>;

    EventDelegate() = default;
    explicit EventDelegate(Callback cb, bool oneShot = false);

    Callback callback;
    bool oneShot = false;

    bool isValid() const { return bool(callback); }
    void Execute() const;
    uint64_t id() const { return id_; }

    // Runs the list in order. The entries are those present when it starts: one-shot ones are
    // taken out first, so that a handler may set the list again (a tween restarting itself
    // with a new one-shot handler) without that handler running now.
    static void Execute(std::vector<EventDelegate>& list);
    static void Set(std::vector<EventDelegate>& list, Callback cb);
    static EventDelegate& Add(std::vector<EventDelegate>& list, Callback cb, bool oneShot = false);
    // Removes the entries made from this callback (one bridged from the same Lua function).
    static bool Remove(std::vector<EventDelegate>& list, const EventDelegate& del);

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.template Constructor<Callback>();
        v.template Constructor<Callback, bool>();
        v.Field("oneShot", &EventDelegate::oneShot);
        v.Property("isValid", &EventDelegate::isValid, nullptr);
        v.Method("Execute", static_cast<void (EventDelegate::*)() const>(&EventDelegate::Execute));
    }

private:
    uint64_t id_ = 0;
};

}  // namespace uikit
