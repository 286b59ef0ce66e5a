/*
 * Stands in for the Java side in tests: it writes down each call as text and answers from a script
 * kept per class and member. Lookups are checked against the app's signature table, so a wrong
 * name, kind or descriptor fails as it would on a JVM. Invoke records first, then throws if told
 * to, then runs the scripted actions, and last fills in the result. Tests set the script up
 * beforehand and read the calls afterwards.
 */
#include "java/Recorder.h"

#include <charconv>

#include "java/Signatures.h"

namespace java {
namespace {

// Writes the shortest digits that read back as the same N, so float and double keep separate
// overloads: 0.8f gives "0.8", but widened to double it would show its rounding error. A whole
// number gains a fraction, 5 becoming "5.0", to look like Java's.
template <class N> std::string NumberText(N v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // "n": inf and nan stay as they are
    return s;
}

// The table lists members, so a class is known only through having at least one of them there.
bool ClassInTable(const std::string& cls) {
    for (const auto& s : AppSignatures())
        if (s.cls == cls) return true;
    return false;
}

}  // namespace

std::string JavaNumberText(double v) { return NumberText(v); }
std::string JavaNumberText(float v) { return NumberText(v); }

// The arguments already carry their kinds, so this reads like "a.b.C.run(String:abc, float:0.8)".
std::string Recorder::Call::Text() const {
    std::string s = cls + "." + member + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
    return s + ")";
}

// Must run before the handles under test are made, since a handle keeps the backend that was
// current at its making.
std::shared_ptr<Recorder> Recorder::Install() {
    auto r = std::make_shared<Recorder>();
    UseBackend(r);
    return r;
}

std::vector<Recorder::Call> Recorder::CallsTo(const std::string& cls, const std::string& member) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.cls == cls && c.member == member) out.push_back(c);
    return out;
}

int Recorder::ClassLookups(const std::string& cls) const {
    auto it = lookups_.find(cls);
    return it == lookups_.end() ? 0 : it->second;
}

// The kind is stored with the value, and Invoke uses the entry only for a call asking for that
// kind. One member has one entry, so a later SetResult of another type replaces this one.
void Recorder::SetResult(const std::string& cls, const std::string& member, bool v) {
    Value r;
    r.kind = Kind::Boolean;
    r.b = v;
    results_[{cls, member}] = r;
}

void Recorder::SetResult(const std::string& cls, const std::string& member, int v) {
    Value r;
    r.kind = Kind::Int;
    r.i = v;
    results_[{cls, member}] = r;
}

void Recorder::SetResult(const std::string& cls, const std::string& member, float v) {
    Value r;
    r.kind = Kind::Float;
    r.f = v;
    results_[{cls, member}] = r;
}

void Recorder::SetResult(const std::string& cls, const std::string& member, std::string v) {
    Value r;
    r.kind = Kind::String;
    r.s = std::move(v);
    results_[{cls, member}] = r;
}

void Recorder::SetObjectClass(const std::string& cls, const std::string& member, std::string runtimeClass) {
    objectClasses_[{cls, member}] = std::move(runtimeClass);
}

// Actions add up and run in the order added, unlike results, where the last one set wins.
void Recorder::OnCall(const std::string& cls, const std::string& member, std::function<void()> action) {
    actions_[{cls, member}].push_back(std::move(action));
}

// Invoke does not remove the entry, so repeated calls keep failing with this text.
void Recorder::Throw(const std::string& cls, const std::string& member, std::string text) {
    throws_[{cls, member}] = std::move(text);
}

std::shared_ptr<void> Recorder::FindClass(const std::string& dottedName) {
    // Counted before the outcome is known, so failed lookups show in ClassLookups too.
    ++lookups_[dottedName];
    if (removed_.count(dottedName) || !ClassInTable(dottedName)) return nullptr;
    return std::make_shared<Object>(Object{dottedName});
}

const void* Recorder::FindMember(void* target, const Member& m) {
    const auto* owner = static_cast<const Object*>(target);
    MemberKind kind = m.isField() ? MemberKind::Field : m.isStatic ? MemberKind::Static : MemberKind::Instance;
    // An instance method is looked up in the object's own class first, as a JVM does.
    const Signature* sig = FindSignature(owner->cls, m.name, kind);
    if (!sig && kind == MemberKind::Instance) sig = FindSignature(m.cls, m.name, kind);
    // The descriptor must match exactly, as on a JVM, where a method taking a float is not found
    // for a double. The pointer returned only says the member was found; Invoke does not read it.
    if (!sig || sig->descriptor != m.descriptor) return nullptr;
    return sig;
}

bool Recorder::Invoke(void* target, const void*, const Member& m, ArgList args, Kind result, Value& out,
                      std::string& error) {
    const auto* owner = static_cast<const Object*>(target);
    // An instance call is filed under the object's runtime class, which may differ from the
    // declared m.cls. Results, actions and queries for it must name that runtime class.
    Call call{m.isStatic ? m.cls : owner->cls, std::string(m.name), {}};
    for (const auto& a : args) {
        std::string v;
        switch (a.kind()) {
            case Kind::String: v = std::string(a.text()); break;
            case Kind::Double: v = JavaNumberText(a.asDouble()); break;
            case Kind::Float: v = JavaNumberText(a.asFloat()); break;
            case Kind::Int: v = std::to_string(a.asInt()); break;
            case Kind::Boolean: v = a.asBool() ? "true" : "false"; break;
            case Kind::Object:
                if (!a.object()) v = "null";
                else if (a.object()->backend().get() == this) v = static_cast<const Object*>(a.object()->handle())->cls;
                else v = "?";
                break;
            case Kind::Void: break;
        }
        call.args.push_back(std::string(KindName(a.kind())) + ":" + v);
    }
    // Recorded before anything scripted happens, so a throwing call still counts and calls made by
    // an action come after the one that caused them.
    calls_.push_back(call);

    Key key{call.cls, call.member};
    // A scripted exception ends the call here, so its actions do not run.
    if (auto t = throws_.find(key); t != throws_.end()) {
        error = t->second;
        return false;
    }
    if (auto a = actions_.find(key); a != actions_.end()) {
        auto actions = a->second;  // an action may script further actions
        for (auto& act : actions) act();
    }
    // An object call gets a fresh object each time, never null. SetObjectClass changes the runtime
    // class inside the handle, while the JavaObject keeps the declared type.
    if (result == Kind::Object) {
        std::string declared = DottedType(m.isField() ? std::string_view(m.descriptor) : ResultType(m.descriptor));
        auto c = objectClasses_.find(key);
        auto handle = std::make_shared<Object>(Object{c != objectClasses_.end() ? c->second : declared});
        // A scripted result of another kind is passed over: with an int set and a bool asked for,
        // out stays as the caller gave it and the call still succeeds.
        out.o = std::make_shared<JavaObject>(shared_from_this(), std::move(handle), declared);
    } else if (auto r = results_.find(key); r != results_.end() && r->second.kind == result) {
        out = r->second;
    }
    return true;
}

}  // namespace java
