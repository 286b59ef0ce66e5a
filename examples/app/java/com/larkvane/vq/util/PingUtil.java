package com.larkvane.vq.util;

/** A ping that a desktop does not measure: done at once, with no time (-1). */
public final class PingUtil {
    public static PingUtil Ping(String addr) { return new PingUtil(); }

    public boolean getIsDone() { return true; }

    public int getTime() { return -1; }
}
