#pragma once
// Interim seam for this folder's calls into the app's Java side.
#include <string>

namespace startup::JavaCalls {
void ExitProcess();
}
