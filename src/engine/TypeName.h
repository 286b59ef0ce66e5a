#pragma once
// A class's one name, as templates, scenes, scripts and messages know it.
//
// It is derived from the class itself: the identifier without its namespaces, nested classes
// joined by dots (content::AssetBundleGroup::Request is "AssetBundleGroup.Request"). A class
// known by another name says so once, in the class:
//
//     static constexpr std::string_view ScriptName = "NetEngine.io.NetEngineWrapper";
#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>

namespace engine {
namespace detail {

template <class T> constexpr std::string_view PrettyName() {
    // GCC: "... [with T = ns::Foo; std::string_view = ...]"; clang: "... [T = ns::Foo]".
    std::string_view p = __PRETTY_FUNCTION__;
    size_t start = p.find("T = ") + 4;
    size_t end = p.find_first_of(";]", start);
    return p.substr(start, end - start);
}

// Namespaces are lower-case by the project's rule, classes are not: drop leading segments that
// start with a lower-case letter, and anonymous namespaces ("{anonymous}", "(anonymous namespace)").
constexpr std::string_view StripNamespaces(std::string_view s) {
    while (!s.empty() && ((s[0] >= 'a' && s[0] <= 'z') || s[0] == '{' || s[0] == '(')) {
        size_t sep = s.find("::");
        if (sep == std::string_view::npos) break;
        s.remove_prefix(sep + 2);
    }
    return s;
}

constexpr size_t DottedLength(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') ++i;
    return n;
}

template <class T> struct DerivedName {
    static constexpr std::string_view source = StripNamespaces(PrettyName<T>());
    static constexpr auto text = [] {
        std::array<char, DottedLength(source) + 1> out{};
        size_t n = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == ':' && i + 1 < source.size() && source[i + 1] == ':') {
                out[n++] = '.';
                ++i;
            } else {
                out[n++] = source[i];
            }
        }
        return out;
    }();
    static constexpr std::string_view value{text.data(), text.size() - 1};
};

template <class T>
concept NamedInClass = requires {
    { T::ScriptName } -> std::convertible_to<std::string_view>;
};

}  // namespace detail

template <class T> constexpr std::string_view TypeNameOf() {
    if constexpr (detail::NamedInClass<T>)
        return T::ScriptName;
    else
        return detail::DerivedName<T>::value;
}

}  // namespace engine
