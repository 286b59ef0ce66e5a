package com.larkvane.vq.appsflyer;

import android.app.Activity;
import vqtest.Calls;

public final class AppsflyerUtil {
    private static final String C = "com.larkvane.vq.appsflyer.AppsflyerUtil";

    public static void Init(Activity activity) { Calls.record(C, "Init", activity); }

    public static void Purchase(double sum, String sku) { Calls.record(C, "Purchase", sum, sku); }

    public static void Common(String eventName) { Calls.record(C, "Common", eventName); }

    public static void Common2(String eventName, String value) { Calls.record(C, "Common2", eventName, value); }
}
