package com.larkvane.vq.huawei;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class HuaweiAccountUtil {
    public static void SignIn(Activity activity) {
        Desktop.answer("HuaweiUtil", "SignInFailed", "Huawei account sign-in is not available on this desktop");
    }

    /** Nobody is signed in here, so signing out always succeeds. */
    public static void SignOut() { Desktop.answer("HuaweiUtil", "SignOutSucceed", ""); }
}
