package com.larkvane.vq.firebase;

import com.larkvane.vq.Desktop;

public final class FirebaseUtil {
    public static void RecordSimpleEvent(String eventName) { Desktop.log("Firebase event " + eventName); }

    public static void RecordSumEvent(String eventName, double sum) { Desktop.log("Firebase event " + eventName + " sum " + sum); }

    public static void RecordSegEvent(String eventName, String keys, String values) {
        Desktop.log("Firebase event " + eventName + " [" + keys + "] = [" + values + "]");
    }

    public static void RecordTutorial(int step) { Desktop.log("Firebase tutorial step " + step); }

    public static void RecordChapter(int chapter) { Desktop.log("Firebase chapter " + chapter); }

    public static void RecordLevelUp(int level) { Desktop.log("Firebase level " + level); }

    public static void RecordCurrency(int currencyType, double sum, String costType) {
        Desktop.log("Firebase currency " + currencyType + " sum " + sum + " for " + costType);
    }

    public static void RecordFirstBuy(String sku, double sum, int levelBlur) {
        Desktop.log("Firebase first buy " + sku + " sum " + sum + " level " + levelBlur);
    }
}
