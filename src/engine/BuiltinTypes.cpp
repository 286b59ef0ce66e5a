/*
 * Registers the six built-in component types with ComponentRegistry. The work sits in the
 * initialiser of a function-local static, which C++ runs once even when threads arrive together,
 * so later calls do nothing.
 */
#include "engine/BuiltinTypes.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/ComponentRegistry.h"
#include "engine/Renderer.h"
#include "engine/SpriteRenderer.h"

namespace engine {

void RegisterBuiltinComponentTypes() {
    static const bool done = [] {
        ComponentRegistry::Register<Camera>();
        ComponentRegistry::Register<BoxCollider>();
        ComponentRegistry::Register<MeshRenderer>();
        ComponentRegistry::Register<SpriteRenderer>();
        ComponentRegistry::Register<AudioSource>();
        ComponentRegistry::Register<AudioListener>();
        return true;
    }();
    (void)done;
}

}  // namespace engine
