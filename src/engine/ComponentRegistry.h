#pragma once
// Component types by name, for templates and scenes. Field values come from each type's
// reflection description, so what a template sets is exactly what scripts see.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/Reflection.h"
#include "engine/TypeName.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> apply;
    std::function<void(const Component&, Component&, const RefMap&)> copy;
    std::function<nlohmann::json(const Component&)> save;
};

namespace detail {

template <class T>
struct ApplyVisitor : VisitorBase {
    T& obj;
    const nlohmann::json& fields;
    FieldContext& ctx;
    std::vector<std::string>& seen;
    ApplyVisitor(T& o, const nlohmann::json& f, FieldContext& c, std::vector<std::string>& s)
        : obj(o), fields(f), ctx(c), seen(s) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void Field(std::string_view name, M C::*member) {
        auto it = fields.find(std::string(name));
        if (it == fields.end()) return;
        seen.emplace_back(name);
        FieldCodec<M>::Read(obj.*member, *it, ctx, std::string(name));
    }
};

template <class T>
struct CopyVisitor : VisitorBase {
    const T& src;
    T& dst;
    const RefMap& refs;
    CopyVisitor(const T& s, T& d, const RefMap& r) : src(s), dst(d), refs(r) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void Field(std::string_view, M C::*member) {
        FieldCodec<M>::Copy(dst.*member, src.*member, refs);
    }
};

template <class T>
struct SaveVisitor : VisitorBase {
    const T& obj;
    nlohmann::json& out;
    SaveVisitor(const T& o, nlohmann::json& j) : obj(o), out(j) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void Field(std::string_view name, M C::*member) {
        out[std::string(name)] = FieldCodec<M>::Write(obj.*member);
    }
};

}  // namespace detail

class ComponentRegistry {
public:
    template <class T> static void Register() {
        const std::string name(TypeNameOf<T>());
        ComponentType t;
        t.name = name;
        t.type = typeid(T);
        t.create = [] { return std::unique_ptr<Component>(new T()); };
        t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        t.apply = [name](Component& c, const nlohmann::json& fields, FieldContext& ctx) {
            std::vector<std::string> seen;
            detail::ApplyVisitor<T> v(static_cast<T&>(c), fields, ctx, seen);
            Reflect<T>::Describe(v);
            for (auto it = fields.begin(); it != fields.end(); ++it)
                if (std::find(seen.begin(), seen.end(), it.key()) == seen.end())
                    ctx.Warn("unknown field '" + it.key() + "' on " + name);
        };
        t.copy = [](const Component& s, Component& d, const RefMap& refs) {
            detail::CopyVisitor<T> v(static_cast<const T&>(s), static_cast<T&>(d), refs);
            Reflect<T>::Describe(v);
        };
        t.save = [](const Component& c) {
            nlohmann::json j = nlohmann::json::object();
            detail::SaveVisitor<T> v(static_cast<const T&>(c), j);
            Reflect<T>::Describe(v);
            return j;
        };
        Add(std::move(t));
    }

    static const ComponentType* Find(const std::string& name);
    // The registration of the object's exact type, or none.
    static const ComponentType* TypeOf(const Component& c);
    static bool IsA(const Component& c, const std::string& name);
    static const char* NameOf(const Component& c);

private:
    static void Add(ComponentType t);
};

}  // namespace engine

#include "engine/Transform.h"

namespace engine {
template <class T>
Object* FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Object, T>>>::Cast(GameObject* go) {
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>)
        return go;
    else if constexpr (std::is_same_v<T, Transform>)
        return go->transform();
    else
        return go->GetComponent<T>();
}
}  // namespace engine
