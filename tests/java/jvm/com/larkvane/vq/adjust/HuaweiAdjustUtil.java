package com.larkvane.vq.adjust;

import android.app.Activity;
import vqtest.Calls;

public final class HuaweiAdjustUtil {
    private static final String C = "com.larkvane.vq.adjust.HuaweiAdjustUtil";

    public static void Init(Activity activity, boolean isSandbox) { Calls.record(C, "Init", activity, isSandbox); }

    public static void Purchase(String eventToken, double sum) { Calls.record(C, "Purchase", eventToken, sum); }

    public static void Common(String eventToken) { Calls.record(C, "Common", eventToken); }
}
