// The bridge on a real JVM: the signature table matches the app's Java classes as the JVM loads
// them, calls arrive with their kinds and values, results come back by kind, answers sent from
// Java reach their object in the next frame, and missing classes, missing methods and Java
// exceptions are logged and answer the default.
#include "JvmFixture.h"

#include "engine/GameObject.h"
#include "java/Signatures.h"

namespace jnitest {
namespace {

using java::JavaClass;

// Runs the bridge against the JVM that JvmTest shares between tests. The Java side is steered
// through Result, Answer and Fail, and Recorded() takes the calls it has noted. Tests script
// first, then call through a JavaClass handle, then check the value, the log or the taken calls.
// The signature table is checked with plain JNI lookups instead, so a wrong row cannot be masked
// by the bridge code that uses it.
const std::string kPgs = "com.larkvane.vq.pgs.GooglePlayGame";
const std::string kUtil = "com.larkvane.vq.util.AndroidUtil";
const std::string kMain = "com.larkvane.vq.MainActivity";

// Looks a member up with raw JNI, apart from the bridge.
bool Resolves(const std::string& cls, const std::string& name, const std::string& descriptor, java::MemberKind kind) {
    JNIEnv* env = java::JniEnv();
    // FindClass wants slashes, so com.larkvane.vq.MainActivity becomes
    // com/larkvane/vq/MainActivity.
    std::string slashed = cls;
    for (char& c : slashed)
        if (c == '.') c = '/';
    jclass c = env->FindClass(slashed.c_str());
    if (!c) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        return false;
    }
    bool found = false;
    // Each kind has its own JNI lookup, which returns null when name, descriptor or kind does not
    // match; the pointer turns into the bool. A static method asked for as an instance method is
    // not found.
    switch (kind) {
        case java::MemberKind::Static: found = env->GetStaticMethodID(c, name.c_str(), descriptor.c_str()); break;
        case java::MemberKind::Instance: found = env->GetMethodID(c, name.c_str(), descriptor.c_str()); break;
        case java::MemberKind::Field: found = env->GetStaticFieldID(c, name.c_str(), descriptor.c_str()); break;
    }
    // A failed member lookup leaves an exception pending too. Clearing does nothing when there is
    // none.
    env->ExceptionClear();
    // On a native thread that was not called from Java, local references last until it detaches,
    // so one per table row would pile up.
    env->DeleteLocalRef(c);
    return found;
}

TEST_F(JvmTest, EveryRowOfTheSignatureTableResolvesOnTheJvm) {
    int rows = 0;
    for (const auto& s : java::AppSignatures()) {
        EXPECT_TRUE(Resolves(std::string(s.cls), std::string(s.name), std::string(s.descriptor), s.kind))
            << s.cls << "." << s.name << " " << s.descriptor;
        ++rows;
    }
    // Guards against an empty or cut-down table, which the loop above would pass without checking
    // much.
    EXPECT_GT(rows, 60);
    // The lookup tells the kinds and their order apart.
    EXPECT_FALSE(Resolves(kUtil, "SetBrightness", "(Landroid/app/Activity;D)V", java::MemberKind::Static));
    // String and double are swapped against the declared order; the descriptor must match exactly,
    // so having the same types is not enough.
    EXPECT_FALSE(Resolves("com.larkvane.vq.appsflyer.AppsflyerUtil", "Purchase", "(Ljava/lang/String;D)V",
                          java::MemberKind::Static));
    EXPECT_FALSE(Resolves("com.larkvane.vq.firebase.FirebaseUtil", "RecordTutorial", "(J)V", java::MemberKind::Static));
}

TEST_F(JvmTest, CallsArriveWithTheirKindsAndValues) {
    auto activity = JavaClass(kMain).GetStatic("currentActivity");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->className(), "android.app.Activity");
    struct Case {
        std::string cls, method;
        java::Args args;
        std::string recorded;
    } cases[] = {
        {kUtil, "SetBrightness", {activity, 0.8f}, kUtil + ".SetBrightness(Object:" + kMain + ", float:0.8)"},
        {kUtil, "SetWakeLock", {activity, false}, kUtil + ".SetWakeLock(Object:" + kMain + ", boolean:false)"},
        {"com.larkvane.vq.firebase.FirebaseUtil", "RecordCurrency", {2, 10.0, "gold"},
         "com.larkvane.vq.firebase.FirebaseUtil.RecordCurrency(int:2, double:10.0, String:gold)"},
        {"com.larkvane.vq.iap.T3PayUtil", "Purchase", {"item", "Gems", 0.99, "u1", "s1", "o1"},
         "com.larkvane.vq.iap.T3PayUtil.Purchase(String:item, String:Gems, double:0.99, String:u1, String:s1, String:o1)"},
        {"com.larkvane.vq.iap.IapUtil", "QueryPurchases", {}, "com.larkvane.vq.iap.IapUtil.QueryPurchases()"},
        {"com.larkvane.vq.iap.IapUtil", "SetIapUid", {"Grüße", "😀 ok"},
         "com.larkvane.vq.iap.IapUtil.SetIapUid(String:Grüße, String:😀 ok)"},
    };
    // The SetIapUid row covers text beyond ASCII. JNI's modified UTF-8 writes 😀 as two three-byte
    // surrogates, not the four bytes of standard UTF-8, so the two encodings cannot be mixed up
    // unnoticed.
    for (auto& c : cases) {
        JavaClass cls(c.cls);
        cls.CallStatic(c.method, c.args);
        // Taking the calls empties the Java side's list, so each row must find exactly its own
        // call and nothing left from the row before.
        EXPECT_EQ(Recorded(), std::vector<std::string>{c.recorded});
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(JvmTest, ResultsComeBackByKind) {
    // Results are scripted as text whatever their kind; "0.25" below comes back as a float and
    // "37" as an int.
    Result(kPgs + ".IsSignedIn", "true");
    Result(kPgs + ".GetID", "名前😀");
    Result(kUtil + ".GetBrightness", "0.25");
    Result("com.larkvane.vq.util.PingUtil.getTime", "37");
    Result("com.larkvane.vq.util.PingUtil.getIsDone", "true");
    JavaClass pgs(kPgs), util(kUtil), ping("com.larkvane.vq.util.PingUtil");
    EXPECT_TRUE(pgs.CallStatic<bool>("IsSignedIn"));
    // Covers the other direction for text outside ASCII, from a Java string back to UTF-8.
    EXPECT_EQ(pgs.CallStatic<std::string>("GetID"), "名前😀");
    EXPECT_EQ(pgs.CallStatic<std::string>("GetName"), "");
    EXPECT_FLOAT_EQ(util.CallStatic<float>("GetBrightness", {JavaClass(kMain).GetStatic("currentActivity")}), 0.25f);
    auto p = ping.CallStatic<java::ObjectRef>("Ping", {"10.0.0.1"});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->className(), "com.larkvane.vq.util.PingUtil");
    EXPECT_TRUE(p->Call<bool>("getIsDone"));
    EXPECT_EQ(p->Call<int>("getTime"), 37);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(JvmTest, AnswersSentFromJavaArriveInTheNextFrameInOrder) {
    auto* inbox = engine::GameObject::Create("GooglePlayGame")->AddComponent<Inbox>();
    // One SignIn call sends both answers, the first during the call and the second from another
    // thread. Both must be queued before the single Frame() below, which is expected to deliver
    // them together.
    Answer(kPgs + ".SignIn", "GooglePlayGame", "SignInFaileds", "at once");
    Answer(kPgs + ".SignIn", "GooglePlayGame", "SignInSucceed", "from a Java thread", "thread");
    JavaClass pgs(kPgs);
    pgs.CallStatic("SignIn", {JavaClass(kMain).GetStatic("currentActivity")});
    EXPECT_TRUE(inbox->got.empty()) << "never inside the Java call";
    Frame();
    EXPECT_EQ(inbox->got, (std::vector<std::string>{"SignInFaileds:at once", "SignInSucceed:from a Java thread"}));
    // The inbox compares the delivering thread with the one that made it, so handing over the
    // second answer directly on the Java thread would set this flag.
    EXPECT_FALSE(inbox->offThread) << "delivered on the main thread";
}

TEST_F(JvmTest, MissingClassesAndMethodsAreLoggedAndAnswerTheDefault) {
    JavaClass nope("com.larkvane.vq.Nope");
    EXPECT_FALSE(nope.found());
    EXPECT_EQ(nope.CallStatic<std::string>("GetID"), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Java class com.larkvane.vq.Nope not found"));

    JavaClass pgs(kPgs), util(kUtil);
    // The log names the return kind asked for, so bool shows up as boolean in the message below.
    EXPECT_FALSE(pgs.CallStatic<bool>("SignOut"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GooglePlayGame.SignOut() -> boolean not found"));
    // The JVM itself refuses a double where Java declares a float.
    util.CallStatic("SetBrightness", {JavaClass(kMain).GetStatic("currentActivity"), 0.8});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AndroidUtil.SetBrightness(Object, double) -> void not found"));
    // Neither failed lookup became a call, and reading the activity field is not recorded either.
    EXPECT_TRUE(Recorded().empty());
    // The bridge goes on working.
    Result(kPgs + ".IsSignedIn", "true");
    // A failed JNI lookup leaves an exception pending; a true here shows that it did not spoil
    // later calls.
    EXPECT_TRUE(pgs.CallStatic<bool>("IsSignedIn"));
}

TEST_F(JvmTest, AJavaExceptionIsLoggedAndCleared) {
    // The message given here is logged after the exception's class name, as Java's own toString
    // writes it.
    Fail(kPgs + ".GetID", "not signed in");
    JavaClass pgs(kPgs);
    EXPECT_EQ(pgs.CallStatic<std::string>("GetID"), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Java exception in " + kPgs + ".GetID: java.lang.IllegalStateException: not signed in"));
    // Scripting the next result is itself a call into Java, so it too depends on the earlier
    // exception being cleared.
    Result(kPgs + ".GetName", "Ada");
    EXPECT_EQ(pgs.CallStatic<std::string>("GetName"), "Ada") << "the exception was cleared";
}

}  // namespace
}  // namespace jnitest
