// A bound call, a field read and write and a host-to-Lua callback, each beside the raw Lua C
// API doing the same work (the floor); the ratio bound/raw is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "luabind/Luabind.h"

namespace {

struct Calc {
    double bias = 0;
    // Takes two numbers and gives two back (the second through the out parameter).
    double Mix(double a, double b, double& other) const {
        other = a - b;
        return a + b + bias;
    }
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("bias", &Calc::bias);
        v.Method("Mix", &Calc::Mix);
    }
};

// The raw twin: a full userdata holding a Calc, with hand-written C functions. Its __index finds
// methods and fields by one hash lookup each, as a careful hand-written binding would.
const char* kRawMeta = "RawCalc";
enum RawField { kBias = 1 };
Calc* RawSelf(lua_State* L) { return static_cast<Calc*>(luaL_checkudata(L, 1, kRawMeta)); }
int RawMix(lua_State* L) {
    Calc* c = RawSelf(L);
    double a = luaL_checknumber(L, 2), b = luaL_checknumber(L, 3);
    lua_pushnumber(L, a + b + c->bias);
    lua_pushnumber(L, a - b);
    return 2;
}
// Upvalues: the methods table, the table of field names to their numbers.
int RawIndex(lua_State* L) {
    Calc* c = RawSelf(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    switch (lua_tointeger(L, -1)) {
        case kBias: lua_pushnumber(L, c->bias); return 1;
        default: lua_pushnil(L); return 1;
    }
}
int RawNewIndex(lua_State* L) {
    Calc* c = RawSelf(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    switch (lua_tointeger(L, -1)) {
        case kBias: c->bias = luaL_checknumber(L, 3); return 0;
        default: return luaL_error(L, "no field %s", lua_tostring(L, 2));
    }
}

struct Fixture {
    luabind::State s;
    std::function<double(double, double)> bridged;
    int rawRef = LUA_NOREF;
    Fixture() {
        lua_State* L = s.L();
        luabind::Class<Calc>(L, "Calc");
        luaL_newmetatable(L, kRawMeta);
        lua_newtable(L);  // methods
        lua_pushcfunction(L, &RawMix);
        lua_setfield(L, -2, "Mix");
        lua_newtable(L);  // fields
        lua_pushinteger(L, kBias);
        lua_setfield(L, -2, "bias");
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, &RawNewIndex, 1);
        lua_setfield(L, -4, "__newindex");
        lua_pushcclosure(L, &RawIndex, 2);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        new (lua_newuserdata(L, sizeof(Calc))) Calc();
        luaL_getmetatable(L, kRawMeta);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "raw");
        s.DoString(R"lua(
            bound = Calc.New()
            function call(o, n) local s = 0 for i = 1, n do local a, b = o:Mix(i, 2) s = s + a + b end return s end
            function field(o, n) for i = 1, n do o.bias = o.bias + 1 end end
            function add(a, b) return a + b end
        )lua");
        lua_getglobal(L, "add");
        luabind::checkDelegate(L, -1, bridged);
        rawRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

constexpr int kCalls = 1000;

void RunLoop(benchmark::State& st, const char* fn, const char* obj) {
    lua_State* L = F().s.L();
    for (auto _ : st) {
        lua_getglobal(L, fn);
        lua_getglobal(L, obj);
        lua_pushnumber(L, kCalls);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
    }
    st.SetItemsProcessed(st.iterations() * kCalls);
}

void BM_CallBound(benchmark::State& st) { RunLoop(st, "call", "bound"); }
void BM_CallRaw(benchmark::State& st) { RunLoop(st, "call", "raw"); }
void BM_FieldBound(benchmark::State& st) { RunLoop(st, "field", "bound"); }
void BM_FieldRaw(benchmark::State& st) { RunLoop(st, "field", "raw"); }

void BM_CallbackBound(benchmark::State& st) {
    auto& f = F().bridged;
    double sum = 0;
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) sum += f(i, 1);
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kCalls);
}
void BM_CallbackRaw(benchmark::State& st) {
    lua_State* L = F().s.L();
    int ref = F().rawRef;
    double sum = 0;
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushnumber(L, i);
            lua_pushnumber(L, 1);
            if (lua_pcall(L, 2, 1, 0) == 0) sum += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kCalls);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
#define VQ_BENCH(fn) BENCHMARK(fn)->ComputeStatistics("min", &Fastest)
VQ_BENCH(BM_CallBound);
VQ_BENCH(BM_CallRaw);
VQ_BENCH(BM_FieldBound);
VQ_BENCH(BM_FieldRaw);
VQ_BENCH(BM_CallbackBound);
VQ_BENCH(BM_CallbackRaw);
#undef VQ_BENCH

// Keeps each benchmark's fastest repetition, so that main can print bound/raw: on a shared
// machine the fastest run is the one least disturbed by others.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) {
            std::string name = r.run_name.function_name;
            bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            if (fastest || (r.run_type == Run::RT_Iteration && !ns.count(name))) ns[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Repeated and interleaved unless asked otherwise, so bound and raw see the same machine.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=9", mix = "--benchmark_enable_random_interleaving=true",
                quiet = "--benchmark_report_aggregates_only=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) args.insert(args.end(), {reps.data(), mix.data(), quiet.data()});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"Call", "Field", "Callback"}) {
        std::string b = std::string("BM_") + what + "Bound", r = std::string("BM_") + what + "Raw";
        if (reporter.ns.count(b) && reporter.ns.count(r) && reporter.ns[r] > 0)
            std::printf("%-8s bound/raw = %.2f (%.1f ns vs %.1f ns per call, fastest runs)\n", what,
                        reporter.ns[b] / reporter.ns[r], reporter.ns[b] / kCalls, reporter.ns[r] / kCalls);
    }
    benchmark::Shutdown();
    return 0;
}
