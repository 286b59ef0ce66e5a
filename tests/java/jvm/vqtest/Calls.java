package vqtest;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import vqhost.java.Bridge;

/**
 * The test side of the app's Java classes: each of them records its calls here, answers the
 * results a test scripted and sends the answers a test scripted through the bridge's native
 * SendMessage, at once inside the call or from a Java thread of its own.
 */
public final class Calls {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> results = new HashMap<>();
    private static final Map<String, List<String[]>> answers = new HashMap<>();
    private static final Map<String, String> failures = new HashMap<>();

    private Calls() {}

    /** Records "cls.method(kind:value, ...)", then throws or answers as scripted. */
    public static void record(String cls, String method, Object... args) {
        String key = cls + "." + method;
        List<String[]> toSend;
        String failure;
        synchronized (Calls.class) {
            StringBuilder sb = new StringBuilder(key).append('(');
            for (int i = 0; i < args.length; ++i) sb.append(i == 0 ? "" : ", ").append(text(args[i]));
            calls.add(sb.append(')').toString());
            failure = failures.get(key);
            toSend = new ArrayList<>(answers.getOrDefault(key, List.of()));
        }
        if (failure != null) throw new IllegalStateException(failure);
        for (String[] a : toSend) {
            if (a[3].equals("thread")) {
                Thread t = new Thread(() -> Bridge.SendMessage(a[0], a[1], a[2]), "answer");
                t.start();
                try {
                    t.join();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            } else {
                Bridge.SendMessage(a[0], a[1], a[2]);
            }
        }
    }

    private static String text(Object a) {
        if (a == null) return "Object:null";
        if (a instanceof String) return "String:" + a;
        if (a instanceof Double) return "double:" + a;
        if (a instanceof Float) return "float:" + a;
        if (a instanceof Integer) return "int:" + a;
        if (a instanceof Boolean) return "boolean:" + a;
        return "Object:" + a.getClass().getName();
    }

    /** The calls recorded since the last take, one per line; clears them. */
    public static synchronized String take() {
        String s = String.join("\n", calls);
        calls.clear();
        return s;
    }

    public static synchronized void reset() {
        calls.clear();
        results.clear();
        answers.clear();
        failures.clear();
    }

    /** What "cls.method" answers from now on, as text ("true", "2", "0.5", "abc"). */
    public static synchronized void result(String key, String value) { results.put(key, value); }

    /** After each call of "cls.method": SendMessage(object, method, message), "now" or from a "thread". */
    public static synchronized void answer(String key, String object, String method, String message, String how) {
        answers.computeIfAbsent(key, k -> new ArrayList<>()).add(new String[] {object, method, message, how});
    }

    /** "cls.method" throws from now on. */
    public static synchronized void fail(String key, String message) { failures.put(key, message); }

    /** The scripted result of "cls.method", by kind (unscripted: "", false, 0). */
    public static synchronized String s(String key) { return results.getOrDefault(key, ""); }

    public static synchronized boolean b(String key) { return Boolean.parseBoolean(results.get(key)); }

    public static synchronized int i(String key) { return Integer.parseInt(results.getOrDefault(key, "0")); }

    public static synchronized float f(String key) { return Float.parseFloat(results.getOrDefault(key, "0")); }
}
