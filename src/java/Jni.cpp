/*
 * Runs bridge calls on a real JVM through JNI: it loads libjvm, creates the process's one machine,
 * and turns boxed arguments into jvalues and Java results back into Values. StartJvm must succeed
 * first, because Env and everything built on it need theVm; UseAppJavaSide does that for an app's
 * jars and then installs the backend. A call arrives as FindClass, then FindMember, then Invoke
 * with the id FindMember gave. Answers travel the other way, from Java into NativeSendMessage and
 * on to PostAnswer. A host thread has no Java frame whose return would free local references, so
 * the code deletes them by hand.
 */
#include "java/Jni.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/Debug.h"
#include "java/Signatures.h"

namespace java {
namespace {

using CreateJavaVMFn = jint (*)(JavaVM**, void**, void*);

JavaVM* theVm = nullptr;  // the process's one JVM; never destroyed
// Kept to compare with the class path of later StartJvm calls, which cannot change the running
// JVM.
std::vector<std::string> theClassPath;
// Looked up once in StartJvm; while it is null, TakeException falls back to a fixed text.
jmethodID throwableToString = nullptr;
// Set once the process is exiting: global references are left to the JVM from then on, since a
// static destructor may run after the JVM has gone down with System.exit.
std::atomic<bool> exiting{false};

// A JNIEnv belongs to one thread, so it is fetched for each use and must not be stored or handed
// to another thread. A detached thread is attached as a daemon, which keeps it from holding up the
// JVM's shutdown. Null means there is no JVM or the attach failed.
JNIEnv* Env() {
    if (!theVm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = theVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (rc == JNI_EDETACHED && theVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        return env;
    return rc == JNI_OK ? env : nullptr;
}

// Java strings are UTF-16; the host's are UTF-8. ASCII needs no conversion (modified UTF-8 is
// the same bytes there), which keeps the common call cheap.
jstring ToJava(JNIEnv* env, std::string_view s) {
    // A NUL counts as non-ASCII here: NewStringUTF would stop at it, while the UTF-16 path below
    // passes an explicit length and keeps it.
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // NewStringUTF wants a terminated text; short ones are copied on the stack.
        char buf[256];
        // Strictly less, to leave room for the terminator: 255 characters fit, 256 take the heap
        // copy.
        if (s.size() < sizeof buf) {
            std::copy(s.begin(), s.end(), buf);
            buf[s.size()] = '\0';
            return env->NewStringUTF(buf);
        }
        return env->NewStringUTF(std::string(s).c_str());
    }
    std::u16string u;
    u.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a lone continuation byte.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ++i;  // a stray or truncated byte becomes one replacement character
        } else {
            // The lead byte gives its payload bits and each continuation byte adds six. For C3 A9,
            // 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
            cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                if ((c & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (c & 0x3F);
            }
            // A malformed sequence consumes only its first byte, so valid text after it survives:
            // E2 28 41 becomes one replacement character, then "(A".
            if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                cp = 0xFFFD;
                ++i;
            } else {
                i += n;
            }
        }
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair. 0x1F600 leaves 0xF600, whose top
            // part 0x3D gives 0xD83D and whose low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            u.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            u.push_back(static_cast<char16_t>(cp));
        }
    }
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

// Copies the UTF-16 units out and encodes them as standard UTF-8, not through GetStringUTFChars,
// whose modified UTF-8 writes a supplementary character as two three-byte surrogates. A null
// string becomes an empty one, so callers cannot tell the two apart. The local reference stays the
// caller's to delete.
std::string FromJava(JNIEnv* env, jstring js) {
    if (!js) return {};
    jsize n = env->GetStringLength(js);
    std::u16string u(static_cast<size_t>(n), u'\0');
    env->GetStringRegion(js, 0, n, reinterpret_cast<jchar*>(u.data()));
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        // Joins a high surrogate with the low one after it and skips that second unit: 0xD83D,
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate falls to
        // the next branch, as UTF-8 cannot carry it.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The pending exception's toString(), cleared.
std::string TakeException(JNIEnv* env) {
    // The exception is fetched before it is cleared, and cleared before toString is called,
    // because JNI forbids calling a method while one is pending. toString may itself throw; that
    // second exception is dropped and the fixed text kept.
    jthrowable t = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!t) return "unknown exception";
    std::string text = "an exception without a text";
    if (throwableToString) {
        auto s = static_cast<jstring>(env->CallObjectMethod(t, throwableToString));
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else
            text = FromJava(env, s);
        if (s) env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(t);
    return text;
}

// Takes over the local reference: it is deleted here, so callers must not use it afterwards. The
// global one lives until the last shared_ptr copy goes.
std::shared_ptr<void> GlobalRef(JNIEnv* env, jobject local) {
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    // The last owner may let go on a different thread from the one that made the reference, so the
    // deleter asks for its own thread's environment.
    return std::shared_ptr<void>(global, [](void* p) {
        if (exiting) return;
        if (JNIEnv* e = Env()) e->DeleteGlobalRef(static_cast<jobject>(p));
    });
}

// JNI's FindClass wants slashes: "java.lang.String" becomes "java/lang/String".
std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// Bound to Bridge.SendMessage by StartJvm and run on whichever Java thread calls it. It only
// copies the texts and queues them, so no scene code runs inside the Java call.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring message) {
    PostAnswer(FromJava(env, object), FromJava(env, method), FromJava(env, message));
}

class JniBackend final : public Backend {
public:
    std::shared_ptr<void> FindClass(const std::string& dottedName) override {
        JNIEnv* env = Env();
        if (!env) return nullptr;
        jclass local = env->FindClass(Slashed(dottedName).c_str());
        if (!local) {
            // A failed lookup leaves an exception pending, which would spoil the next JNI call on
            // this thread.
            env->ExceptionClear();
            return nullptr;
        }
        return GlobalRef(env, local);
    }

    // For a static member or field the target is the class; for an instance method it is the
    // object, whose runtime class is searched. The result is a jfieldID or jmethodID in disguise,
    // and Invoke casts it back by the same isField test, so both must be given the same Member.
    const void* FindMember(void* target, const Member& m) override {
        JNIEnv* env = Env();
        if (!env || !target) return nullptr;
        std::string name(m.name);
        jclass cls = m.isStatic ? static_cast<jclass>(target) : env->GetObjectClass(static_cast<jobject>(target));
        const void* id = nullptr;
        if (m.isField())
            id = env->GetStaticFieldID(cls, name.c_str(), m.descriptor.c_str());
        else if (m.isStatic)
            id = env->GetStaticMethodID(cls, name.c_str(), m.descriptor.c_str());
        else
            id = env->GetMethodID(cls, name.c_str(), m.descriptor.c_str());
        if (!id) env->ExceptionClear();  // NoSuchMethodError / NoSuchFieldError
        // Only GetObjectClass made a new reference; in the static case cls is the caller's own
        // handle and must survive.
        if (!m.isStatic) env->DeleteLocalRef(cls);
        return id;
    }

    // Converts the arguments, makes the call the member and result kind select, then frees the
    // temporary strings and checks for an exception before touching the result. The descriptor and
    // result kind must agree, since JNI does not check the typed call against the method id. False
    // means the call failed and the reason is in error.
    bool Invoke(void* target, const void* resolved, const Member& m, ArgList args, Kind result, Value& out,
                std::string& error) override {
        JNIEnv* env = Env();
        if (!env) {
            error = "this thread cannot reach the JVM";
            return false;
        }
        // Up to eight arguments, and up to eight string references, stay on the stack; larger
        // calls use the vectors.
        constexpr size_t kInline = 8;
        jvalue inlineValues[kInline];
        std::vector<jvalue> more;
        jvalue* v = inlineValues;
        if (args.size() > kInline) {
            more.resize(args.size());
            v = more.data();
        }
        jobject inlineLocals[kInline];
        std::vector<jobject> moreLocals;
        size_t locals = 0;
        auto keepLocal = [&](jobject o) {
            if (locals < kInline) inlineLocals[locals++] = o;
            else moreLocals.push_back(o);
        };
        for (size_t i = 0; i < args.size(); ++i) {
            const Arg& a = args[i];
            switch (a.kind()) {
                case Kind::String: v[i].l = ToJava(env, a.text()); keepLocal(v[i].l); break;
                case Kind::Double: v[i].d = a.asDouble(); break;
                case Kind::Float: v[i].f = a.asFloat(); break;
                case Kind::Int: v[i].i = a.asInt(); break;
                case Kind::Boolean: v[i].z = a.asBool() ? JNI_TRUE : JNI_FALSE; break;
                case Kind::Object:
                    // A handle from another backend is no jobject, so passing it on would hand the
                    // JVM a foreign pointer. The strings converted so far must be freed on this
                    // early exit; the number in the error counts from 1.
                    if (a.object() && a.object()->backend().get() != this) {
                        error = "argument " + std::to_string(i + 1) + " is an object of another backend";
                        for (size_t k = 0; k < locals; ++k) env->DeleteLocalRef(inlineLocals[k]);
                        for (jobject o : moreLocals) env->DeleteLocalRef(o);
                        return false;
                    }
                    // Not passed to keepLocal: this is the global reference owned by the
                    // JavaObject.
                    v[i].l = a.object() ? static_cast<jobject>(a.object()->handle()) : nullptr;
                    break;
                case Kind::Void: v[i].l = nullptr; break;
            }
        }

        jobject objectResult = nullptr;
        if (m.isField()) {
            objectResult = env->GetStaticObjectField(static_cast<jclass>(target), static_cast<jfieldID>(const_cast<void*>(resolved)));
        } else {
            auto id = static_cast<jmethodID>(const_cast<void*>(resolved));
            if (m.isStatic) {
                auto cls = static_cast<jclass>(target);
                switch (result) {
                    case Kind::Void: env->CallStaticVoidMethodA(cls, id, v); break;
                    case Kind::Boolean: out.b = env->CallStaticBooleanMethodA(cls, id, v) != JNI_FALSE; break;
                    case Kind::Int: out.i = env->CallStaticIntMethodA(cls, id, v); break;
                    case Kind::Float: out.f = env->CallStaticFloatMethodA(cls, id, v); break;
                    // The result is dropped because Value has no slot for a double, and KindOf
                    // never asks for one.
                    case Kind::Double: env->CallStaticDoubleMethodA(cls, id, v); break;
                    case Kind::String:
                    case Kind::Object: objectResult = env->CallStaticObjectMethodA(cls, id, v); break;
                }
            } else {
                auto obj = static_cast<jobject>(target);
                switch (result) {
                    case Kind::Void: env->CallVoidMethodA(obj, id, v); break;
                    case Kind::Boolean: out.b = env->CallBooleanMethodA(obj, id, v) != JNI_FALSE; break;
                    case Kind::Int: out.i = env->CallIntMethodA(obj, id, v); break;
                    case Kind::Float: out.f = env->CallFloatMethodA(obj, id, v); break;
                    case Kind::Double: env->CallDoubleMethodA(obj, id, v); break;
                    case Kind::String:
                    case Kind::Object: objectResult = env->CallObjectMethodA(obj, id, v); break;
                }
            }
        }
        // DeleteLocalRef is among the few JNI functions allowed while an exception is pending, so
        // the strings go before the check and are freed on both paths.
        for (size_t k = 0; k < locals; ++k) env->DeleteLocalRef(inlineLocals[k]);
        for (jobject o : moreLocals) env->DeleteLocalRef(o);

        if (env->ExceptionCheck()) {
            error = TakeException(env);
            // The value a JNI call returns is meaningless after an exception, so out goes back to
            // defaults, keeping just the kind.
            out = Value{};
            out.kind = result;
            if (objectResult) env->DeleteLocalRef(objectResult);
            return false;
        }
        if (result == Kind::String) {
            out.s = FromJava(env, static_cast<jstring>(objectResult));
            if (objectResult) env->DeleteLocalRef(objectResult);
        } else if (result == Kind::Object && objectResult) {
            // A field's descriptor is its type, while a method's holds it only as the result part.
            // This declared type, not the runtime class, is what the new JavaObject carries. A
            // null result skips this and leaves out.o empty.
            std::string declared = DottedType(m.isField() ? std::string_view(m.descriptor) : ResultType(m.descriptor));
            out.o = std::make_shared<JavaObject>(shared_from_this(), GlobalRef(env, objectResult), std::move(declared));
        }
        return true;
    }
};

std::string Join(const std::vector<std::string>& parts, char sep) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? std::string(1, sep) : "") + parts[i];
    return s;
}

}  // namespace

std::vector<std::string> LibJvmCandidates() {
    std::vector<std::string> out;
#ifdef VQ_LIBJVM
    out.push_back(VQ_LIBJVM);
#endif
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) out.push_back(std::string(home) + "/lib/server/libjvm.so");
    out.push_back("/usr/lib/jvm/default-java/lib/server/libjvm.so");
    return out;
}

// The lock makes concurrent first calls create one JVM. The backend is stored only at the very
// end, so a failed start leaves it null and a later call tries again.
std::shared_ptr<Backend> StartJvm(const std::vector<std::string>& classPath, std::string& error) {
    static std::mutex startMutex;
    static std::shared_ptr<JniBackend> backend;
    std::lock_guard lock(startMutex);
    if (backend) {
        if (classPath != theClassPath)
            engine::Debug::LogWarning("Java: the JVM already runs with the class path " + Join(theClassPath, ':') +
                                      "; " + Join(classPath, ':') + " is not added");
        return backend;
    }

    void* lib = nullptr;
    std::string tried;
    for (const auto& path : LibJvmCandidates()) {
        // RTLD_NOW makes a library with unresolved symbols fail here, so the next candidate gets
        // its turn. The library is never closed, as the JVM runs from it for the rest of the
        // process.
        if ((lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))) break;
        tried += (tried.empty() ? "" : ", ") + path;
    }
    if (!lib) {
        error = "no libjvm could be loaded (tried " + tried + ")";
        return nullptr;
    }
    auto create = reinterpret_cast<CreateJavaVMFn>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) {
        error = "libjvm has no JNI_CreateJavaVM";
        return nullptr;
    }

    // -Xrs: the host keeps its own SIGINT and SIGTERM handlers (Ctrl-C ends the frame loop
    // cleanly); the JVM still handles the signals it relies on internally.
    std::vector<std::string> texts = {
        "-Djava.class.path=" + Join(classPath, ':'),
        "-Xrs",
        "-XX:+UseSerialGC",
        "-Xmx128m",
        "-XX:ErrorFile=" + (std::filesystem::temp_directory_path() / "vqhost_jvm_error_%p.log").string(),
    };
    std::vector<JavaVMOption> options(texts.size());
    // The options point into the strings in texts, which must stay alive and unmoved until create
    // returns.
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_8;
    init.nOptions = static_cast<jint>(options.size());
    init.options = options.data();
    // An option this JVM does not know makes the start fail with an error instead of being
    // silently ignored.
    init.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    if (jint rc = create(&theVm, reinterpret_cast<void**>(&env), &init); rc != JNI_OK) {
        theVm = nullptr;
        error = "the JVM did not start (JNI error " + std::to_string(rc) + ")";
        return nullptr;
    }
    theClassPath = classPath;
    // Exit handlers and static destructors run in reverse order of registration, so this flag is
    // set before statics built earlier release their references.
    std::atexit([] { exiting = true; });

    if (jclass t = env->FindClass("java/lang/Throwable")) {
        throwableToString = env->GetMethodID(t, "toString", "()Ljava/lang/String;");
        env->DeleteLocalRef(t);
    }
    env->ExceptionClear();
    jclass bridge = env->FindClass("vqhost/java/Bridge");
    if (!bridge) {
        env->ExceptionClear();
        // Calls into Java still work without the bridge class; only the answers are lost, so this
        // is a warning and the start goes on.
        engine::Debug::LogWarning("Java: vqhost.java.Bridge is not on the class path; the Java side cannot answer");
    } else {
        JNINativeMethod native{const_cast<char*>("SendMessage"),
                               const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                               reinterpret_cast<void*>(&NativeSendMessage)};
        if (env->RegisterNatives(bridge, &native, 1) != JNI_OK) {
            env->ExceptionClear();
            engine::Debug::LogWarning("Java: vqhost.java.Bridge.SendMessage could not be bound; the Java side cannot answer");
        }
        env->DeleteLocalRef(bridge);
    }
    backend = std::make_shared<JniBackend>();
    return backend;
}

// Gathers the jars directly inside the folder, without descending into subfolders. The new backend
// is installed only after the JVM has started, so each false return leaves the current one in
// place.
bool UseAppJavaSide(const std::string& appFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::path(appFolder) / "Java";
    std::vector<std::string> jars;
    if (fs::is_directory(dir, ec))
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file(ec) && e.path().extension() == ".jar") jars.push_back(e.path().string());
    // Directory order is unspecified. Sorting fixes which jar wins when two hold the same class,
    // and lets a repeated call match theClassPath.
    std::sort(jars.begin(), jars.end());
    if (jars.empty()) {
        engine::Debug::Log("Java: the app has no Java side; Java calls are logged and answer nothing");
        return false;
    }
    std::string error;
    auto backend = StartJvm(jars, error);
    if (!backend) {
        engine::Debug::LogError("Java: " + error + "; Java calls are logged and answer nothing");
        return false;
    }
    UseBackend(backend);
    engine::Debug::Log("Java: the app's Java side runs on a JVM (" + std::to_string(jars.size()) + " jar files)");
    return true;
}

JNIEnv* JniEnv() { return Env(); }

}  // namespace java
