#include "content/Types.h"

#include "content/HideWhenSceneUnloaded.h"

namespace content {
void RegisterComponentTypes() { RegisterComponents(); }
}  // namespace content
