#pragma once

namespace platform {
// Makes this folder's components known to templates and scenes by name, and hands its Lua
// registrations to the Lua host's "BindCustom" list. The app calls it at start-up.
void RegisterComponentTypes();
}  // namespace platform
