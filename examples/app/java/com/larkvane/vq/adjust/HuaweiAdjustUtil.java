package com.larkvane.vq.adjust;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class HuaweiAdjustUtil {
    public static void Init(Activity activity, boolean isSandbox) { Desktop.log("Adjust (Huawei) init" + (isSandbox ? " (sandbox)" : "")); }

    public static void Purchase(String eventToken, double sum) { Desktop.log("Adjust (Huawei) purchase " + eventToken + " " + sum); }

    public static void Common(String eventToken) { Desktop.log("Adjust (Huawei) event " + eventToken); }
}
