package com.larkvane.vq;

import vqhost.java.Bridge;

/**
 * The example app's Java side on a desktop: no outside service exists here, so each class logs
 * the calls it gets and answers what a desktop can (a sign-in fails with a text saying why, the
 * store is not connected).
 */
public final class Desktop {
    private Desktop() {}

    public static void log(String call) { System.out.println("java: " + call); }

    /** An answer to the host: the named scene object's method gets the message in the next frame. */
    public static void answer(String object, String method, String message) {
        log("-> " + object + "." + method + "(\"" + message + "\")");
        Bridge.SendMessage(object, method, message);
    }
}
