package com.larkvane.vq.countly;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class CountlyUtil {
    public static void LV_Countly_Init(Activity activity, String uuid) { Desktop.log("Countly init, device " + uuid); }

    public static void LV_Countly_RecordSimpleEvent(String eventName) { Desktop.log("Countly event " + eventName); }

    public static void LV_Countly_RecordSumEvent(String eventName, double sum) { Desktop.log("Countly event " + eventName + " sum " + sum); }

    public static void LV_Countly_RecordSegEvent(String eventName, String keys, String values) {
        Desktop.log("Countly event " + eventName + " [" + keys + "] = [" + values + "]");
    }

    public static void LV_Countly_RecordSegSumEvent(String eventName, String keys, String values, double sum) {
        Desktop.log("Countly event " + eventName + " [" + keys + "] = [" + values + "] sum " + sum);
    }

    /** No rating dialog on a desktop: nothing is answered. */
    public static void LV_Countly_Rating(Activity activity, String title) { Desktop.log("Countly rating \"" + title + "\": not on a desktop"); }
}
