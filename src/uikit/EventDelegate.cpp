/*
 * Runs and edits lists of callbacks whose entries are told apart by an id from one shared counter;
 * a copied entry keeps its id.
 */
#include "uikit/EventDelegate.h"

#include <algorithm>

namespace uikit {
namespace {
// Raised before use, so ids start at 1 and 0 is left to default-constructed delegates.
uint64_t nextId = 0;
}

EventDelegate::EventDelegate(Callback cb, bool shot) : callback(std::move(cb)), oneShot(shot), id_(++nextId) {}

void EventDelegate::Execute() const {
    if (callback) callback();
}

void EventDelegate::Execute(std::vector<EventDelegate>& list) {
    if (list.empty()) return;
    // Runs from a copy, because a handler may change the list and so invalidate references into
    // it.
    std::vector<EventDelegate> run = list;
    std::erase_if(list, [&](const EventDelegate& d) {
        return d.oneShot && std::any_of(run.begin(), run.end(), [&](auto& r) { return r.id_ == d.id_; });
    });
    for (auto& d : run) d.Execute();
}

void EventDelegate::Set(std::vector<EventDelegate>& list, Callback cb) {
    list.clear();
    if (cb) list.emplace_back(std::move(cb));
}

EventDelegate& EventDelegate::Add(std::vector<EventDelegate>& list, Callback cb, bool oneShot) {
    list.emplace_back(std::move(cb), oneShot);
    // The reference holds only until the list next reallocates or drops the entry.
    return list.back();
}

bool EventDelegate::Remove(std::vector<EventDelegate>& list, const EventDelegate& del) {
    auto before = list.size();
    std::erase_if(list, [&](const EventDelegate& d) { return d.id_ == del.id_; });
    return list.size() != before;
}

}  // namespace uikit
