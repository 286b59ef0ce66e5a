package com.larkvane.vq.iap;

import com.larkvane.vq.Desktop;

public final class T3PayUtil {
    public static void Purchase(String itemID, String itemName, double amount, String uid, String serverID, String orderID) {
        Desktop.answer("T3PUtil", "PurchaseFailed", "Direct payment is not available on this desktop");
    }
}
