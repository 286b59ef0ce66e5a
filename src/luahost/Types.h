#pragma once

namespace luahost {
// Makes this folder's components known to templates and scenes by name.
void RegisterComponentTypes();
}  // namespace luahost
