#pragma once
// Purchase and consume answers that arrive before Lua has set the callback for them. Dropping
// one would lose a paid purchase until the next restore, so each receiver keeps them, in order
// and up to a bound, and hands them over when Lua sets the callback.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Bridge.h"

namespace platform {

class HeldAnswers {
public:
    static constexpr size_t kMaxKept = 16;

    explicit HeldAnswers(std::string receiver) : receiver_(std::move(receiver)) {}

    // Calls the callback with the answer, or keeps the answer when no callback is set.
    void Deliver(const StringAction& callback, std::string_view answer, std::string_view field, const std::string& msg);
    // Lua has just set `field` to `callback`: hands over, in order, what was kept for it.
    void HandOver(const StringAction& callback, std::string_view answer);
    size_t Kept() const { return kept_.size(); }
    void Clear() { kept_.clear(); }

private:
    std::string receiver_;
    std::deque<std::pair<std::string, std::string>> kept_;  // (answer, message)
};

}  // namespace platform
