package com.larkvane.vq.adjust;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class AdjustUtil {
    public static void Init(Activity activity, boolean isSandbox) { Desktop.log("Adjust init" + (isSandbox ? " (sandbox)" : "")); }

    public static void Purchase(String eventToken, double sum) { Desktop.log("Adjust purchase " + eventToken + " " + sum); }

    public static void Common(String eventToken) { Desktop.log("Adjust event " + eventToken); }

    public static void UploadUser(String eventToken, String name, String email, String phone) { Desktop.log("Adjust user " + eventToken); }

    public static String getADID() { return ""; }

    public static String getGoogleADID() { return ""; }
}
