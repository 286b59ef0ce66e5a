/*
 * Defines the static handle that `INSTANCE()` fills on first read.
 */
#include "platform/AppleSignIn.h"

namespace platform {

engine::Handle<AppleSignIn> AppleSignIn::_instance;

}  // namespace platform
