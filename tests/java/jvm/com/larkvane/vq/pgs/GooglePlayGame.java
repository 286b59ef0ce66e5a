package com.larkvane.vq.pgs;

import android.app.Activity;
import vqtest.Calls;

public final class GooglePlayGame {
    private static final String C = "com.larkvane.vq.pgs.GooglePlayGame";

    public static void SignIn(Activity activity) { Calls.record(C, "SignIn", activity); }

    public static boolean IsSignedIn() {
        Calls.record(C, "IsSignedIn");
        return Calls.b(C + ".IsSignedIn");
    }

    public static String GetID() {
        Calls.record(C, "GetID");
        return Calls.s(C + ".GetID");
    }

    public static String GetName() {
        Calls.record(C, "GetName");
        return Calls.s(C + ".GetName");
    }
}
