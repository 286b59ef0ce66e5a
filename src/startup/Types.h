#pragma once

namespace startup {
// Makes this folder's components known to templates and scenes by name.
void RegisterComponentTypes();
}
