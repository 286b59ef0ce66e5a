package com.larkvane.vq.adjust;

import android.app.Activity;
import vqtest.Calls;

public final class AdjustUtil {
    private static final String C = "com.larkvane.vq.adjust.AdjustUtil";

    public static void Init(Activity activity, boolean isSandbox) { Calls.record(C, "Init", activity, isSandbox); }

    public static void Purchase(String eventToken, double sum) { Calls.record(C, "Purchase", eventToken, sum); }

    public static void Common(String eventToken) { Calls.record(C, "Common", eventToken); }

    public static void UploadUser(String eventToken, String name, String email, String phone) {
        Calls.record(C, "UploadUser", eventToken, name, email, phone);
    }

    public static String getADID() {
        Calls.record(C, "getADID");
        return Calls.s(C + ".getADID");
    }

    public static String getGoogleADID() {
        Calls.record(C, "getGoogleADID");
        return Calls.s(C + ".getGoogleADID");
    }
}
