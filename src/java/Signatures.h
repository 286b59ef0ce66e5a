#pragma once
// The app's Java side as the host calls it: every class, method and field, with the JNI
// descriptor its Java source declares ("(Landroid/app/Activity;Ljava/lang/String;)V" is
// (Activity, String) -> void). The recorder answers from this table as a JVM answers from the
// classes it loaded, and the bridge takes from it the Java types of object parameters and
// results; the JNI tests check every row against the app's Java classes on a real JVM.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace java {

enum class MemberKind { Static, Instance, Field };

struct Signature {
    std::string_view cls;  // fully qualified dotted name
    std::string_view name;
    std::string_view descriptor;
    MemberKind kind;
};

std::span<const Signature> AppSignatures();
// The row for a method (static or instance) or a static field of that class, or null.
const Signature* FindSignature(std::string_view cls, std::string_view name, MemberKind kind);

// The parameter type descriptors of a method descriptor, in order, and its result descriptor.
std::vector<std::string_view> ParameterTypes(std::string_view descriptor);
std::string_view ResultType(std::string_view descriptor);
// "Lcom/x/Y;" -> "com.x.Y"; a primitive keeps its letter.
std::string DottedType(std::string_view typeDescriptor);

}  // namespace java
