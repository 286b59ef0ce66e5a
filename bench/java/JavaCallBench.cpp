// A static void call with two String arguments through the bridge, beside the same call made
// with raw JNI and a method id cached once (the floor); the ratio bridge/raw is printed at the
// end. Both make the two Java strings on every call, as any call from the host must.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "java/Java.h"
#include "java/Jni.h"

namespace {

const std::string kEvent = "level_complete_chapter_3";
const std::string kValues = "{\"stage\":12,\"stars\":3}";

struct Fixture {
    std::shared_ptr<java::Backend> backend;
    std::unique_ptr<java::JavaClass> sink;
    jclass rawClass = nullptr;
    jmethodID rawTake = nullptr;
    std::string error;
    Fixture() {
        backend = java::StartJvm({VQ_BENCH_CLASS_PATH ""}, error);
        if (!backend) return;
        java::UseBackend(backend);
        sink = std::make_unique<java::JavaClass>("vqbench.Sink");
        JNIEnv* env = java::JniEnv();
        jclass local = env->FindClass("vqbench/Sink");
        rawClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        rawTake = env->GetStaticMethodID(rawClass, "Take", "(Ljava/lang/String;Ljava/lang/String;)V");
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_BridgeCall(benchmark::State& st) {
    auto& f = F();
    if (!f.backend) {
        st.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : st) f.sink->CallStatic("Take", {kEvent, kValues});
}

void BM_RawJniCall(benchmark::State& st) {
    auto& f = F();
    if (!f.backend || !f.rawTake) {
        st.SkipWithError("no JVM");
        return;
    }
    JNIEnv* env = java::JniEnv();
    for (auto _ : st) {
        jstring a = env->NewStringUTF(kEvent.c_str());
        jstring b = env->NewStringUTF(kValues.c_str());
        env->CallStaticVoidMethod(f.rawClass, f.rawTake, a, b);
        if (env->ExceptionCheck()) env->ExceptionClear();
        env->DeleteLocalRef(a);
        env->DeleteLocalRef(b);
    }
}

BENCHMARK(BM_BridgeCall);
BENCHMARK(BM_RawJniCall);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the medians, else the single runs.
    auto pick = [&](const std::string& name) {
        return reporter.ns.count(name + "_median") ? reporter.ns[name + "_median"] : reporter.ns[name];
    };
    double bridge = pick("BM_BridgeCall"), raw = pick("BM_RawJniCall");
    if (bridge > 0 && raw > 0)
        std::printf("static void (String, String): bridge/raw JNI = %.2f (%.1f ns vs %.1f ns per call)\n", bridge / raw,
                    bridge, raw);
    benchmark::Shutdown();
    return 0;
}
