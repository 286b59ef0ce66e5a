/*
 * Fills numbered placeholders in a format string, builds link markup and strips markup again. The
 * two scans go left to right once and copy whatever they do not recognise, so odd input never
 * stops them.
 */
#include "loading/TextFormat.h"

#include <cctype>

namespace loading {

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    const size_t n = format.size();
    for (size_t i = 0; i < n; ++i) {
        char c = format[i];
        // Tested before placeholders, so "{{0}}" gives "{0}" and not an argument.
        if ((c == '{' || c == '}') && i + 1 < n && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            size_t j = i + 1;
            size_t index = 0;
            bool digits = false;
            // The limit keeps index from overflowing: it can reach 9999 at most, and a longer
            // number then meets a digit where the closing brace must be.
            while (j < n && std::isdigit(static_cast<unsigned char>(format[j])) && index < 1000) {
                index = index * 10 + size_t(format[j] - '0');
                digits = true;
                ++j;
            }
            // Moving i to the closing brace skips the item; the inserted argument is not scanned
            // for placeholders of its own.
            if (digits && j < n && format[j] == '}' && index < args.size()) {
                out += args[index];
                i = j;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string LinkMarkup(const std::string& url, const std::string& text) {
    return "[url=" + url + "][ffff44] [u]" + text + "[/u] [-][/url]";
}

namespace {

bool IsHexColour(const std::string& tag) {
    if (tag.size() != 6 && tag.size() != 8) return false;
    for (char c : tag)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool IsStyleTag(const std::string& tag) {
    static const char* const kTags[] = {"-", "b", "/b", "i", "/i", "u", "/u", "s", "/s", "sub", "/sub",
                                        "sup", "/sup", "/url", "c", "/c"};
    for (const char* t : kTags)
        if (tag == t) return true;
    return tag.rfind("url=", 0) == 0 || IsHexColour(tag);
}

}  // namespace

std::string PlainText(const std::string& markup) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] == '[') {
            size_t close = markup.find(']', i + 1);
            // When the bracket opens no known tag, it alone is copied and the scan resumes right
            // behind it, so "[[b]x" gives "[x".
            if (close != std::string::npos && IsStyleTag(markup.substr(i + 1, close - i - 1))) {
                i = close;
                continue;
            }
        }
        out += markup[i];
    }
    return out;
}

}  // namespace loading
