#pragma once
// The in-process backend for tests: the app's Java side as the signature table describes it.
// It records every call that resolves, answers results and Java answers that a test scripts,
// and fails a lookup the way a JVM does: a class or method the table lacks, or a call whose
// argument count or kinds differ from the table's row, finds nothing.
//
//     auto rec = java::Recorder::Install();
//     rec->SetResult("com.larkvane.vq.pgs.GooglePlayGame", "IsSignedIn", true);
//     rec->OnCall("com.larkvane.vq.pgs.GooglePlayGame", "SignIn",
//                 [] { java::PostAnswer("GooglePlayGame", "SignInSucceed", "g-1"); });
//     ... rec->Calls() ...
//
// Main thread only, like the bridge's callers.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "java/Backend.h"

namespace java {

class Recorder final : public Backend {
public:
    struct Call {
        std::string cls;                // the class called (an instance call: the object's class)
        std::string member;             // method, or static field read
        std::vector<std::string> args;  // "String:abc", "double:4.99", "int:2", "Object:com.x.Y", "Object:null"
        std::string Text() const;       // "cls.member(arg, arg)"
    };

    // A new recorder, made the bridge's backend.
    static std::shared_ptr<Recorder> Install();

    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsTo(const std::string& cls, const std::string& member) const;
    void ClearCalls() { calls_.clear(); }
    // How many handles on the class were made.
    int ClassLookups(const std::string& cls) const;

    // The Java side lacks this class.
    void RemoveClass(const std::string& cls) { removed_.insert(cls); }
    // What a method answers from now on (a method not scripted answers the default).
    void SetResult(const std::string& cls, const std::string& member, bool v);
    void SetResult(const std::string& cls, const std::string& member, int v);
    void SetResult(const std::string& cls, const std::string& member, float v);
    void SetResult(const std::string& cls, const std::string& member, std::string v);
    void SetResult(const std::string& cls, const std::string& member, const char* v) { SetResult(cls, member, std::string(v)); }
    // The class of the objects that a method or static field gives (by default its declared type).
    void SetObjectClass(const std::string& cls, const std::string& member, std::string runtimeClass);
    // Runs after each recorded call of the member, inside it (as a Java method answering at once).
    void OnCall(const std::string& cls, const std::string& member, std::function<void()> action);
    // The member throws from now on.
    void Throw(const std::string& cls, const std::string& member, std::string text);

    std::shared_ptr<void> FindClass(const std::string& dottedName) override;
    const void* FindMember(void* target, const Member& member) override;
    bool Invoke(void* target, const void* resolved, const Member& member, ArgList args, Kind result, Value& out,
                std::string& error) override;

private:
    struct Object {
        std::string cls;
    };
    using Key = std::pair<std::string, std::string>;

    std::vector<Call> calls_;
    std::map<std::string, int> lookups_;
    std::set<std::string> removed_;
    std::map<Key, Value> results_;
    std::map<Key, std::string> objectClasses_;
    std::map<Key, std::vector<std::function<void()>>> actions_;
    std::map<Key, std::string> throws_;
};

// A number as Java's String.valueOf writes it, within the range tests use: the shortest text
// that reads back, with ".0" when it has no fraction (4.99, 10.0, 1.5).
std::string JavaNumberText(double v);
std::string JavaNumberText(float v);

}  // namespace java
