#pragma once
// How one field type is read from template JSON, copied between instances and written back.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Reflection.h"

namespace engine {

class GameObject;
class Component;
class Transform;

// Maps objects of a source tree to their copies, so that references inside a copied tree point
// into the copy.
using RefMap = std::unordered_map<const Object*, Object*>;

// Collects what cannot be done while a tree is read: references to objects not yet built.
class FieldContext {
public:
    explicit FieldContext(std::string where) : where_(std::move(where)) {}
    // Resolves a path relative to the tree's root ("" is the root) once the tree is complete.
    void Defer(std::function<void()> fixup) { fixups_.push_back(std::move(fixup)); }
    void RunFixups();
    GameObject* Resolve(const std::string& path) const;
    void SetRoot(GameObject* root) { root_ = root; }
    void Warn(const std::string& text) const;
    void Fail(const std::string& field, const std::string& text) const;

private:
    std::string where_;
    GameObject* root_ = nullptr;
    std::vector<std::function<void()>> fixups_;
};

// Resolution helpers implemented where GameObject is complete.
Object* ResolveObjectRef(FieldContext& ctx, const nlohmann::json& j, const std::type_info& want,
                         Object* (*cast)(GameObject*));
std::string RefPath(const nlohmann::json& j);

template <class T, class = void> struct FieldCodec;

template <class T>
struct FieldCodecBase {
    static void Copy(T& dst, const T& src, const RefMap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_same_v<T, std::string>>>
    : FieldCodecBase<T> {
    static void Read(T& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        try {
            out = j.get<T>();
        } catch (const std::exception& e) {
            ctx.Fail(name, e.what());
        }
    }
    static nlohmann::json Write(const T& v) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : FieldCodecBase<E> {
    static void Read(E& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (j.is_number_integer()) {
            out = E(j.get<int>());
            return;
        }
        if constexpr (Described<E>) {
            if (j.is_string()) {
                struct V : VisitorBase {
                    std::string want;
                    E* out;
                    bool found = false;
                    void Value(std::string_view n, E e) {
                        if (n == want) *out = e, found = true;
                    }
                } v;
                v.want = j.get<std::string>();
                v.out = &out;
                Reflect<E>::Describe(v);
                if (!v.found) ctx.Fail(name, "unknown value " + v.want);
                return;
            }
        }
        ctx.Fail(name, "enum value expected");
    }
    static nlohmann::json Write(const E& v) { return int(v); }
};

namespace detail {
inline bool FloatArray(const nlohmann::json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace detail

#define ENGINE_FLOAT_CODEC(Type, N, ...)                                                              \
    template <>                                                                                       \
    struct FieldCodec<Type> : FieldCodecBase<Type> {                                                  \
        static void Read(Type& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) { \
            float f[N];                                                                               \
            if (!detail::FloatArray(j, f, N)) return ctx.Fail(name, #N " numbers expected");          \
            out = Type(__VA_ARGS__);                                                                  \
        }                                                                                             \
        static nlohmann::json Write(const Type& v);                                                   \
    };
ENGINE_FLOAT_CODEC(Vector2, 2, f[0], f[1])
ENGINE_FLOAT_CODEC(Vector3, 3, f[0], f[1], f[2])
ENGINE_FLOAT_CODEC(Vector4, 4, f[0], f[1], f[2], f[3])
ENGINE_FLOAT_CODEC(Rect, 4, f[0], f[1], f[2], f[3])
#undef ENGINE_FLOAT_CODEC

// A rotation is written as Euler degrees [x, y, z] or as a quaternion [x, y, z, w].
template <>
struct FieldCodec<Quaternion> : FieldCodecBase<Quaternion> {
    static void Read(Quaternion& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static nlohmann::json Write(const Quaternion& v);
};

// Colours as [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> : FieldCodecBase<Color> {
    static void Read(Color& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static nlohmann::json Write(const Color& v);
};
template <>
struct FieldCodec<Color32> : FieldCodecBase<Color32> {
    static void Read(Color32& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static nlohmann::json Write(const Color32& v);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (!j.is_array()) return ctx.Fail(name, "array expected");
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if constexpr (std::is_pointer_v<T>) {
                // Pointers fill in after the tree is built; keep the slot index.
                FieldCodec<T>::ReadInto(out, i, j[i], ctx, name);
            } else {
                FieldCodec<T>::Read(out[i], j[i], ctx, name + "[" + std::to_string(i) + "]");
            }
        }
    }
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, const RefMap& refs) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(dst[i], src[i], refs);
    }
    static nlohmann::json Write(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (auto& x : v) a.push_back(FieldCodec<T>::Write(x));
        return a;
    }
};

// References to objects of the same tree: a path from the root ("" for the root itself), or
// {"ref": path}. A component reference takes that component of the object at the path.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static Object* Cast(GameObject* go);
    static void Read(T*& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        T** slot = &out;
        nlohmann::json ref = j;
        ctx.Defer([slot, ref, &ctx, name] {
            Object* o = ResolveObjectRef(ctx, ref, typeid(T), &Cast);
            if (!o) ctx.Warn("reference '" + RefPath(ref) + "' of field " + name + " not found");
            *slot = static_cast<T*>(o);
        });
    }
    static void ReadInto(std::vector<T*>& vec, size_t i, const nlohmann::json& j, FieldContext& ctx,
                         const std::string& name) {
        std::vector<T*>* v = &vec;
        nlohmann::json ref = j;
        ctx.Defer([v, i, ref, &ctx, name] {
            Object* o = ResolveObjectRef(ctx, ref, typeid(T), &Cast);
            if (!o) ctx.Warn("reference '" + RefPath(ref) + "' of field " + name + " not found");
            (*v)[i] = static_cast<T*>(o);
        });
    }
    static void Copy(T*& dst, T* const& src, const RefMap& refs) {
        auto it = refs.find(src);
        dst = it != refs.end() ? static_cast<T*>(it->second) : src;
    }
    static nlohmann::json Write(T* const& v) { return v ? nlohmann::json(v->GetName()) : nlohmann::json(); }
};

// Plain described records (not engine objects) nest as JSON objects.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Object, T> && Described<T> &&
                                      std::is_default_constructible_v<T>>>
    : FieldCodecBase<T> {
    struct ReadV : VisitorBase {
        T& obj;
        const nlohmann::json& j;
        FieldContext& ctx;
        ReadV(T& o, const nlohmann::json& jj, FieldContext& c) : obj(o), j(jj), ctx(c) {}
        template <class C, class M> void Field(std::string_view n, M C::*m) {
            auto it = j.find(std::string(n));
            if (it != j.end()) FieldCodec<M>::Read(obj.*m, *it, ctx, std::string(n));
        }
    };
    static void Read(T& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (!j.is_object()) return ctx.Fail(name, "object expected");
        ReadV v(out, j, ctx);
        Reflect<T>::Describe(v);
    }
    struct WriteV : VisitorBase {
        const T& obj;
        nlohmann::json& out;
        WriteV(const T& o, nlohmann::json& j) : obj(o), out(j) {}
        template <class C, class M> void Field(std::string_view n, M C::*m) {
            out[std::string(n)] = FieldCodec<M>::Write(obj.*m);
        }
    };
    static nlohmann::json Write(const T& v) {
        nlohmann::json j = nlohmann::json::object();
        WriteV w(v, j);
        Reflect<T>::Describe(w);
        return j;
    }
};

// Fields of a type without a codec (callbacks, caches) are not template data: skip them.
template <class T, class>
struct FieldCodec {
    static void Read(T&, const nlohmann::json&, FieldContext& ctx, const std::string& name) {
        ctx.Warn("field " + name + " cannot be set from a template");
    }
    static void Copy(T& dst, const T& src, const RefMap&) {
        if constexpr (std::is_copy_assignable_v<T>) dst = src;
    }
    static nlohmann::json Write(const T&) { return nullptr; }
};

}  // namespace engine
