package com.larkvane.vq.util;

import vqtest.Calls;

/** Ping gives an object of this class, which answers how the ping went. */
public final class PingUtil {
    private static final String C = "com.larkvane.vq.util.PingUtil";

    public static PingUtil Ping(String addr) {
        Calls.record(C, "Ping", addr);
        return new PingUtil();
    }

    public boolean getIsDone() {
        Calls.record(C, "getIsDone");
        return Calls.b(C + ".getIsDone");
    }

    public int getTime() {
        Calls.record(C, "getTime");
        return Calls.i(C + ".getTime");
    }
}
