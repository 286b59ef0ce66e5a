#include "battlefx/Types.h"

#include "battlefx/TestGame.h"
#include "engine/ComponentRegistry.h"

namespace battlefx {

void RegisterComponentTypes() { engine::ComponentRegistry::Register<TestGame>(); }

}  // namespace battlefx
