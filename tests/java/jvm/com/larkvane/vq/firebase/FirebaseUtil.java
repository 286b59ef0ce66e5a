package com.larkvane.vq.firebase;

import vqtest.Calls;

public final class FirebaseUtil {
    private static final String C = "com.larkvane.vq.firebase.FirebaseUtil";

    public static void RecordSimpleEvent(String eventName) { Calls.record(C, "RecordSimpleEvent", eventName); }

    public static void RecordSumEvent(String eventName, double sum) { Calls.record(C, "RecordSumEvent", eventName, sum); }

    public static void RecordSegEvent(String eventName, String keys, String values) { Calls.record(C, "RecordSegEvent", eventName, keys, values); }

    public static void RecordTutorial(int step) { Calls.record(C, "RecordTutorial", step); }

    public static void RecordChapter(int chapter) { Calls.record(C, "RecordChapter", chapter); }

    public static void RecordLevelUp(int level) { Calls.record(C, "RecordLevelUp", level); }

    public static void RecordCurrency(int currencyType, double sum, String costType) { Calls.record(C, "RecordCurrency", currencyType, sum, costType); }

    public static void RecordFirstBuy(String sku, double sum, int levelBlur) { Calls.record(C, "RecordFirstBuy", sku, sum, levelBlur); }
}
