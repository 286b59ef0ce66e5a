/*
 * Keeps a renderer's material slots and turns its local box into a world-space one. materials_ and
 * owned_ run in parallel: owned_ marks slots whose material already belongs to this renderer, so
 * code that changes one must keep the other in step. Reading through material() or materials() can
 * replace a slot with a copy, while the shared getters leave the slots alone.
 */
#include "engine/Renderer.h"

#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) {
        materials_.resize(1);
        owned_.resize(1);
    }
    materials_[0] = std::move(m);
    owned_[0] = false;
}

// Copies on the first call for a slot and then returns that same instance, because of the mark. A
// null slot stays null and unmarked. The slot must be in range.
std::shared_ptr<Material> Renderer::Own(size_t slot) {
    auto& m = materials_[slot];
    if (m && !owned_[slot]) {
        auto copy = std::make_shared<Material>(*m);
        copy->SetName(m->GetName() + " (Instance)");
        m = std::move(copy);
        owned_[slot] = true;
    }
    return m;
}

std::shared_ptr<Material> Renderer::material() { return materials_.empty() ? nullptr : Own(0); }

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    SetSharedMaterial(std::move(m));
    owned_[0] = materials_[0] != nullptr;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
    materials_ = std::move(ms);
    owned_.assign(materials_.size(), false);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) Own(i);
    return materials_;
}

bool Renderer::isVisible() const { return enabled && gameObject() && gameObject()->activeInHierarchy(); }

Bounds Renderer::bounds() const {
    const Bounds local = LocalBounds();
    const Transform* t = transform();
    if (!t) return local;
    const Matrix4x4 m = t->localToWorldMatrix();
    const Vector3 c = local.center, e = local.extents;
    Bounds world(m.MultiplyPoint3x4(c), Vector3::zero);
    // Bits 0, 1 and 2 of i choose the sign on x, y and z: i = 5 is +x, -y, +z. Rotation can make
    // any corner the outermost, so all eight are tried.
    for (int i = 0; i < 8; ++i) {
        Vector3 corner(c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z));
        world.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return world;
}

Bounds SpriteRenderer::LocalBounds() const {
    if (!sprite) return Bounds();
    // The extents are symmetric, so only the centre moves: x = 0.3 becomes -0.3.
    Bounds b = sprite->bounds();
    // Mirroring happens about the pivot, which is the object's origin.
    if (flipX) b.center.x = -b.center.x;
    if (flipY) b.center.y = -b.center.y;
    return b;
}

}  // namespace engine
