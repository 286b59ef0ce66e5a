package vqbench;

/** The far end of the benchmarked call: a static void method of two Strings that keeps one. */
public final class Sink {
    private static int length;

    public static void Take(String a, String b) { length = a.length() + b.length(); }
}
