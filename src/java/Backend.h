#pragma once
// What a backend of the Java bridge does. The bridge (Java.h) builds each call's descriptor from
// the kinds passed and the app's signature table, resolves it once per handle and caches it.
#include <memory>
#include <string>
#include <string_view>

#include "java/Java.h"

namespace java {

// A method or static field as the JVM names it: "(Ljava/lang/String;D)V" is (String, double) ->
// void; a field's descriptor is its type ("Landroid/app/Activity;").
struct Member {
    const std::string& cls;  // dotted name of the class it is looked up in (an object's declared class)
    std::string_view name;
    const std::string& descriptor;
    bool isStatic;
    bool isField() const { return descriptor.empty() || descriptor[0] != '('; }
};

class Backend : public std::enable_shared_from_this<Backend> {
public:
    virtual ~Backend() = default;
    // Opaque handle on the class, or null when the Java side has no such class.
    virtual std::shared_ptr<void> FindClass(const std::string& dottedName) = 0;
    // The member of exactly that name and descriptor, or null. `target` is the class handle for
    // a static member, the object handle for an instance method (looked up in its class).
    virtual const void* FindMember(void* target, const Member& member) = 0;
    // Calls a resolved method, or reads a resolved static field into out.o. False when the Java
    // side threw, with the exception's text in `error`.
    virtual bool Invoke(void* target, const void* resolved, const Member& member, ArgList args, Kind result,
                        Value& out, std::string& error) = 0;
};

}  // namespace java
