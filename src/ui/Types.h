#pragma once

namespace ui {
// Makes this folder's components (and the toolkit's) known to templates and scenes by name,
// and hands their Lua registrations to the Lua host's "BindCustom" list. The app calls it at
// start-up.
void RegisterComponentTypes();
}  // namespace ui
