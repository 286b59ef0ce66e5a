package vqhost.java;

/**
 * The host's end of the bridge. The app's Java side answers the host through SendMessage: the
 * message goes to the named scene object's one-string method, on the host's main thread, at the
 * start of the next frame. Any Java thread may call it.
 */
public final class Bridge {
    private Bridge() {}

    public static native void SendMessage(String objectName, String methodName, String message);
}
