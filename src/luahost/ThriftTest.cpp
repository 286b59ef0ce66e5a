#include "luahost/ThriftTest.h"

namespace luahost {

void ThriftTest::Start() {
    server_ = std::make_shared<luabind::RuntimeServer>();
    std::weak_ptr<luabind::RuntimeServer> weak = server_;
    server_->Init(nullptr, [weak] {
        if (auto s = weak.lock()) s->Start("lua_thrift_test");
    }, 0);
}

void ThriftTest::Update() {
    if (server_) server_->Update();  // delivers the completion, which runs the test chunk
}

}  // namespace luahost
