#pragma once
// Lua numbers to host integers.
#include <cmath>
#include <limits>

namespace luabind::detail {

// Doubles beyond the integer type's range saturate to its ends, NaN gives 0, the rest is cut
// towards zero; nothing is undefined.
template <class I> I NumberToInt(double d) {
    using Lim = std::numeric_limits<I>;
    if (std::isnan(d)) return 0;
    // Both ends are exact doubles or round up to the next power of two, so every d strictly
    // between them converts.
    if (d <= static_cast<double>(Lim::min())) return Lim::min();
    if (d >= static_cast<double>(Lim::max())) return Lim::max();
    return static_cast<I>(d);
}

}  // namespace luabind::detail
