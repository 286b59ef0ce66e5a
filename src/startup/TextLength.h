#pragma once
// The length rules of settings, records and replies count characters, not bytes.
#include <cstddef>
#include <string_view>

namespace startup {

// Code points of a UTF-8 text: each byte that is not a continuation byte (10xxxxxx) starts
// one, so a stray continuation byte adds nothing and any other malformed byte counts as one.
inline size_t CharacterCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace startup
