package com.larkvane.vq;

import android.app.Activity;

/** The app's activity; the host reads it once from currentActivity. */
public class MainActivity extends Activity {
    public static Activity currentActivity = new MainActivity();
}
