package com.larkvane.vq.util;

import android.app.Activity;
import vqtest.Calls;

public final class AndroidUtil {
    private static final String C = "com.larkvane.vq.util.AndroidUtil";

    public static boolean IsAppInstalled(Activity activity, String packageName) {
        Calls.record(C, "IsAppInstalled", activity, packageName);
        return Calls.b(C + ".IsAppInstalled");
    }

    public static float GetBrightness(Activity activity) {
        Calls.record(C, "GetBrightness", activity);
        return Calls.f(C + ".GetBrightness");
    }

    public static void SetBrightness(Activity activity, float brightness) { Calls.record(C, "SetBrightness", activity, brightness); }

    public static void SetWakeLock(Activity activity, boolean isEnabled) { Calls.record(C, "SetWakeLock", activity, isEnabled); }

    public static String getCountry() {
        Calls.record(C, "getCountry");
        return Calls.s(C + ".getCountry");
    }

    public static String getCarrierName(Activity activity) {
        Calls.record(C, "getCarrierName", activity);
        return Calls.s(C + ".getCarrierName");
    }

    public static void RefreshImage(Activity activity, String path) { Calls.record(C, "RefreshImage", activity, path); }

    public static String getChannel(Activity activity) {
        Calls.record(C, "getChannel", activity);
        return Calls.s(C + ".getChannel");
    }
}
