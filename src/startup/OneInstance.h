#pragma once
#include <map>
#include <string>

#include "engine/Component.h"

namespace startup {

// Keeps one scene object per tag; later copies deactivate and destroy themselves.
class OneInstance : public engine::MonoBehaviour {
public:
    std::string tagName = "default";
    static std::map<std::string, engine::Handle<engine::GameObject>> dict;

    static void RemoveAll() { dict.clear(); }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("tagName", &OneInstance::tagName);
        v.StaticMethod("RemoveAll", &OneInstance::RemoveAll);
    }

protected:
    void Awake() override;
};

}  // namespace startup
