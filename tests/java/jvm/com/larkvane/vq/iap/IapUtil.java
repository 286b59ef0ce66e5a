package com.larkvane.vq.iap;

import android.app.Activity;
import vqtest.Calls;

public final class IapUtil {
    private static final String C = "com.larkvane.vq.iap.IapUtil";

    public static void Init(Activity activity) { Calls.record(C, "Init", activity); }

    public static void Connect() { Calls.record(C, "Connect"); }

    public static boolean IsConnected() {
        Calls.record(C, "IsConnected");
        return Calls.b(C + ".IsConnected");
    }

    public static void SetIapUid(String guid, String uid) { Calls.record(C, "SetIapUid", guid, uid); }

    public static void QueryProducts(String skus) { Calls.record(C, "QueryProducts", skus); }

    public static void QueryPurchases() { Calls.record(C, "QueryPurchases"); }

    public static boolean Purchase(Activity activity, String sku) {
        Calls.record(C, "Purchase", activity, sku);
        return Calls.b(C + ".Purchase");
    }

    public static void Consume(String token, String payload) { Calls.record(C, "Consume", token, payload); }
}
