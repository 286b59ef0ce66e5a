package com.larkvane.vq.pgs;

import android.app.Activity;
import com.larkvane.vq.Desktop;

public final class GooglePlayGame {
    public static void SignIn(Activity activity) {
        Desktop.answer("GooglePlayGame", "SignInFaileds", "Google Play Games is not available on this desktop");
    }

    public static boolean IsSignedIn() { return false; }

    public static String GetID() { return ""; }

    public static String GetName() { return ""; }
}
