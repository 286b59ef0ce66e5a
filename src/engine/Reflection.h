#pragma once
// One description per class, read by every consumer (the template loader, the Lua binding).
//
// A class describes itself as a template over a visitor, either as a static member
//
//     template <class V> static void Describe(V& v) {
//         v.template Base<Behaviour>();                 // nearest described base, if any
//         v.template Constructor<>();                   // one line per public constructor
//         v.template Constructor<float, float>();
//         v.Field("speed", &Foo::speed);                // public field, read and write
//         v.Property("name", &Foo::GetName, &Foo::SetName);  // setter may be nullptr: read-only
//         engine::SerializedProperty(v, "materials", &Foo::GetMaterials, &Foo::SetMaterials);
//         engine::EditorField(v, "panel", &Foo::panel);     // templates only, scripts never see it
//         v.Method("Play", &Foo::Play);                 // repeat a name for overloads
//         v.Method("Play", static_cast<void (Foo::*)(int)>(&Foo::Play));
//         v.StaticMethod("Begin", &Foo::Begin);
//         v.StaticField("objects", &Foo::objects);
//         v.StaticProperty("INSTANCE", &Foo::GetInstance, nullptr);
//     }
//
// or, for a type that cannot carry it, as a specialisation of engine::Reflect<T>.
// Enums describe their values with v.Value("Name", Enum::Name) in a Reflect<Enum> specialisation.
//
// A visitor implements the subset it cares about; VisitorBase gives no-op defaults so that a
// consumer interested only in fields ignores the rest.
//
// Templates and copies carry fields and the few properties marked with SerializedProperty (state
// that lives behind accessors, such as a renderer's materials); other properties are derived or
// have side effects and are left to scripts.
#include <string_view>
#include <type_traits>

namespace engine {

template <class T> struct Reflect;

struct VisitorBase {
    template <class B> void Base() {}
    template <class... A> void Constructor() {}
    template <class M> void Field(std::string_view, M) {}
    template <class G, class S> void Property(std::string_view, G, S) {}
    template <class F> void Method(std::string_view, F) {}
    template <class F> void StaticMethod(std::string_view, F) {}
    template <class P> void StaticField(std::string_view, P) {}
    template <class G, class S> void StaticProperty(std::string_view, G, S) {}
    template <class E> void Value(std::string_view, E) {}
};

template <class T>
struct Reflect {
    // SFINAE-friendly, so that Described<T> is false for a type without a description.
    template <class V, class U = T> static auto Describe(V& v) -> decltype(U::Describe(v)) { U::Describe(v); }
};

template <class T>
concept Described = requires(VisitorBase& v) { Reflect<T>::Describe(v); };

// A property that templates, scenes and copies carry like a field. Its getter must be const and
// free of side effects, its setter must take what the getter gives. A visitor with a
// SerializedProperty member sees it as such; every other visitor sees a plain Property.
template <class V, class G, class S> void SerializedProperty(V& v, std::string_view name, G get, S set) {
    if constexpr (requires { v.SerializedProperty(name, get, set); })
        v.SerializedProperty(name, get, set);
    else
        v.Property(name, get, set);
}

// A field that templates, scenes and copies carry but scripts never see (an editor-set reference
// whose type scripts are not given). A visitor with an EditorField member sees it as a field;
// every other visitor skips it.
template <class V, class C, class M> void EditorField(V& v, std::string_view name, M C::*member) {
    if constexpr (requires { v.EditorField(name, member); }) v.EditorField(name, member);
}

// Walks T's description with visitor v.
template <class T, class V> void Describe(V& v) { Reflect<T>::Describe(v); }

}  // namespace engine
