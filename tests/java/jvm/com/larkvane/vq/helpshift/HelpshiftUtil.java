package com.larkvane.vq.helpshift;

import android.app.Activity;
import vqtest.Calls;

public final class HelpshiftUtil {
    private static final String C = "com.larkvane.vq.helpshift.HelpshiftUtil";

    public static void LV_Helpshift_Init(Activity activity) { Calls.record(C, "LV_Helpshift_Init", activity); }

    public static void LV_Helpshift_Login(Activity activity, String uid, String name) { Calls.record(C, "LV_Helpshift_Login", activity, uid, name); }

    public static void LV_Helpshift_ShowFAQ(Activity activity, String userInfoJson, String hsTag, String issueType) {
        Calls.record(C, "LV_Helpshift_ShowFAQ", activity, userInfoJson, hsTag, issueType);
    }

    public static void LV_Helpshift_ShowConversation(Activity activity, String userInfoJson, String hsTag, String issueType) {
        Calls.record(C, "LV_Helpshift_ShowConversation", activity, userInfoJson, hsTag, issueType);
    }

    public static void LV_Helpshift_RegisterFCM(Activity activity, String token) { Calls.record(C, "LV_Helpshift_RegisterFCM", activity, token); }
}
