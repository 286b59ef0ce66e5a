/*
 * Keeps the app's Java members in one compile-time table and takes apart the JNI descriptors
 * written in it. FindSignature scans the table for a class, name and kind; a caller can then cut
 * the row's descriptor up with ParameterTypes and ResultType and turn one piece into a dotted
 * class name with DottedType. Nothing here changes at run time. The pieces are views into the
 * descriptor passed in, so that text must outlive them.
 */
#include "java/Signatures.h"

#include <array>

namespace java {
namespace {

// The one-letter names keep a table row on one line. A kind is part of a row's key, so a wrong
// letter makes the lookup of that member fail.
constexpr MemberKind S = MemberKind::Static;
constexpr MemberKind I = MemberKind::Instance;
constexpr MemberKind F = MemberKind::Field;

// The activity parameter is typed as the platform's activity class; MainActivity derives from it.
#define A "Landroid/app/Activity;"
// A macro and not a constant, because only adjacent string literals join at compile time: "(" STR
// "D)V" becomes "(Ljava/lang/String;D)V". The #undef lines after the table end the short names
// there.
#define STR "Ljava/lang/String;"
// Class names in the first column use dots, while descriptors use slashes. FindSignature compares
// the text exactly, so a slashed class name matches no row.
#define VQ "com.larkvane.vq."

// The array takes its size from the rows, so a new row needs no count changed. Class, name and
// kind together must stay unique: an overload added as a second row with the same three would be
// hidden behind the first.
constexpr std::array kTable = {
    Signature{VQ "MainActivity", "currentActivity", A, F},

    Signature{VQ "countly.CountlyUtil", "LV_Countly_Init", "(" A STR ")V", S},
    Signature{VQ "countly.CountlyUtil", "LV_Countly_RecordSimpleEvent", "(" STR ")V", S},
    Signature{VQ "countly.CountlyUtil", "LV_Countly_RecordSumEvent", "(" STR "D)V", S},
    Signature{VQ "countly.CountlyUtil", "LV_Countly_RecordSegEvent", "(" STR STR STR ")V", S},
    Signature{VQ "countly.CountlyUtil", "LV_Countly_RecordSegSumEvent", "(" STR STR STR "D)V", S},
    Signature{VQ "countly.CountlyUtil", "LV_Countly_Rating", "(" A STR ")V", S},

    Signature{VQ "firebase.FirebaseUtil", "RecordSimpleEvent", "(" STR ")V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordSumEvent", "(" STR "D)V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordSegEvent", "(" STR STR STR ")V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordTutorial", "(I)V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordChapter", "(I)V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordLevelUp", "(I)V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordCurrency", "(ID" STR ")V", S},
    Signature{VQ "firebase.FirebaseUtil", "RecordFirstBuy", "(" STR "DI)V", S},

    Signature{VQ "adjust.AdjustUtil", "Init", "(" A "Z)V", S},
    Signature{VQ "adjust.AdjustUtil", "Purchase", "(" STR "D)V", S},
    Signature{VQ "adjust.AdjustUtil", "Common", "(" STR ")V", S},
    Signature{VQ "adjust.AdjustUtil", "UploadUser", "(" STR STR STR STR ")V", S},
    Signature{VQ "adjust.AdjustUtil", "getADID", "()" STR, S},
    Signature{VQ "adjust.AdjustUtil", "getGoogleADID", "()" STR, S},

    Signature{VQ "adjust.HuaweiAdjustUtil", "Init", "(" A "Z)V", S},
    Signature{VQ "adjust.HuaweiAdjustUtil", "Purchase", "(" STR "D)V", S},
    Signature{VQ "adjust.HuaweiAdjustUtil", "Common", "(" STR ")V", S},

    Signature{VQ "appsflyer.AppsflyerUtil", "Init", "(" A ")V", S},
    Signature{VQ "appsflyer.AppsflyerUtil", "Purchase", "(D" STR ")V", S},
    Signature{VQ "appsflyer.AppsflyerUtil", "Common", "(" STR ")V", S},
    Signature{VQ "appsflyer.AppsflyerUtil", "Common2", "(" STR STR ")V", S},

    Signature{VQ "firebase.VQFirebaseMessagingService", "RequestToken", "(" A ")V", S},

    Signature{VQ "helpshift.HelpshiftUtil", "LV_Helpshift_Init", "(" A ")V", S},
    Signature{VQ "helpshift.HelpshiftUtil", "LV_Helpshift_Login", "(" A STR STR ")V", S},
    Signature{VQ "helpshift.HelpshiftUtil", "LV_Helpshift_ShowFAQ", "(" A STR STR STR ")V", S},
    Signature{VQ "helpshift.HelpshiftUtil", "LV_Helpshift_ShowConversation", "(" A STR STR STR ")V", S},
    Signature{VQ "helpshift.HelpshiftUtil", "LV_Helpshift_RegisterFCM", "(" A STR ")V", S},

    Signature{VQ "pgs.GooglePlayGame", "SignIn", "(" A ")V", S},
    Signature{VQ "pgs.GooglePlayGame", "IsSignedIn", "()Z", S},
    Signature{VQ "pgs.GooglePlayGame", "GetID", "()" STR, S},
    Signature{VQ "pgs.GooglePlayGame", "GetName", "()" STR, S},

    Signature{VQ "iap.IapUtil", "Init", "(" A ")V", S},
    Signature{VQ "iap.IapUtil", "Connect", "()V", S},
    Signature{VQ "iap.IapUtil", "IsConnected", "()Z", S},
    Signature{VQ "iap.IapUtil", "SetIapUid", "(" STR STR ")V", S},
    Signature{VQ "iap.IapUtil", "QueryProducts", "(" STR ")V", S},
    Signature{VQ "iap.IapUtil", "QueryPurchases", "()V", S},
    Signature{VQ "iap.IapUtil", "Purchase", "(" A STR ")Z", S},
    Signature{VQ "iap.IapUtil", "Consume", "(" STR STR ")V", S},

    Signature{VQ "huawei.HuaweiPayUtil", "isAvailable", "()Z", S},
    Signature{VQ "huawei.HuaweiPayUtil", "getNotReadyStr", "()" STR, S},
    Signature{VQ "huawei.HuaweiPayUtil", "QueryProducts", "(" STR ")V", S},
    Signature{VQ "huawei.HuaweiPayUtil", "QueryPurchases", "(" STR ")V", S},
    Signature{VQ "huawei.HuaweiPayUtil", "Purchase", "(" STR ")V", S},
    Signature{VQ "huawei.HuaweiPayUtil", "Consume", "(" STR ")V", S},
    Signature{VQ "huawei.HuaweiAccountUtil", "SignIn", "(" A ")V", S},
    Signature{VQ "huawei.HuaweiAccountUtil", "SignOut", "()V", S},

    Signature{VQ "iap.T3PayUtil", "Purchase", "(" STR STR "D" STR STR STR ")V", S},

    Signature{VQ "util.AndroidUtil", "IsAppInstalled", "(" A STR ")Z", S},
    Signature{VQ "util.AndroidUtil", "GetBrightness", "(" A ")F", S},
    Signature{VQ "util.AndroidUtil", "SetBrightness", "(" A "F)V", S},
    Signature{VQ "util.AndroidUtil", "SetWakeLock", "(" A "Z)V", S},
    Signature{VQ "util.AndroidUtil", "getCountry", "()" STR, S},
    Signature{VQ "util.AndroidUtil", "getCarrierName", "(" A ")" STR, S},
    Signature{VQ "util.AndroidUtil", "RefreshImage", "(" A STR ")V", S},
    Signature{VQ "util.AndroidUtil", "getChannel", "(" A ")" STR, S},

    // Ping gives an object of its own class, which answers the two instance calls.
    Signature{VQ "util.PingUtil", "Ping", "(" STR ")Lcom/larkvane/vq/util/PingUtil;", S},
    Signature{VQ "util.PingUtil", "getIsDone", "()Z", I},
    Signature{VQ "util.PingUtil", "getTime", "()I", I},

    Signature{"java.lang.System", "exit", "(I)V", S},
};

#undef A
#undef STR
#undef VQ

// The end of the type descriptor that starts at i.
size_t TypeEnd(std::string_view d, size_t i) {
    while (i < d.size() && d[i] == '[') ++i;
    // An object type runs through its semicolon. In "Ljava/lang/String;D" the semicolon is at 17,
    // so the end is 18, where the D starts. Without a semicolon the rest of the text counts as the
    // type.
    if (i < d.size() && d[i] == 'L') {
        size_t semi = d.find(';', i);
        return semi == std::string_view::npos ? d.size() : semi + 1;
    }
    // A primitive is one letter, so "[I" from 0 ends at 2. The result is past i whenever i is
    // inside the text, which keeps the loop in ParameterTypes moving.
    return i < d.size() ? i + 1 : d.size();
}

}  // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const Signature> AppSignatures() { return kTable; }

// The kind has to match too: getTime asked for as Static gives null, because its row is Instance.
// A found pointer leads into the static table and needs no release.
const Signature* FindSignature(std::string_view cls, std::string_view name, MemberKind kind) {
    for (const auto& s : kTable)
        if (s.kind == kind && s.name == name && s.cls == cls) return &s;
    return nullptr;
}

// "(Ljava/lang/String;D)V" gives "Ljava/lang/String;" and "D"; "()V" gives an empty list. A
// field's descriptor has no parenthesis and also gives an empty list.
std::vector<std::string_view> ParameterTypes(std::string_view d) {
    std::vector<std::string_view> out;
    if (d.empty() || d[0] != '(') return out;
    size_t i = 1;
    // The bounds test ends the walk when the closing parenthesis is absent, so "(I" still gives
    // "I".
    while (i < d.size() && d[i] != ')') {
        size_t end = TypeEnd(d, i);
        out.push_back(d.substr(i, end - i));
        i = end;
    }
    return out;
}

// "(I)V" gives "V". Text without a closing parenthesis comes back whole, which for a field's
// descriptor is the type of the field.
std::string_view ResultType(std::string_view d) {
    size_t close = d.find(')');
    return close == std::string_view::npos ? d : d.substr(close + 1);
}

std::string DottedType(std::string_view t) {
    // Only a plain object type loses its L and semicolon. An array such as "[Ljava/lang/String;"
    // starts with a bracket and becomes "[Ljava.lang.String;", the form Java's Class.getName uses.
    if (t.size() >= 2 && t.front() == 'L' && t.back() == ';') t = t.substr(1, t.size() - 2);
    std::string out(t);
    for (char& c : out)
        if (c == '/') c = '.';
    return out;
}

}  // namespace java
