#pragma once
// Renderers: what would be drawn, with which materials and in which order. No pixels are drawn;
// the state is held for the platform and for tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"

namespace engine {

class Renderer : public Component {
public:

    // The first material slot; none for a renderer without materials.
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of the first material, made on first access so that changing it
    // leaves the shared material, and every other renderer using it, as they were. From then on
    // sharedMaterial is that copy too.
    std::shared_ptr<Material> material();
    // Taken as this renderer's own: no copy is made of it later.
    void SetMaterial(std::shared_ptr<Material> m);
    std::vector<std::shared_ptr<Material>> sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);
    // Every slot as this renderer's own copy, as material does for the first.
    std::vector<std::shared_ptr<Material>> materials();

    // The world-space box around what is drawn, through the transform.
    Bounds bounds() const;

    bool enabled = true;
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";
    int sortingLayerID = 0;

    template <class V> static void Describe(V& v) {
        v.template Base<Component>();
        v.Field("enabled", &Renderer::enabled);
        v.Field("sortingOrder", &Renderer::sortingOrder);
        v.Field("sortingLayerName", &Renderer::sortingLayerName);
        v.Field("sortingLayerID", &Renderer::sortingLayerID);
        v.Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial);
        v.Property("material", &Renderer::material, &Renderer::SetMaterial);
        engine::SerializedProperty(v, "sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials);
        v.Property("materials", &Renderer::materials, &Renderer::SetSharedMaterials);
        v.Property("bounds", &Renderer::bounds, nullptr);
        v.Property("isVisible", &Renderer::isVisible, nullptr);
    }

    // Whether it would be drawn at all (enabled on an active object).
    bool isVisible() const;

protected:
    // The box in the object's own space; a point at the origin unless the kind knows better.
    virtual Bounds LocalBounds() const { return Bounds(); }

private:
    std::shared_ptr<Material> Own(size_t slot);
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_;
};

class MeshRenderer : public Renderer {
public:
    template <class V> static void Describe(V& v) { v.template Base<Renderer>(); }
};

}  // namespace engine
