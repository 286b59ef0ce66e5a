// The engine's types of "BindUnity", under their plain names. The engine knows nothing of Lua,
// so its registration lives here.
#include "engine/AnimationCurve.h"
#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/AsyncOperation.h"
#include "engine/BundleCache.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Collision.h"
#include "engine/Debug.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/PlayerPrefs.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture2D.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "luahost/BindLists.h"

// Gives scripts the key constants by name. The strings are written out apart from the enum, so a
// key added to the enum stays unknown to Lua until it gets a line here, and changing a string here
// breaks the scripts that use it.
template <> struct engine::Reflect<engine::KeyCode> {
    template <class V> static void Describe(V& v) {
        using K = engine::KeyCode;
        v.Value("None", K::None);
        v.Value("Backspace", K::Backspace);
        v.Value("Tab", K::Tab);
        v.Value("Return", K::Return);
        v.Value("Escape", K::Escape);
        v.Value("Space", K::Space);
        const char* digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
        // Works because the digit keys have consecutive values in the enum: i = 7 pairs "Alpha7"
        // with Alpha0 + 7. A gap or another order in the enum would bind names to the wrong keys
        // without a compile error.
        for (int i = 0; i < 10; ++i) v.Value(digits[i], static_cast<K>(static_cast<int>(K::Alpha0) + i));
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                              "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // The letters rest on the same rule, from i = 0 for "A" to i = 25, where "Z" is A + 25.
        for (int i = 0; i < 26; ++i) v.Value(letters[i], static_cast<K>(static_cast<int>(K::A) + i));
        v.Value("UpArrow", K::UpArrow);
        v.Value("DownArrow", K::DownArrow);
        v.Value("RightArrow", K::RightArrow);
        v.Value("LeftArrow", K::LeftArrow);
        v.Value("Mouse0", K::Mouse0);
    }
};

// The kinds a bundle asset is asked for by, under the engine's own names for them.
template <> struct engine::Reflect<engine::AssetType> {
    template <class V> static void Describe(V& v) {
        using A = engine::AssetType;
        // The names come from AssetTypeName, so the Lua spelling cannot drift from the engine's.
        // The list of kinds is kept by hand, though: a kind missing from it has no constant in
        // Lua.
        for (A type : {A::Any, A::TextAsset, A::GameObject, A::Scene, A::AudioClip, A::Texture2D,
                       A::AssetBundleManifest})
            v.Value(engine::AssetTypeName(type), type);
    }
};

// Scripts get the three log levels as static methods. They reach the same LogError that the
// launcher and the manager use for their own reports, so both sides' errors arrive in one place.
template <> struct engine::Reflect<engine::Debug> {
    template <class V> static void Describe(V& v) {
        v.StaticMethod("Log", &engine::Debug::Log);
        v.StaticMethod("LogWarning", &engine::Debug::LogWarning);
        v.StaticMethod("LogError", &engine::Debug::LogError);
    }
};

namespace luahost {
namespace {

// Scene objects are made by the engine, so the constructors are written out here.
void GameObjectExtras(luabind::ClassBuilder<engine::GameObject>& c) {
    // The unary plus turns the lambda into a plain function pointer, whose parameter and return
    // types are fixed. That works just for lambdas without captures, so a constructor added here
    // cannot hold state.
    c.StaticMethod("New", +[] { return engine::GameObject::Create(); });
    // Shares the name "New" with the line above; the two differ in their parameters, none or the
    // object's name.
    c.StaticMethod("New", +[](const std::string& name) { return engine::GameObject::Create(name); });
}

}  // namespace

// Pairs each engine type with its registrar. The sequence below is not the final one: BindList
// sorts by EngineOrder, and an entry whose name is missing there runs after the listed ones, in
// the sequence given here. A new type that others derive from therefore needs a place in
// EngineOrder too. GameObject also passes a hook, which adds the two "New" functions to what its
// description registers.
std::vector<luabind::BindEntry> EngineBindings() {
    using luabind::Bind;
    return {
        Bind<engine::Object>(),
        Bind<engine::Component>(),
        Bind<engine::Collider>(),
        Bind<engine::BoxCollider>(),
        Bind<engine::Bounds>(),
        Bind<engine::BundleCache>(),
        Bind<engine::Collision>(),
        Bind<engine::EffectCollisionInfo>(),
        Bind<engine::Color>(),
        Bind<engine::Color32>(),
        Bind<engine::GameObject>(&GameObjectExtras),
        Bind<engine::Input>(),
        Bind<engine::KeyCode>(),
        Bind<engine::Material>(),
        Bind<engine::Renderer>(),
        Bind<engine::MeshRenderer>(),
        Bind<engine::Behaviour>(),
        Bind<engine::MonoBehaviour>(),
        Bind<engine::PlayerPrefs>(),
        Bind<engine::Quaternion>(),
        Bind<engine::RaycastHit>(),
        Bind<engine::Rect>(),
        Bind<engine::Screen>(),
        Bind<engine::Sprite>(),
        Bind<engine::SpriteRenderer>(),
        Bind<engine::Texture>(),
        Bind<engine::Texture2D>(),
        Bind<engine::Time>(),
        Bind<engine::Transform>(),
        Bind<engine::Vector2>(),
        Bind<engine::Vector3>(),
        Bind<engine::Vector4>(),
        Bind<engine::Physics>(),
        Bind<engine::Camera>(),
        Bind<engine::AsyncOperation>(),
        Bind<engine::AnimationCurve>(),
        Bind<engine::Application>(),
        Bind<engine::Debug>(),
        // Beyond the engine list too: the sound source that AudioManager.Play hands to scripts,
        // which set its volume and pitch.
        Bind<engine::AudioSource>(),
        Bind<engine::AssetType>(),
    };
}

}  // namespace luahost
