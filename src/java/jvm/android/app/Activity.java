package android.app;

/** The platform's activity, as far as the host sees it: the object passed to the app's Java side. */
public class Activity {}
