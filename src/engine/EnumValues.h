#pragma once
// The declared values of an enum, with their names, so that data can be checked against them.
//
// An enum described with Reflect<E> (v.Value("Name", E::Name)) is taken from its description.
// Any other enum is read from its declaration: the compiler names an enumerator in a template
// argument and prints a cast for any other value, probed over -128..255 (within the underlying
// type). An enum with values only outside that range needs a description.
#include <array>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

template <class E> struct EnumValue {
    std::string_view name;
    E value;
};

namespace detail {

template <auto V> constexpr std::string_view EnumeratorName() {
    // GCC: "... [with auto V = ns::Mode::Dev; std::string_view = ...]", or "(ns::Mode)99" for a
    // value without an enumerator; clang: "... [V = ns::Mode::Dev]", or "(ns::Mode)99".
    std::string_view p = __PRETTY_FUNCTION__;
    size_t start = p.find("V = ");
    if (start == std::string_view::npos) return {};
    start += 4;
    size_t end = p.find_first_of(";]", start);
    std::string_view v = p.substr(start, end - start);
    if (v.empty() || v[0] == '(' || v[0] == '-' || (v[0] >= '0' && v[0] <= '9')) return {};
    size_t colon = v.rfind("::");
    return colon == std::string_view::npos ? v : v.substr(colon + 2);
}

template <class E> struct EnumProbe {
    using U = std::underlying_type_t<E>;
    static constexpr long long lo = std::max<long long>(-128, static_cast<long long>(std::numeric_limits<U>::min()));
    static constexpr long long hi = std::min<long long>(255, static_cast<long long>(std::numeric_limits<U>::max()));
    static constexpr size_t count = size_t(hi - lo + 1);

    template <size_t... I> static constexpr auto All(std::index_sequence<I...>) {
        return std::array<EnumValue<E>, count>{
            EnumValue<E>{EnumeratorName<static_cast<E>(lo + static_cast<long long>(I))>(),
                         static_cast<E>(lo + static_cast<long long>(I))}...};
    }
    static constexpr auto all = All(std::make_index_sequence<count>{});
    static constexpr size_t found = [] {
        size_t n = 0;
        for (auto& v : all) n += v.name.empty() ? 0 : 1;
        return n;
    }();
    // Only the enumerators are kept in the program.
    static constexpr auto values = [] {
        std::array<EnumValue<E>, found> out{};
        size_t n = 0;
        for (auto& v : all)
            if (!v.name.empty()) out[n++] = v;
        return out;
    }();
};

}  // namespace detail

// In declaration order for a described enum, in value order otherwise.
template <class E> const std::vector<EnumValue<E>>& EnumValues() {
    static_assert(std::is_enum_v<E>);
    static const std::vector<EnumValue<E>> values = [] {
        std::vector<EnumValue<E>> out;
        if constexpr (Described<E>) {
            struct V : VisitorBase {
                std::vector<EnumValue<E>>* out;
                void Value(std::string_view n, E e) { out->push_back({n, e}); }
            } v;
            v.out = &out;
            Reflect<E>::Describe(v);
        } else {
            static_assert(detail::EnumProbe<E>::found > 0,
                          "no values of this enum lie in -128..255: describe them with engine::Reflect<E>");
            out.assign(detail::EnumProbe<E>::values.begin(), detail::EnumProbe<E>::values.end());
        }
        return out;
    }();
    return values;
}

}  // namespace engine
