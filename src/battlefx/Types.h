#pragma once

namespace battlefx {
// Makes this folder's components known to templates and scenes by name.
void RegisterComponentTypes();
}  // namespace battlefx
