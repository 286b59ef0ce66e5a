#pragma once

namespace content {
// Makes this folder's components known to templates and scenes by name.
void RegisterComponentTypes();
}
