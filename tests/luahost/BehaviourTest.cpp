// Lua-bound components, waits and callbacks on a launched host.
#include "LuaHostFixture.h"
#include "engine/Engine.h"
#include "luahost/Attachers.h"
#include "luahost/LuaDelegation.h"
#include "luahost/LuaMonoBehaviour.h"
#include "luahost/LuaScript.h"

namespace luahosttest {
namespace {

TEST_F(LuaHostTest, BoundTableUpdatesEveryFrameAndSurvivesItsErrors) {
    Launch({"game"});
    // n is raised before the error is thrown, so the failing second frame still counts.
    // OnSubmitMessage is added to t after the binding and must still be found. The second
    // component is bound to a table whose update is a number, and the frames have to run with it
    // present.
    ASSERT_TRUE(Lua().DoString(R"(
        mb = GameObject.Find("Launcher"):AddComponent("LuaMonoBehaviour")
        t = {n = 0}
        function t:update()
            self.n = self.n + 1
            if self.n == 2 then error("update fails") end
        end
        mb:__BindLuaTable(t)
        quiet = GameObject.Find("Launcher"):AddComponent("LuaMonoBehaviour")
        quiet:__BindLuaTable({update = 3})
        function t:OnSubmitMessage(args) got = {args.Length, args[0], self == t} end
    )"));
    // Three frames leave n at 3, which shows that the error in frame 2 did not stop frame 3. The
    // message is logged once.
    Frames(3);
    EXPECT_EQ(Eval("t.n"), "3");
    EXPECT_EQ(CountLogged("update fails"), 1);
    EXPECT_EQ(Eval("mb.luaObject == t"), "true");
    // select(2, ...) picks the error message out of pcall's results.
    EXPECT_EQ(Eval("select(2, pcall(mb.__BindLuaTable, mb, nil)):match('LuaObject is null') ~= nil"), "true");
    EXPECT_EQ(Eval("mb.luaObject == t"), "true");  // a refused binding keeps the old table

    // Other components reach the table by message name; the argument arrives as a host array.
    EXPECT_TRUE(engine::Engine::SendMessage(engine::GameObject::Find("Launcher"), "OnSubmitMessage", "hi"));
    // got holds the array length, its first element at index 0, and whether self was the bound
    // table.
    EXPECT_EQ(Eval("table.concat({tostring(got[1]), got[2], tostring(got[3])}, ' ')"), "1 hi true");
}

TEST_F(LuaHostTest, LuaScriptBindsTheClassNamedByItsIdentifier) {
    Launch({"game"});
    // AddComponent would otherwise wake the component before its guid is set. Awake is held back
    // until the identifier is in place, then resumed for this object, so the class lookup sees the
    // right guid.
    auto make = [&](const std::string& name, const std::string& guid) {
        eng->SuspendAwake();
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<luahost::LuaScript>()->guid = guid;
        eng->ResumeAwake(go);
        return go;
    };
    make("Hero1", "0f3a-hero");
    // One tick per frame is expected, so heroTicks equals the number of frames run.
    Frames(2);
    EXPECT_EQ(Eval("heroTicks"), "2");
    EXPECT_EQ(Eval("heroName"), "Hero1/Hero1");  // gameObject and transform set before the first update
    // The plugin's chunk and main run before the class is requested, and each of the three steps
    // appears once.
    EXPECT_EQ(Events(), "game:chunk,game:main,game:use:Hero");

    // Two different failures: this identifier resolves to a class name that the plugin lacks,
    // while the next one resolves to nothing and is reported by the identifier itself.
    make("Lost1", "0f3a-lost");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not find lua class in plugin = game,class = Lost"));
    make("Nobody", "no-such-guid");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no-such-guid"));
    // The two failed objects must not disturb the working one, which goes on from 2 to 3.
    Frames(1);
    EXPECT_EQ(Eval("heroTicks"), "3");
}

TEST_F(LuaHostTest, ExecuteWhenWaitsThenCalls) {
    Launch({"game"});
    // Three kinds of wait are queued together: nil waits for a frame, a number for that many
    // seconds, and a routine until it ends. The third argument is handed to the function, so fired
    // records the order.
    ASSERT_TRUE(Lua().DoString(R"(
        co = GameObject.Find("Launcher"):AddComponent("LuaCoroutine")
        fired = {}
        co:ExecuteWhen(nil, function(p) fired[#fired + 1] = p end, "frame")
        co:ExecuteWhen(0.5, function(p) fired[#fired + 1] = p end, "half")
        co:ExecuteWhen(LuaManager.Setup(), function(p) fired[#fired + 1] = p end, "setup")
    )"));
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "setup");  // a finished routine is no wait
    Frame();
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "setup,frame");
    // 0.3 is still short of the half second; the next 0.3 takes the total past it.
    Frame(0.3);
    EXPECT_EQ(Eval("#fired"), "2");
    Frame(0.3);
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "setup,frame,half");
    // A string is not accepted as a wait, so the call raises an error and pcall's second result is
    // a message.
    EXPECT_NE(Eval("select(2, pcall(co.ExecuteWhen, co, 'soon', print, 1))"), "nil");
}

TEST_F(LuaHostTest, AttachersHoldTheirListsForLua) {
    Launch({"game"});
    engine::GameObject::Create("a");
    // Two objects share a name, so a lookup by name could not tell them apart. They are handed to
    // Lua as globals instead.
    auto* twin1 = engine::GameObject::Create("twin");
    auto* twin2 = engine::GameObject::Create("twin");
    luabind::LuaTable globals = Lua().Globals();
    globals.Set("b", twin1);
    globals.Set("c", twin2);
    ASSERT_TRUE(Lua().DoString(R"(
        local host = GameObject.Find("Launcher")
        a = GameObject.Find("a")
        ma = host:AddComponent("MaterialAttacher")
        ma.behaviourList = {Material.New("Unlit"), Material.New("Sprite")}
        ta = host:AddComponent("TransformAttacher")
        ta.behaviourList = {a.transform, b.transform}
        mb = host:AddComponent("MonoBehaviourAttacher")
        ca, cb, cc = a:AddComponent("LuaCoroutine"), b:AddComponent("LuaCoroutine"), c:AddComponent("LuaCoroutine")
        mb:AddBehaviour(ca) mb:AddBehaviour(cb) mb:AddBehaviour(cc) mb:AddBehaviour(ca)
    )"));
    // Arrays count from 0, so index 1 is the second material. ca was added twice and both entries
    // are kept, which makes the length 4.
    struct Case {
        std::string expr, value;
    } cases[] = {
        {"ma.behaviourArray.Length", "2"},
        {"ma.behaviourArray[1].shaderName", "Sprite"},
        {"ta.behaviourArray[0] == a.transform", "true"},
        {"ta.behaviourArray ~= ta.behaviourArray", "true"},  // a new array each read
        {"mb:FindBehaviourByName('twin') == cb", "true"},  // the earlier of two
        {"mb:FindBehaviourByName('nobody')", "nil"},
        {"mb.behaviourArray.Length", "4"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
    // Changing the array leaves the list alone; removal takes the first equal element.
    ASSERT_TRUE(Lua().DoString("local arr = ta.behaviourArray arr[0] = b.transform"));
    EXPECT_EQ(Eval("ta.behaviourArray[0] == a.transform"), "true");
    // The list ca, cb, cc, ca loses its first ca and becomes cb, cc, ca, so index 2 is ca again.
    // The second call passes a component that was never added, which must change nothing.
    ASSERT_TRUE(Lua().DoString("mb:RemoveBehaviour(ca) mb:RemoveBehaviour(GameObject.Find('Launcher'):AddComponent('LuaCoroutine'))"));
    EXPECT_EQ(Eval("mb.behaviourArray.Length"), "3");
    EXPECT_EQ(Eval("mb.behaviourArray[2] == ca"), "true");
    ASSERT_TRUE(Lua().DoString("mb:RemoveAll()"));
    EXPECT_EQ(Eval("mb.behaviourArray.Length"), "0");
}

// Destroying an element does not shorten the list. Its slot reads as nil and the following
// elements keep their index, so callers can go on using positions they noted earlier.
TEST_F(LuaHostTest, AttachersReadADestroyedElementAsNil) {
    Launch({"game"});
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    luabind::LuaTable globals = Lua().Globals();
    globals.Set("a", a);
    globals.Set("b", b);
    ASSERT_TRUE(Lua().DoString(R"(
        local host = GameObject.Find("Launcher")
        mb = host:AddComponent("MonoBehaviourAttacher")
        mb:AddBehaviour(a:AddComponent("LuaCoroutine"))
        mb:AddBehaviour(b:AddComponent("LuaCoroutine"))
        ta = host:AddComponent("TransformAttacher")
        ta.behaviourList = {a.transform, b.transform}
        kept = mb.behaviourArray
    )"));
    // The object is destroyed at once, with no frame in between, so the checks below already see
    // it gone.
    engine::Object::DestroyImmediate(a);
    // kept was read before the destruction and must show nil as well. ToTable counts from 1, so
    // the destroyed first element is at [1] and the surviving one at [2]. The search by name has
    // to pass over the dead slot to reach b.
    struct Case {
        std::string expr, value;
    } cases[] = {
        {"mb.behaviourList[0]", "nil"},
        {"mb.behaviourArray[0]", "nil"},
        {"kept[0]", "nil"},  // an array taken before the destroy
        {"mb.behaviourArray[1] == b:GetComponent('LuaCoroutine')", "true"},
        {"mb.behaviourArray.Length", "2"},
        {"mb.behaviourArray:ToTable()[1]", "nil"},
        {"mb.behaviourArray:ToTable()[2] ~= nil", "true"},
        {"mb:FindBehaviourByName('a')", "nil"},
        {"mb:FindBehaviourByName('b') == mb.behaviourArray[1]", "true"},
        {"ta.behaviourList[0]", "nil"},
        {"ta.behaviourArray[1] == b.transform", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
    // The same search is repeated from C++, where a destroyed element must give a null pointer.
    auto* mb = engine::GameObject::Find("Launcher")->GetComponent<luahost::MonoBehaviourAttacher>();
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->FindBehaviourByName("a"), nullptr);
}

TEST_F(LuaHostTest, LuaFunctionsBecomeTypedCallbacksOnce) {
    Launch({"game"});
    lua_State* L = luahost::LuaManager::L();
    ASSERT_TRUE(Lua().DoString("f = function(n) calls = (calls or 0) + n end"));
    // value is the Lua expression to convert and code is the result expected from checkDelegate: 0
    // for a bare function or nil, 1 for a '+=' pair, and 2 for a pair led by '-=' or 0.
    struct Case {
        std::string value;
        int code;
    } cases[] = {{"f", 0}, {"{'+=', f}", 1}, {"{'-=', f}", 2}, {"{0, f}", 2}, {"nil", 0}};
    // Keeps the callback from the first row; later rows must produce the same one, because they
    // wrap the same Lua function. Removing a callback by comparison depends on this.
    luahost::ActionInt first;
    for (const auto& c : cases) {
        ASSERT_TRUE(Lua().DoString("__v = " + c.value));
        lua_getglobal(L, "__v");
        luahost::ActionInt cb;
        EXPECT_EQ(luahost::LuaDelegation::checkDelegate(L, -1, cb), c.code) << c.value;
        lua_pop(L, 1);
        // nil is accepted but gives an empty callback, so there is nothing to compare with first.
        if (c.value == "nil") {
            EXPECT_FALSE(cb);
            continue;
        }
        if (!first) first = cb;
        EXPECT_TRUE(luabind::SameCallback(first, cb)) << c.value;
    }
    // The two calls add 2 and 3 to the Lua global, which also shows that the callback still works
    // after the value was popped from the stack.
    first(2);
    first(3);
    EXPECT_EQ(Eval("calls"), "5");
    // The last entry has a valid operator but no function behind it, so the check must look inside
    // the pair.
    for (const char* bad : {"5", "'text'", "true", "{'+=', 5}"}) {
        ASSERT_TRUE(Lua().DoString(std::string("__v = ") + bad));
        lua_getglobal(L, "__v");
        luahost::ActionInt cb;
        EXPECT_THROW(luahost::LuaDelegation::checkDelegate(L, -1, cb), luabind::Error) << bad;
        // The value is still on the stack after the throw and has to be popped here to keep it
        // level for the next round.
        lua_pop(L, 1);
    }
    // One function serves one callback type.
    lua_getglobal(L, "f");
    // f already serves as an ActionInt, so asking for an ActionString from the same function must
    // be refused.
    luahost::ActionString other;
    EXPECT_THROW(luahost::LuaDelegation::checkDelegate(L, -1, other), luabind::Error);
    lua_pop(L, 1);
}

}  // namespace
}  // namespace luahosttest
