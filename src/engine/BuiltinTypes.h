#pragma once
// The engine's own component types, by the names scenes and templates use.

namespace engine {

// Safe to call more than once.
void RegisterBuiltinComponentTypes();

}  // namespace engine
