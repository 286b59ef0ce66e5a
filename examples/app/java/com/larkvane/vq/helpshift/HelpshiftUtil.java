package com.larkvane.vq.helpshift;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class HelpshiftUtil {
    public static void LV_Helpshift_Init(Activity activity) { Desktop.log("support desk init"); }

    public static void LV_Helpshift_Login(Activity activity, String uid, String name) { Desktop.log("support desk login " + uid + " (" + name + ")"); }

    public static void LV_Helpshift_ShowFAQ(Activity activity, String userInfoJson, String hsTag, String issueType) {
        Desktop.log("support FAQ for " + userInfoJson + ": no support screens on a desktop");
    }

    public static void LV_Helpshift_ShowConversation(Activity activity, String userInfoJson, String hsTag, String issueType) {
        Desktop.log("support conversation \"" + issueType + "\" for " + userInfoJson + ": no support screens on a desktop");
    }

    public static void LV_Helpshift_RegisterFCM(Activity activity, String token) { Desktop.log("support push token " + token); }
}
