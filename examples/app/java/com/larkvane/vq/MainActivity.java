package com.larkvane.vq;

import android.app.Activity;

public class MainActivity extends Activity {
    public static Activity currentActivity = new MainActivity();
}
