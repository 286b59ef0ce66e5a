#pragma once
// The app's Java side on a real JVM (the JDK's libjvm, loaded at run time).
//
// A process holds one JVM: the first StartJvm creates it with the class path given and every
// later call gives the same backend. The JVM registers the native
// vqhost.java.Bridge.SendMessage(String, String, String), through which the Java side answers
// (PostAnswer), from whatever Java thread it is on.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "java/Backend.h"

namespace java {

// The backend over the process's JVM, started with these jar files or class folders on its class
// path; null with the reason in `error` when no JVM can be started (no libjvm, a bad option).
std::shared_ptr<Backend> StartJvm(const std::vector<std::string>& classPath, std::string& error);

// Starts the JVM on the Java side an app folder carries (the jar files in its "Java" folder)
// and makes it the bridge's backend. False, with the absent Java side left in place, when the
// folder has no Java side or the JVM does not start (logged).
bool UseAppJavaSide(const std::string& appFolder);

// The calling thread's JNI environment on the running JVM (attached on first use), or null
// before StartJvm. For tests and benchmarks that reach Java directly.
JNIEnv* JniEnv();

// The libjvm the bridge loads: the one found at build time, else $JAVA_HOME's, else Debian's
// default JDK.
std::vector<std::string> LibJvmCandidates();

}  // namespace java
