package com.larkvane.vq.iap;

import android.app.Activity;
import com.larkvane.vq.Desktop;

/** The store. Its answers go to the first scene's object "IAPManager". */
public final class IapUtil {
    private static final String NOT_CONNECTED = "The store is not connected on this desktop";

    public static void Init(Activity activity) { Desktop.log("store init"); }

    public static void Connect() { Desktop.log("store connect: " + NOT_CONNECTED); }

    public static boolean IsConnected() { return false; }

    public static void SetIapUid(String guid, String uid) { Desktop.log("store user " + uid); }

    public static void QueryProducts(String skus) { Desktop.log("store query " + skus + ": " + NOT_CONNECTED); }

    public static void QueryPurchases() { Desktop.log("store restore: " + NOT_CONNECTED); }

    public static boolean Purchase(Activity activity, String sku) {
        Desktop.answer("IAPManager", "PurchaseError", NOT_CONNECTED);
        return false;
    }

    public static void Consume(String token, String payload) { Desktop.answer("IAPManager", "ConsumeError", NOT_CONNECTED); }
}
