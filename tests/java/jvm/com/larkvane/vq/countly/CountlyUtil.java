package com.larkvane.vq.countly;

import android.app.Activity;
import vqtest.Calls;

public final class CountlyUtil {
    private static final String C = "com.larkvane.vq.countly.CountlyUtil";

    public static void LV_Countly_Init(Activity activity, String uuid) { Calls.record(C, "LV_Countly_Init", activity, uuid); }

    public static void LV_Countly_RecordSimpleEvent(String eventName) { Calls.record(C, "LV_Countly_RecordSimpleEvent", eventName); }

    public static void LV_Countly_RecordSumEvent(String eventName, double sum) { Calls.record(C, "LV_Countly_RecordSumEvent", eventName, sum); }

    public static void LV_Countly_RecordSegEvent(String eventName, String keys, String values) {
        Calls.record(C, "LV_Countly_RecordSegEvent", eventName, keys, values);
    }

    public static void LV_Countly_RecordSegSumEvent(String eventName, String keys, String values, double sum) {
        Calls.record(C, "LV_Countly_RecordSegSumEvent", eventName, keys, values, sum);
    }

    public static void LV_Countly_Rating(Activity activity, String title) { Calls.record(C, "LV_Countly_Rating", activity, title); }
}
