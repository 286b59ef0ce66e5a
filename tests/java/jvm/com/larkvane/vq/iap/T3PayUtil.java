package com.larkvane.vq.iap;

import vqtest.Calls;

public final class T3PayUtil {
    private static final String C = "com.larkvane.vq.iap.T3PayUtil";

    public static void Purchase(String itemID, String itemName, double amount, String uid, String serverID, String orderID) {
        Calls.record(C, "Purchase", itemID, itemName, amount, uid, serverID, orderID);
    }
}
