package com.larkvane.vq.huawei;

import com.larkvane.vq.Desktop;

public final class HuaweiPayUtil {
    private static final String NOT_READY = "Huawei payment is not available on this desktop";

    public static boolean isAvailable() { return false; }

    public static String getNotReadyStr() { return NOT_READY; }

    public static void QueryProducts(String skus) { Desktop.log("Huawei query " + skus + ": " + NOT_READY); }

    public static void QueryPurchases(String continuation) { Desktop.log("Huawei restore: " + NOT_READY); }

    public static void Purchase(String sku) { Desktop.answer("HuaweiUtil", "PurchaseFailed", NOT_READY); }

    public static void Consume(String token) { Desktop.log("Huawei consume " + token + ": " + NOT_READY); }
}
