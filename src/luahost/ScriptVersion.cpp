/*
 * Gives each marker class its own version number.
 */
#include "luahost/ScriptVersion.h"

namespace luahost {

int ScriptVersion1201::version = 1201;
int ScriptVersion1202::version = 1202;

}  // namespace luahost
