#pragma once

namespace loading {
// Makes this folder's components known to templates and scenes by name, and its classes to Lua.
void RegisterComponentTypes();
}
