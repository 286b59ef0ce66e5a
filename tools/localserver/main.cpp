// localserver: the game's version service and content server on a loopback port, for a
// developer's runs of the example app and for tests.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "localserver/LocalServer.h"

namespace {

// The result 2 is the exit status for a wrong command line; a failure at run time ends with 1.
int Usage(const char* problem = nullptr) {
    if (problem) std::fprintf(stderr, "localserver: %s\n", problem);
    std::fprintf(stderr,
                 "usage: localserver --root DIR [--settings FILE] [--host ADDR] [--port N] [--port-file FILE]\n"
                 "                   [--parent-pid PID] [--exit-on-eof]\n"
                 "                   [--delay-ms N] [--stall-after BYTES] [--close-after BYTES]\n"
                 "                   [--status CODE] [--bundle-status CODE] [--fault-bundle NAME]\n"
                 "                   [--bad-json] [--silent] [--maintenance] [--blocked]\n"
                 "\n"
                 "Serves DIR (the bundle tool's output: DIR/Bundles, DIR/LuaPlugins) as GET /<group>/<bundle>\n"
                 "and answers POST .../androidFullInfo with a version reply made from the two manifests and\n"
                 "the settings file. --port 0 (the default) picks a free port; the port is printed and, with\n"
                 "--port-file, written to FILE. The server ends on SIGTERM or SIGINT, when the process\n"
                 "--parent-pid names is gone, and with --exit-on-eof when its standard input ends.\n"
                 "\n"
                 "Faults: --delay-ms waits before every answer; --stall-after and --close-after cut bundle\n"
                 "bodies (holding or closing the connection); --status and --bundle-status answer that HTTP\n"
                 "status; --fault-bundle limits the bundle faults to one bundle; --bad-json sends a reply that\n"
                 "is not JSON; --silent never answers the version service; --maintenance and --blocked set\n"
                 "the reply's serverCode to 0 and -1.\n");
    return 2;
}

// Accepts a decimal number only if it fills the rest of the string: "12" passes, while "12x",
// "abc" and the empty string fail.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Writes a file beside the target and renames it, so a process waiting for the port file does not
// find it empty or half written. The inner block closes the stream before the rename.
bool WritePortFile(const std::string& path, int port) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

bool ParentGone(pid_t parent, bool directChild) {
    if (directChild && getppid() != parent) return true;
    // Signal 0 sends nothing and only tests whether the process exists. Another error, such as
    // EPERM, means that it does, so only ESRCH counts as gone.
    return kill(parent, 0) != 0 && errno == ESRCH;
}

}  // namespace

int main(int argc, char** argv) {
    localserver::Options o;
    std::string portFile;
    long long parentPid = 0;
    bool exitOnEof = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The comma drops Usage's 2: asking for help is a success.
        if (a == "--help" || a == "-h") return Usage(), 0;
        auto flag = [&](const char* name, bool& target) {
            if (a != name) return false;
            target = true;
            return true;
        };
        // These two only satisfy `flag`; the options' effect is the serverCode set below, where
        // the later option wins.
        bool maintenance = false, blocked = false;
        if (flag("--bad-json", o.faults.badJson) || flag("--silent", o.faults.silent) ||
            flag("--exit-on-eof", exitOnEof))
            continue;
        if (flag("--maintenance", maintenance)) {
            o.faults.serverCode = 0;
            continue;
        }
        if (flag("--blocked", blocked)) {
            o.faults.serverCode = -1;
            continue;
        }
        // From here on an option needs a value, so options without one have to be handled above.
        if (i + 1 >= argc) return Usage(("option " + a + " needs a value").c_str());
        std::string v = argv[++i];
        long long n = 0;
        // Checks `v` against an inclusive range, leaves the number in `n` and prints the problem
        // itself; callers only return 2.
        auto number = [&](long long min, long long max) {
            if (!ParseInt(v, n) || n < min || n > max) {
                Usage(("bad value for " + a + ": " + v).c_str());
                return false;
            }
            return true;
        };
        if (a == "--root") o.root = v;
        else if (a == "--settings") o.settingsPath = v;
        else if (a == "--host") o.host = v;
        else if (a == "--port-file") portFile = v;
        else if (a == "--fault-bundle") o.faults.bundleFilter = v;
        else if (a == "--port") {
            if (!number(0, 65535)) return 2;
            o.port = int(n);
        } else if (a == "--parent-pid") {
            // 0 stands for no parent to watch, and kill() takes 0 or less as a group of processes,
            // so the smallest value is 1.
            if (!number(1, 1LL << 31)) return 2;
            parentPid = n;
        } else if (a == "--delay-ms") {
            if (!number(0, 3600000)) return 2;
            o.faults.delayMs = int(n);
        } else if (a == "--stall-after") {
            // 0 is allowed and cuts the body before its first byte; -1, the default, is what turns
            // the fault off.
            if (!number(0, 1LL << 40)) return 2;
            o.faults.stallAfter = n;
        } else if (a == "--close-after") {
            if (!number(0, 1LL << 40)) return 2;
            o.faults.closeAfter = n;
        } else if (a == "--status") {
            // Limited to error statuses, which also keeps 0 free to mean that no fault is set.
            if (!number(400, 599)) return 2;
            o.faults.versionStatus = int(n);
        } else if (a == "--bundle-status") {
            if (!number(400, 599)) return 2;
            o.faults.bundleStatus = int(n);
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (o.root.empty()) return Usage("--root is required");

    // The signals are taken by sigtimedwait below, never by a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts, so all inherit it
    // Without this, writing to a connection that the client has closed could end the process;
    // ignored, the write just fails.
    signal(SIGPIPE, SIG_IGN);

    // Declared before the server so that it outlives it: the sink locks it from the server's
    // worker threads.
    std::mutex outMutex;
    localserver::LocalServer server(o, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(outMutex);
        std::fprintf(stdout, "%s\n", line.c_str());
        // Output to a pipe or file is buffered in blocks, so each line is flushed to reach a
        // watching process at once.
        std::fflush(stdout);
    });
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "localserver: %s\n", error.c_str());
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(outMutex);
        std::fprintf(stdout, "localserver: serving %s on %s (port %d)\n", o.root.c_str(), server.BaseUrl().c_str(),
                     server.port());
        std::fflush(stdout);
    }
    // Written after Start has bound the port, so whoever reads the file can connect straight away.
    if (!portFile.empty() && !WritePortFile(portFile, server.port())) {
        std::fprintf(stderr, "localserver: cannot write the port file %s\n", portFile.c_str());
        server.Stop();
        return 1;
    }

    // A dead direct parent may linger as a zombie that kill() still finds; the new parent shows it.
    bool directChild = parentPid && getppid() == pid_t(parentPid);
    const char* why = nullptr;
    while (!why) {
        // Wakes five times a second, so a vanished parent or an ended input is noticed after about
        // 200 ms, while a signal ends the wait at once.
        timespec wait{0, 200 * 1000 * 1000};
        int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        if (sig > 0) why = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
        else if (parentPid && ParentGone(pid_t(parentPid), directChild))
            why = "the parent process is gone";
        else if (exitOnEof) {
            // Standard input is touched only with --exit-on-eof. The zero timeout keeps poll from
            // blocking, and read is called only when there is something to report.
            pollfd p{0, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                char buf[256];
                ssize_t n = read(0, buf, sizeof buf);
                // Input that does arrive is thrown away. Only a read of 0 bytes or a lasting error
                // ends the server; EINTR and EAGAIN are tried again on the next turn.
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) why = "standard input ended";
            }
        }
    }
    std::fprintf(stdout, "localserver: stopping (%s)\n", why);
    std::fflush(stdout);
    // Releases held and delayed answers and joins the server's thread while the log sink and its
    // mutex still exist.
    server.Stop();
    return 0;
}
