package com.larkvane.vq.firebase;

import android.app.Activity;
import vqtest.Calls;

public final class VQFirebaseMessagingService {
    private static final String C = "com.larkvane.vq.firebase.VQFirebaseMessagingService";

    public static void RequestToken(Activity activity) { Calls.record(C, "RequestToken", activity); }
}
