#pragma once
// Reads a described record from JSON by member name: each described field takes the member of
// its own name, members the JSON leaves out (or sets to null) keep the record's defaults and
// members the record does not describe are ignored. A member of the wrong kind fails the whole
// read with an error naming the member's path, so a bad reply is never half taken.
//
// Field kinds: bool, 32-bit and other integers (whole numbers in range only), floating point,
// text, lists, optional values, and nested records held by value or by std::shared_ptr.
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Reflection.h"

namespace startup::jsonrecord {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

inline std::string KindOf(const nlohmann::json& j) { return j.type_name(); }

[[noreturn]] inline void Fail(const std::string& path, const char* expected, const nlohmann::json& j) {
    throw Error(path + ": " + expected + " expected, got " + KindOf(j));
}

template <class T> void Read(T& out, const nlohmann::json& j, const std::string& path);

template <class R> struct FieldReader : engine::VisitorBase {
    R& obj;
    const nlohmann::json& j;
    const std::string& path;
    FieldReader(R& o, const nlohmann::json& jj, const std::string& p) : obj(o), j(jj), path(p) {}
    template <class C, class M> void Field(std::string_view name, M C::*member) {
        auto it = j.find(std::string(name));
        if (it == j.end() || it->is_null()) return;
        Read(obj.*member, *it, path + "." + std::string(name));
    }
};

template <class T> void Read(T& out, const nlohmann::json& j, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Fail(path, "true or false", j);
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) Fail(path, "a whole number", j);
        // Both signed and unsigned JSON integers are checked against T's range.
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                throw Error(path + ": " + j.dump() + " is out of range");
            out = static_cast<T>(v);
        } else {
            auto v = j.get<long long>();
            if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
                throw Error(path + ": " + j.dump() + " is out of range");
            out = static_cast<T>(v);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) Fail(path, "a number", j);
        out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Fail(path, "a text", j);
        out = j.get<std::string>();
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Fail(path, "a list", j);
        T list;
        list.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            if (!j[i].is_null()) Read(item, j[i], path + "[" + std::to_string(i) + "]");
            list.push_back(std::move(item));
        }
        out = std::move(list);
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type v{};
        Read(v, j, path);
        out = std::move(v);
    } else if constexpr (IsShared<T>::value) {
        using R = typename T::element_type;
        auto v = std::make_shared<R>();
        Read(*v, j, path);
        out = std::move(v);
    } else {
        static_assert(engine::Described<T>, "a record field must be a described class");
        if (!j.is_object()) Fail(path, "an object", j);
        FieldReader<T> reader(out, j, path);
        engine::Describe<T>(reader);
    }
}

// Parses `text` and reads a record of type R named `what` (the root of the error paths).
template <class R> std::shared_ptr<R> FromText(const std::string& text, const std::string& what) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) throw Error(what + ": the text is not JSON");
    auto record = std::make_shared<R>();
    Read(*record, j, what);
    return record;
}

}  // namespace startup::jsonrecord
