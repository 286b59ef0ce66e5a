package com.larkvane.vq.appsflyer;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class AppsflyerUtil {
    public static void Init(Activity activity) { Desktop.log("AppsFlyer init"); }

    public static void Purchase(double sum, String sku) { Desktop.log("AppsFlyer purchase " + sku + " " + sum); }

    public static void Common(String eventName) { Desktop.log("AppsFlyer event " + eventName); }

    public static void Common2(String eventName, String value) { Desktop.log("AppsFlyer event " + eventName + " = " + value); }
}
