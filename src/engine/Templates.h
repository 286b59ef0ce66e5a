#pragma once
// Object trees from JSON, and deep copies of trees.
//
// An object: {"name": "Panel", "active": true, "layer": 5, "tag": "Untagged",
//             "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//             "components": [{"type": "UILabel", "enabled": true, "fields": {...}}],
//             "children": [ ...objects... ]}
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class Transform;
class FieldContext;

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Templates {
public:
    // An off-scene template: never updated, kept across scene loads. Null with `error` set
    // when the JSON is not an object tree.
    static GameObject* FromJson(const nlohmann::json& j, const std::string& name, std::string* error);
    // Builds a live tree under `parent` (or at the root of the active scene).
    static GameObject* BuildLive(const nlohmann::json& j, Transform* parent, const std::string& where);
    // Deep copy: every registered component with its field values; references inside the tree
    // point into the copy. The original is left unchanged. The copy is named name + "(Clone)".
    static GameObject* Instantiate(GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    // Writes a tree back as JSON (tests and tools).
    static nlohmann::json ToJson(const GameObject* root);

private:
    static GameObject* Build(const nlohmann::json& j, Transform* parent, bool isTemplate, FieldContext& ctx);
};

}  // namespace engine
