package com.larkvane.vq.firebase;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class VQFirebaseMessagingService {
    /** No push service on a desktop: no token is ever sent. */
    public static void RequestToken(Activity activity) { Desktop.log("push token requested: no push service on a desktop"); }
}
