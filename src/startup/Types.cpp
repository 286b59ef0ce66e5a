#include "startup/Types.h"

#include "engine/ComponentRegistry.h"
#include "startup/ImageCapture.h"
#include "startup/MonoBehaviourDelegate.h"
#include "startup/OneInstance.h"

namespace startup {

void RegisterComponentTypes() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<MonoBehaviourDelegate>("MonoBehaviourDelegate");
    ComponentRegistry::Register<OneInstance>("OneInstance");
    ComponentRegistry::Register<ImageCapture>("ImageCapture");
}

}  // namespace startup
