#pragma once
// A development component: a runtime of its own, without native modules, that runs the
// built-in chunk "lua_thrift_test" once set up.
#include <memory>

#include "engine/Component.h"
#include "luabind/Runtime.h"

namespace luahost {

class ThriftTest : public engine::MonoBehaviour {
public:
    void test() {}
    luabind::RuntimeServer* Server() const { return server_.get(); }

    template <class V> static void Describe(V& v) { v.template Base<engine::MonoBehaviour>(); }

protected:
    void Start() override;
    void Update() override;

private:
    std::shared_ptr<luabind::RuntimeServer> server_;
};

}  // namespace luahost
