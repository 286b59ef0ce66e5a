/*
 * Expands a format string in one left-to-right pass. FormatInt64 settles doubled braces first,
 * then passes the spec of a placeholder to ApplySpec, which builds the number's text or refuses. A
 * refusal is not an error: the brace is copied as an ordinary character and the scan goes on right
 * after it.
 */
#include "ui/SafeFormat.h"

#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

namespace ui {
namespace {

// Expects bare digits with no sign. A comma goes in wherever the digits still to come are a
// multiple of three, so "1234567" gives "1,234,567".
std::string Grouped(const std::string& digits) {
    std::string out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[size_t(i)];
    }
    return out;
}

// One spec; false when it is not one of ours.
bool ApplySpec(const std::string& spec, int64_t v, std::string& out) {
    if (spec.empty()) {
        out = fmt::format("{}", v);
        return true;
    }
    char kind = char(std::toupper(static_cast<unsigned char>(spec[0])));
    std::string digits = spec.substr(1);
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // At most two digits keeps atoi in range and padding to 99 characters; "D100" is refused.
    if (digits.size() > 2) return false;
    int prec = digits.empty() ? -1 : std::atoi(digits.c_str());
    bool neg = v < 0;
    // Magnitude without overflow for the smallest value.
    uint64_t mag = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    std::string sign = neg ? "-" : "";
    switch (kind) {
        case 'D': {
            std::string d = fmt::format("{}", mag);
            // Zeros are added before the sign, so -5 with "D3" gives "-005".
            if (prec > int(d.size())) d.insert(0, size_t(prec) - d.size(), '0');
            out = sign + d;
            return true;
        }
        case 'G': out = fmt::format("{}", v); return true;
        case 'N':
        case 'F': {
            std::string d = fmt::format("{}", mag);
            if (kind == 'N') d = Grouped(d);
            // The fraction is only zeros: 1234 gives "1,234.00" with "N" and "1,234" with "N0".
            int places = prec < 0 ? 2 : prec;
            out = sign + d + (places > 0 ? "." + std::string(size_t(places), '0') : "");
            return true;
        }
        case 'X': {
            // Negatives show their 64-bit two's complement, so -1 gives sixteen f digits.
            std::string h = spec[0] == 'x' ? fmt::format("{:x}", uint64_t(v)) : fmt::format("{:X}", uint64_t(v));
            if (prec > int(h.size())) h.insert(0, size_t(prec) - h.size(), '0');
            out = h;
            return true;
        }
        default: return false;
    }
}

}  // namespace

std::string FormatInt64(const std::string& format, int64_t value) {
    std::string out;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        // Tested before placeholders, so "{{0}}" yields the text "{0}".
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i);
            if (close != std::string::npos) {
                std::string inner = format.substr(i + 1, close - i - 1);
                std::string text;
                bool ok = false;
                if (inner == "0") ok = ApplySpec("", value, text);
                else if (inner.rfind("0:", 0) == 0) ok = ApplySpec(inner.substr(2), value, text);
                if (ok) {
                    out += text;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only one character is passed over, so a later placeholder still works: "{a{0}" with 7
        // gives "{a7".
        out += c;
        ++i;
    }
    return out;
}

}  // namespace ui
