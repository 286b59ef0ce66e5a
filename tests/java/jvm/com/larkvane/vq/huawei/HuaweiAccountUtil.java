package com.larkvane.vq.huawei;

import android.app.Activity;
import vqtest.Calls;

public final class HuaweiAccountUtil {
    private static final String C = "com.larkvane.vq.huawei.HuaweiAccountUtil";

    public static void SignIn(Activity activity) { Calls.record(C, "SignIn", activity); }

    public static void SignOut() { Calls.record(C, "SignOut"); }
}
