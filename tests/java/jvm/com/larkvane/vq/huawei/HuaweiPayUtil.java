package com.larkvane.vq.huawei;

import vqtest.Calls;

public final class HuaweiPayUtil {
    private static final String C = "com.larkvane.vq.huawei.HuaweiPayUtil";

    public static boolean isAvailable() {
        Calls.record(C, "isAvailable");
        return Calls.b(C + ".isAvailable");
    }

    public static String getNotReadyStr() {
        Calls.record(C, "getNotReadyStr");
        return Calls.s(C + ".getNotReadyStr");
    }

    public static void QueryProducts(String skus) { Calls.record(C, "QueryProducts", skus); }

    public static void QueryPurchases(String continuation) { Calls.record(C, "QueryPurchases", continuation); }

    public static void Purchase(String sku) { Calls.record(C, "Purchase", sku); }

    public static void Consume(String token) { Calls.record(C, "Consume", token); }
}
