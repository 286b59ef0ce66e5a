// Template and scene JSON: the object tree, transforms, components and every field codec, the
// deferred references, a deep copy, the writer, and the same JSON loaded live as a scene.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/Templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::FuzzEngine();
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::string error;
    if (engine::GameObject* t = engine::Templates::FromJson(j, "fuzz", &error)) {
        engine::Templates::ToJson(t);
        engine::Templates::Instantiate(t);
        fuzzsupport::Frame();
    }
    int source = engine::SceneManager::AddSceneSource([&j](const std::string& name) -> std::optional<nlohmann::json> {
        if (name == "FuzzScene") return j;
        return std::nullopt;
    });
    try {
        engine::SceneManager::LoadSceneNow("FuzzScene");
    } catch (const std::exception&) {
    }
    fuzzsupport::Frame();
    engine::SceneManager::RemoveSceneSource(source);
    fuzzsupport::DestroyAll();
    return 0;
}
