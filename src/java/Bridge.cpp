/*
 * Turns a call on a Java class or object, given as a name, argument kinds and a result kind, into
 * a lookup and an invocation on the installed backend. A handle picks up its backend when it is
 * made and passes calls to Dispatch, which looks in the handle's own cache, builds a JVM
 * descriptor on a miss, resolves the member and then invokes it. Failures end in the log and a
 * default value, so callers get no error to handle. The installed backend is the state handles
 * share, and a mutex guards only its exchange, not the calls.
 */
#include <mutex>
#include <set>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "java/Backend.h"
#include "java/Java.h"
#include "java/Signatures.h"

namespace java {

namespace detail {
// What one handle has resolved: a method is found again by its name and the kinds of the call.
struct MethodCache {
    struct Entry {
        std::string name;
        // Objects of different classes share 'L' without clashing, because a descriptor's object
        // types come from the signature table by name and position, not from the object passed.
        std::string kinds;  // one descriptor letter per argument ('s' a String, 'L' an object)
        Kind result;
        bool field;
        std::string descriptor;
        const void* resolved;  // null: not found (logged when it was looked up)
    };
    std::vector<Entry> entries;

    const Entry* Find(std::string_view name, ArgList args, Kind result, bool field) const;
};
}  // namespace detail

namespace {

// The primitive letters are also the JVM's own and go into descriptors as they are. 's' and 'L'
// serve only as cache keys, since TypeOf writes out the full type for those two kinds.
char Letter(Kind k) {
    switch (k) {
        case Kind::Void: return 'V';
        case Kind::Boolean: return 'Z';
        case Kind::Int: return 'I';
        case Kind::Float: return 'F';
        case Kind::Double: return 'D';
        case Kind::String: return 's';
        case Kind::Object: return 'L';
    }
    return '?';
}

bool SameKinds(const std::string& kinds, ArgList args) {
    // Equal lengths first, so that the loop can index both by the same i.
    if (kinds.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (kinds[i] != Letter(args[i].kind())) return false;
    return true;
}

// An object's Java type is the table's at that place; where the table has no object there the
// call cannot find a method anyway, and java.lang.Object makes that plain in the log.
std::string ObjectType(std::string_view declared) {
    // The length test keeps declared[0] in range for an empty view and turns away one-letter
    // primitives such as "D". String is refused too, since it has a kind of its own.
    if (declared.size() > 1 && (declared[0] == 'L' || declared[0] == '[') && declared != "Ljava/lang/String;")
        return std::string(declared);
    return "Ljava/lang/Object;";
}

std::string TypeOf(Kind k, std::string_view declared) {
    switch (k) {
        case Kind::String: return "Ljava/lang/String;";
        case Kind::Object: return ObjectType(declared);
        default: return std::string(1, Letter(k));
    }
}

// The kinds passed decide the primitives and strings; the table only names the classes of objects.
// With a table entry "(Landroid/app/Activity;I)V", a call passing (Object, double) for void gives
// "(Landroid/app/Activity;D)V", which then fails to resolve unless the class has such an overload.
// Without an entry, or past its last parameter, an object becomes java.lang.Object.
std::string Descriptor(const std::string& cls, std::string_view name, ArgList args, Kind result, bool isStatic) {
    const Signature* sig = FindSignature(cls, name, isStatic ? MemberKind::Static : MemberKind::Instance);
    std::vector<std::string_view> params;
    std::string_view declaredResult;
    if (sig) {
        params = ParameterTypes(sig->descriptor);
        declaredResult = ResultType(sig->descriptor);
    }
    std::string d = "(";
    for (size_t i = 0; i < args.size(); ++i) d += TypeOf(args[i].kind(), i < params.size() ? params[i] : "");
    d += ")";
    d += TypeOf(result, declaredResult);
    return d;
}

// "com.x.Y.Purchase(String, double) -> boolean", for the log.
std::string Readable(const std::string& cls, std::string_view name, ArgList args, Kind result) {
    std::string s = cls + "." + std::string(name) + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(KindName(args[i].kind()));
    s += ") -> ";
    s += KindName(result);
    return s;
}

// No Java side: calls go nowhere. Each method is logged once, so a desktop run shows what the
// game asked of the platform.
class AbsentJavaSide final : public Backend {
public:
    // The dummy int only makes the handle non-null, so that JavaClass goes on to its calls and
    // doesn't log a missing class.
    std::shared_ptr<void> FindClass(const std::string&) override { return std::make_shared<int>(0); }
    const void* FindMember(void*, const Member& m) override {
        std::string what = m.cls + "." + std::string(m.name);
        std::lock_guard lock(mutex_);
        // Keyed by class and method name without the descriptor, so overloads share one log line,
        // as do separate handles on the same class.
        if (logged_.insert(what).second) engine::Debug::Log("Java side absent: " + what + " not called");
        // Any non-null pointer counts as resolved; Invoke here never looks at it.
        return this;
    }
    // Reports success and leaves the output untouched, so Dispatch returns the default it
    // prepared.
    bool Invoke(void*, const void*, const Member&, ArgList, Kind, Value&, std::string&) override { return true; }

private:
    std::mutex mutex_;
    std::set<std::string> logged_;
};

std::mutex backendMutex;
// Callers hold backendMutex while they use the reference. The absent side is in place until
// UseBackend installs another.
std::shared_ptr<Backend>& Current() {
    static std::shared_ptr<Backend> current = std::make_shared<AbsentJavaSide>();
    return current;
}

Value Default(Kind result) {
    Value v;
    v.kind = result;
    return v;
}

// Resolves (once per handle) and calls; every failure is logged and answers the default.
Value Dispatch(Backend& backend, void* target, detail::MethodCache& cache, const std::string& cls, std::string_view name,
           ArgList args, Kind result, bool isStatic, bool field) {
    const detail::MethodCache::Entry* e = cache.Find(name, args, result, field);
    if (!e) {
        detail::MethodCache::Entry made;
        made.name = std::string(name);
        for (auto& a : args) made.kinds += Letter(a.kind());
        made.result = result;
        made.field = field;
        // A field has no argument kinds to build from, so its type comes from the table alone, or
        // is java.lang.Object when the table lacks it.
        if (field) {
            const Signature* sig = FindSignature(cls, name, MemberKind::Field);
            made.descriptor = ObjectType(sig ? sig->descriptor : "");
        } else {
            made.descriptor = Descriptor(cls, name, args, result, isStatic);
        }
        // Member holds references, here to a descriptor that is moved into the cache below, so a
        // backend must not keep it beyond the call.
        made.resolved = backend.FindMember(target, Member{cls, name, made.descriptor, isStatic});
        if (!made.resolved) {
            if (field)
                engine::Debug::LogError("Java field " + cls + "." + made.name + " (" + DottedType(made.descriptor) +
                                        ") not found");
            else
                engine::Debug::LogError("Java method " + Readable(cls, name, args, result) + " not found");
        }
        // A failed lookup is stored as well: the next call of the same shape finds the null entry
        // and returns the default without asking the backend or logging again.
        cache.entries.push_back(std::move(made));
        // Taken after the push, because growing the vector moves its entries.
        e = &cache.entries.back();
    }
    if (!e->resolved) return Default(result);
    Value out = Default(result);
    std::string error;
    if (!backend.Invoke(target, e->resolved, Member{cls, name, e->descriptor, isStatic}, args, result, out, error)) {
        engine::Debug::LogError("Java exception in " + cls + "." + std::string(name) + ": " + error);
        // A fresh default, so nothing written to out before the exception reaches the caller.
        return Default(result);
    }
    return out;
}

}  // namespace

const detail::MethodCache::Entry* detail::MethodCache::Find(std::string_view name, ArgList args, Kind result,
                                                            bool field) const {
    // The result kind is part of the key because it is part of the descriptor, and the field flag
    // keeps a static field apart from a method of the same name without arguments.
    for (const auto& e : entries)
        if (e.result == result && e.field == field && e.name == name && SameKinds(e.kinds, args)) return &e;
    return nullptr;
}

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Void: return "void";
        case Kind::Boolean: return "boolean";
        case Kind::Int: return "int";
        case Kind::Float: return "float";
        case Kind::Double: return "double";
        case Kind::String: return "String";
        case Kind::Object: return "Object";
    }
    return "?";
}

// The backend is fixed here for the life of the handle; a later UseBackend affects only handles
// made after it.
JavaClass::JavaClass(std::string dottedName)
    : name_(std::move(dottedName)), backend_(CurrentBackend()), cache_(std::make_unique<detail::MethodCache>()) {
    handle_ = backend_->FindClass(name_);
    if (!handle_) engine::Debug::LogError("Java class " + name_ + " not found");
}

// Defined in this file because the unique_ptr needs the complete MethodCache to delete it.
JavaClass::~JavaClass() = default;

Value JavaClass::Invoke(std::string_view method, ArgList args, Kind result) const {
    // The constructor has already logged the missing class, so calls on it stay quiet.
    if (!handle_) return Default(result);
    return Dispatch(*backend_, handle_.get(), *cache_, name_, method, args, result, true, false);
}

ObjectRef JavaClass::GetStatic(std::string_view field) const {
    if (!handle_) return nullptr;
    return Dispatch(*backend_, handle_.get(), *cache_, name_, field, {}, Kind::Object, true, true).o;
}

// Shares ownership of the backend, so it outlives being replaced while this object exists. The
// declared class is the name used for table lookups and log lines, and the cache belongs to this
// one object.
JavaObject::JavaObject(std::shared_ptr<Backend> backend, std::shared_ptr<void> handle, std::string declaredClass)
    : backend_(std::move(backend)),
      handle_(std::move(handle)),
      class_(std::move(declaredClass)),
      cache_(std::make_unique<detail::MethodCache>()) {}

JavaObject::~JavaObject() = default;

Value JavaObject::Invoke(std::string_view method, ArgList args, Kind result) const {
    return Dispatch(*backend_, handle_.get(), *cache_, class_, method, args, result, false, false);
}

// Null brings back the absent side, so the current backend is never null.
void UseBackend(std::shared_ptr<Backend> backend) {
    std::lock_guard lock(backendMutex);
    Current() = backend ? std::move(backend) : std::make_shared<AbsentJavaSide>();
}

// Returns a shared_ptr copy, so the caller can use the backend after the lock is released, even if
// another is installed meanwhile.
std::shared_ptr<Backend> CurrentBackend() {
    std::lock_guard lock(backendMutex);
    return Current();
}

void UseAbsentJavaSide() { UseBackend(nullptr); }

void PostAnswer(std::string objectName, std::string methodName, std::string message) {
    engine::Engine::PostMessage(std::move(objectName), std::move(methodName), std::move(message));
}

}  // namespace java
