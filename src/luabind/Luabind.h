#pragma once
// The binding layer's whole interface: states and the chunk loader, the runtime server with its
// registrar lists, class registration, values both ways (Stack<T>, the extension point), errors,
// handles and callbacks. The machinery behind them is luabind::detail, in luabind/detail/.
#include "luabind/Callback.h"
#include "luabind/Class.h"
#include "luabind/EngineAssets.h"
#include "luabind/Error.h"
#include "luabind/Ref.h"
#include "luabind/Runtime.h"
#include "luabind/Stack.h"
#include "luabind/State.h"
