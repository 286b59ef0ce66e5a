#pragma once
// The binding layer's whole interface: states and the chunk loader, the runtime server with its
// registrar lists, class registration, values both ways, handles and callbacks.
#include "luabind/Callback.h"
#include "luabind/EngineAssets.h"
#include "luabind/Class.h"
#include "luabind/Ref.h"
#include "luabind/Runtime.h"
#include "luabind/Stack.h"
#include "luabind/State.h"
