#pragma once
// Markers that tell the Lua scripts which host script interface they run on.

namespace luahost {

class ScriptVersion1201 {
public:
    ScriptVersion1201() = default;
    static int version;
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticField("version", &ScriptVersion1201::version);
    }
};

class ScriptVersion1202 {
public:
    ScriptVersion1202() = default;
    static int version;
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticField("version", &ScriptVersion1202::version);
    }
};

}  // namespace luahost
