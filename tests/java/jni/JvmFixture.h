#pragma once
// A real JVM with the bridge's classes and the test side of the app's Java classes, started
// once for the process, and an engine on a manual clock for each test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Component.h"
#include "java/Java.h"
#include "java/Jni.h"
#include "support/EngineFixture.h"

namespace jnitest {

// Takes every message sent to its object, noting whether it came on the thread that made it.
struct Inbox : engine::MonoBehaviour {
    std::vector<std::string> got;
    std::thread::id owner = std::this_thread::get_id();
    bool offThread = false;
    bool OnMessage(const std::string& method, const std::string& arg) override {
        got.push_back(method + ":" + arg);
        offThread = offThread || std::this_thread::get_id() != owner;
        return true;
    }
};

inline std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

inline std::shared_ptr<java::Backend> Jvm() {
    static std::shared_ptr<java::Backend> backend = [] {
        std::string error;
        auto b = java::StartJvm(Split(VQ_JNI_CLASS_PATH, ':'), error);
        if (!b) ADD_FAILURE() << "the JVM did not start: " << error;
        return b;
    }();
    return backend;
}

class JvmTest : public testsupport::EngineTest {
protected:
    JvmTest() {
        auto b = Jvm();
        if (!b) throw std::runtime_error("no JVM");
        java::UseBackend(b);
        calls = std::make_unique<java::JavaClass>("vqtest.Calls");
        calls->CallStatic("reset");
    }
    ~JvmTest() override { java::UseAbsentJavaSide(); }

    // The calls the Java side recorded since the last look, "cls.method(kind:value, ...)".
    std::vector<std::string> Recorded() { return Split(calls->CallStatic<std::string>("take"), '\n'); }
    // What "cls.method" answers from now on.
    void Result(const std::string& key, const std::string& value) { calls->CallStatic("result", {key, value}); }
    // After each call of "cls.method", SendMessage(object, method, message) "now" or from a "thread".
    void Answer(const std::string& key, const std::string& object, const std::string& method, const std::string& message,
                const std::string& how = "now") {
        calls->CallStatic("answer", {key, object, method, message, how});
    }
    void Fail(const std::string& key, const std::string& message) { calls->CallStatic("fail", {key, message}); }

    std::unique_ptr<java::JavaClass> calls;
};

}  // namespace jnitest
