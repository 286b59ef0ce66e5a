/*
 * Passes an answer straight to its callback, or queues it by answer name until HandOver is given a
 * callback for that name.
 */
#include "platform/HeldAnswers.h"

#include <vector>

#include "engine/Debug.h"

namespace platform {

void HeldAnswers::Deliver(const StringAction& callback, std::string_view answer, std::string_view field,
                          const std::string& msg) {
    if (callback) {
        Report(callback, msg);
        return;
    }
    // With 16 kept, the 17th answer pushes out the first. The bound is shared by all answer names,
    // so one kind can displace another.
    if (kept_.size() == kMaxKept) {
        engine::Debug::LogWarning(receiver_ + ": more than " + std::to_string(kMaxKept) +
                                  " answers wait for Lua; the oldest, " + kept_.front().first + "(" +
                                  kept_.front().second + "), is dropped");
        kept_.pop_front();
    }
    engine::Debug::LogWarning(receiver_ + ": " + std::string(answer) + " arrived before Lua set " + std::string(field) +
                              "; it is kept until then");
    kept_.emplace_back(std::string(answer), msg);
}

void HeldAnswers::HandOver(const StringAction& callback, std::string_view answer) {
    // An empty callback leaves the queue untouched.
    if (!callback) return;
    // Taken out first: the callback may set fields again, or answer more.
    std::vector<std::string> due;
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->first == answer) {
            due.push_back(std::move(it->second));
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    // The parameter may refer to the very field a callback overwrites; the copy stays valid
    // through the loop.
    StringAction cb = callback;
    for (auto& msg : due) cb(msg);
}

}  // namespace platform
