#pragma once
// The Java bridge: the host's way into the app's Java side, and the way back.
//
//     java::JavaClass util("com.larkvane.vq.util.AndroidUtil");      // made once, kept for the run
//     java::ObjectRef activity = java::JavaClass("com.larkvane.vq.MainActivity").GetStatic("currentActivity");
//     bool installed = util.CallStatic<bool>("IsAppInstalled", {activity, "lvtestdevice"});
//     util.CallStatic("SetBrightness", {activity, 0.8f});
//     int ms = ping->Call<int>("getTime");
//
// A call names a method and passes an ordered list of boxed values (String, double, float, int,
// boolean, a Java object); its result kind is the template argument (void, bool, std::string,
// float, int, ObjectRef). The Java method called is the one whose parameters have exactly those
// kinds, in that order: a double never finds a float parameter. The Java types of object
// parameters and results come from the app's signature table (Signatures.h).
//
// Failures never reach the caller as exceptions: a class or method the Java side lacks is
// logged once per call site, a Java exception is logged and cleared, and the call answers its
// default (nothing, false, 0, "", none).
//
// Answers come back as (scene object name, method name, one string) messages: the Java side
// calls the native vqhost.java.Bridge.SendMessage from any thread (or a test calls PostAnswer),
// and the engine hands the message to the named object on the main thread at the start of the
// next frame, never inside the Java call that caused it.
//
// Where calls go: the backend current when a handle is made (UseBackend). Until a backend is
// installed it is the absent Java side: every call is logged once per method and answers its
// default. The others are the app's Java side on a real JVM (Jni.h) and the recorder for tests
// (Recorder.h).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace java {

enum class Kind : uint8_t { Void, Boolean, Int, Float, Double, String, Object };
// The Java spelling: "void", "boolean", "int", "float", "double", "String", "Object".
std::string_view KindName(Kind kind);

class Backend;
class JavaObject;
using ObjectRef = std::shared_ptr<JavaObject>;

// One boxed argument. Each host kind has its own constructor and every other type is refused at
// compile time, so the Java kind a call passes is the kind its caller wrote (4.99 is a double,
// 4.99f a float; a long or a size_t must say which it means). A string given by reference is
// borrowed, not copied: an argument list lives for the call it is made for.
class Arg {
public:
    Arg(const char* s) : kind_(Kind::String), view_(s ? s : "") {}      // NOLINT: boxing is implicit
    Arg(const std::string& s) : kind_(Kind::String), view_(s) {}       // NOLINT
    Arg(std::string&& s) : kind_(Kind::String), owned_(std::move(s)), owns_(true) {}  // NOLINT
    Arg(std::string_view s) : kind_(Kind::String), view_(s) {}         // NOLINT
    Arg(double v) : kind_(Kind::Double) { number_.d = v; }            // NOLINT
    Arg(float v) : kind_(Kind::Float) { number_.f = v; }              // NOLINT
    Arg(int v) : kind_(Kind::Int) { number_.i = v; }                  // NOLINT
    Arg(bool v) : kind_(Kind::Boolean) { number_.b = v; }             // NOLINT
    Arg(ObjectRef o) : kind_(Kind::Object), object_(std::move(o)) {}  // NOLINT
    Arg(std::nullptr_t) : kind_(Kind::Object) {}                      // NOLINT
    template <class T> Arg(T) = delete;

    Kind kind() const { return kind_; }
    std::string_view text() const { return owns_ ? std::string_view(owned_) : view_; }
    double asDouble() const { return number_.d; }
    float asFloat() const { return number_.f; }
    int asInt() const { return number_.i; }
    bool asBool() const { return number_.b; }
    const ObjectRef& object() const { return object_; }

private:
    Kind kind_;
    union {
        bool b;
        int i;
        float f;
        double d;
    } number_{};
    std::string_view view_;
    std::string owned_;
    bool owns_ = false;
    ObjectRef object_;
};
// An argument list: a braced list at the call ({activity, "lvtestdevice"}), or a vector.
using Args = std::vector<Arg>;
using ArgList = std::span<const Arg>;

// A call's result as backends give it.
struct Value {
    Kind kind = Kind::Void;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    ObjectRef o;
};

namespace detail {
template <class R> constexpr Kind KindOf() {
    if constexpr (std::is_void_v<R>) return Kind::Void;
    else if constexpr (std::is_same_v<R, bool>) return Kind::Boolean;
    else if constexpr (std::is_same_v<R, int>) return Kind::Int;
    else if constexpr (std::is_same_v<R, float>) return Kind::Float;
    else if constexpr (std::is_same_v<R, std::string>) return Kind::String;
    else if constexpr (std::is_same_v<R, ObjectRef>) return Kind::Object;
    else static_assert(sizeof(R) == 0, "a Java call returns void, bool, int, float, std::string or ObjectRef");
}
template <class R> R Take(Value& v) {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, bool>) return v.b;
    else if constexpr (std::is_same_v<R, int>) return v.i;
    else if constexpr (std::is_same_v<R, float>) return v.f;
    else if constexpr (std::is_same_v<R, std::string>) return std::move(v.s);
    else return std::move(v.o);
}
struct MethodCache;
}  // namespace detail

// A handle on a Java class, by its fully qualified dotted name. Making one looks the class up;
// keep it for the run (the lookup and every method resolved through it are cached in it).
class JavaClass {
public:
    explicit JavaClass(std::string dottedName);
    ~JavaClass();
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;

    const std::string& name() const { return name_; }
    // False when the Java side has no such class (logged when the handle was made).
    bool found() const { return handle_ != nullptr; }

    template <class R = void> R CallStatic(std::string_view method, std::initializer_list<Arg> args = {}) const {
        Value v = Invoke(method, ArgList(args.begin(), args.size()), detail::KindOf<R>());
        return detail::Take<R>(v);
    }
    template <class R = void> R CallStatic(std::string_view method, const Args& args) const {
        Value v = Invoke(method, args, detail::KindOf<R>());
        return detail::Take<R>(v);
    }
    // A static object field; none when it is missing or null.
    ObjectRef GetStatic(std::string_view field) const;

private:
    Value Invoke(std::string_view method, ArgList args, Kind result) const;

    std::string name_;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<void> handle_;
    std::unique_ptr<detail::MethodCache> cache_;
};

// A Java object the bridge holds (a global reference on a JVM), typed by the class its source
// declared (a field's type, a method's result type).
class JavaObject {
public:
    JavaObject(std::shared_ptr<Backend> backend, std::shared_ptr<void> handle, std::string declaredClass);
    ~JavaObject();
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    const std::string& className() const { return class_; }
    void* handle() const { return handle_.get(); }
    const std::shared_ptr<Backend>& backend() const { return backend_; }

    template <class R = void> R Call(std::string_view method, std::initializer_list<Arg> args = {}) const {
        Value v = Invoke(method, ArgList(args.begin(), args.size()), detail::KindOf<R>());
        return detail::Take<R>(v);
    }
    template <class R = void> R Call(std::string_view method, const Args& args) const {
        Value v = Invoke(method, args, detail::KindOf<R>());
        return detail::Take<R>(v);
    }

private:
    Value Invoke(std::string_view method, ArgList args, Kind result) const;

    std::shared_ptr<Backend> backend_;
    std::shared_ptr<void> handle_;
    std::string class_;
    std::unique_ptr<detail::MethodCache> cache_;
};

// Handles made from now on use this backend; handles already made keep theirs.
void UseBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> CurrentBackend();
// Back to the absent Java side.
void UseAbsentJavaSide();

// An answer from the Java side: queued for the named scene object's one-string method at the
// start of the next frame. Safe from any thread.
void PostAnswer(std::string objectName, std::string methodName, std::string message);

}  // namespace java
