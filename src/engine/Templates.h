#pragma once
// Object trees from JSON, and deep copies of trees.
//
// An object: {"name": "Panel", "active": true, "layer": 5, "tag": "Untagged",
//             "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//             "components": [{"type": "UILabel", "enabled": true, "fields": {...}}],
//             "children": [ ...objects... ]}
//
// "fields" sets a component's described fields and serialised properties by name; a key that
// names neither, or a value that does not fit the field (a number out of its type's range, an
// enum value it does not declare), fails the whole tree with the object, component and key.
//
// A field that refers to an object (engine::Handle<T>) holds
//     "Child/Grand" or {"ref": "Child/Grand"}   a path from the root of the tree the field is in
//     "" or "."                                the root itself
//     "/Root/Child"                            a path from the root objects of the same scene or
//                                              template (in a scene, any of its root objects)
//     {"asset": "Prefabs/Hero"}, {"bundle": "ui", "asset": "hero"}   an object template
//     null                                     none
// and takes the object's first component of the field's type (or its transform, or the
// object). The object forms may add "component": a registered type name, for the first
// component of that type (which must be of the field's type), when an object has several.
// A reference that names nothing is logged and left none. Asset fields are described in
// AssetResolver.h.
//
// Trees of any depth are built, copied and written without one native stack frame per level.
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class Transform;
class FieldContext;
class Scene;

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Templates {
public:
    // An off-scene template: never updated, kept across scene loads. Null with `error` set
    // when the JSON is not an object tree.
    static GameObject* FromJson(const nlohmann::json& j, const std::string& name, std::string* error);
    // Builds a live tree under `parent` (or at the root of the active scene). Throws
    // TemplateError, leaving nothing behind.
    static GameObject* BuildLive(const nlohmann::json& j, Transform* parent, const std::string& where);
    // Builds the trees of a JSON array as one whole, inert (as templates are) until Wake:
    // references may name objects of any of them. Throws TemplateError, opening with `where`,
    // and leaves nothing behind.
    static std::vector<GameObject*> BuildInert(const nlohmann::json& trees, const std::string& where);
    // Makes inert trees live objects of `scene` and wakes them, tree by tree.
    static void Wake(const std::vector<GameObject*>& roots, Scene* scene);
    // Deep copy: every registered component with its fields and serialised properties; assets
    // stay shared, references inside the tree point into the copy, callbacks are not copied.
    // The original is left unchanged. The copy is named name + "(Clone)".
    static GameObject* Instantiate(GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    // Writes a tree back as JSON (tests and tools).
    static nlohmann::json ToJson(const GameObject* root);

private:
    static GameObject* Build(const nlohmann::json& j, Transform* parent, bool isTemplate, FieldContext& ctx);
};

}  // namespace engine
