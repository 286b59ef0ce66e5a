/*
 * Logs a line for an exit request; the process keeps running.
 */
#include "startup/JavaCalls.h"

#include "engine/Debug.h"

namespace startup::JavaCalls {
void ExitProcess() { engine::Debug::Log("Java: java.lang.System.exit(0)"); }
}  // namespace startup::JavaCalls
