#pragma once
// Byte arrays as the network engine passes them around; "none" is an empty optional.
#include <cstdint>
#include <optional>
#include <vector>

namespace netengine {

using Bytes = std::vector<uint8_t>;
using OptBytes = std::optional<Bytes>;

}  // namespace netengine
