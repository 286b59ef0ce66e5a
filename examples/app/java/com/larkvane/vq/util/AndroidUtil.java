package com.larkvane.vq.util;

import android.app.Activity;
import com.larkvane.vq.Desktop;
import java.util.Locale;

public final class AndroidUtil {
    private static float brightness = 0.5f;

    public static boolean IsAppInstalled(Activity activity, String packageName) { return false; }

    public static float GetBrightness(Activity activity) { return brightness; }

    public static void SetBrightness(Activity activity, float value) {
        brightness = value;
        Desktop.log("brightness " + value);
    }

    public static void SetWakeLock(Activity activity, boolean isEnabled) { Desktop.log("wake lock " + (isEnabled ? "on" : "off")); }

    public static String getCountry() { return Locale.getDefault().getCountry(); }

    public static String getCarrierName(Activity activity) { return ""; }

    public static void RefreshImage(Activity activity, String path) { Desktop.log("new image " + path); }

    public static String getChannel(Activity activity) { return ""; }
}
