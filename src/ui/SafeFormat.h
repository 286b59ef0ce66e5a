#pragma once
// Composite formatting of one 64-bit integer with a format that scripts may set: only "{0}"
// and "{0:spec}" are placeholders ("D", "Dn", "N", "Nn", "F", "Fn", "X", "xn", "G"); "{{" and
// "}}" are braces; anything else, unknown specs included, is shown as it is written.
#include <cstdint>
#include <string>

namespace ui {

std::string FormatInt64(const std::string& format, int64_t value);

}  // namespace ui
