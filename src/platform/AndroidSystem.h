#pragma once
#include <memory>

#include "java/Java.h"

namespace platform {

// The app's main activity class and its current activity, the "activity" argument of the Java
// calls. The activity is read once, on first use, and kept for the run: an activity the Java side
// replaces later is not seen.
class AndroidSystem {
public:
    static std::unique_ptr<java::JavaClass> _mainClazz;
    static java::ObjectRef _mainActivity;
    static bool _mainActivityRead;

    static java::JavaClass& mainClazz();
    static const java::ObjectRef& mainActivity();
};

}  // namespace platform
