/*
 * Defines the logger interface, its console and silent implementations, and the lookup that serves
 * them. A call with arguments passes through a variadic template, which stops at once if the
 * logger is disabled, packs the arguments into a store and calls the virtual format form of the
 * same level. Most code gets its logger through ClassLogger, which looks it up once per type and
 * then keeps it, so later changes to the lookup do not reach it.
 */
#pragma once
// One logger per class (or per name). Formats use numbered placeholders ("{0}", "{1}").
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include <fmt/args.h>
#include <fmt/format.h>

namespace netengine {

using LogArgs = fmt::dynamic_format_arg_store<fmt::format_context>;

// Formats `format` with `args`; a malformed format yields the format itself rather than failing
// the caller, since a log line must never take down the thread that writes it.
std::string FormatLog(std::string_view format, const LogArgs& args);

// Each level has three virtual forms: an exception, a finished message, and a format with packed
// arguments. Implementations override these; the variadic templates below stay shared.
class ILogger {
public:
    virtual ~ILogger() = default;
    // False for a silent logger, so that callers can skip building costly arguments.
    virtual bool enabled() const { return true; }

    virtual void debug(const std::exception& ex) = 0;
    virtual void info(const std::exception& ex) = 0;
    virtual void warn(const std::exception& ex) = 0;
    virtual void error(const std::exception& ex) = 0;

    // A call with a single string lands here and is not treated as a format, so text from
    // elsewhere may contain braces.
    virtual void debug(std::string_view msg) = 0;
    virtual void info(std::string_view msg) = 0;
    virtual void warn(std::string_view msg) = 0;
    virtual void error(std::string_view msg) = 0;

    virtual void debug(std::string_view format, const LogArgs& args) = 0;
    virtual void info(std::string_view format, const LogArgs& args) = 0;
    virtual void warn(std::string_view format, const LogArgs& args) = 0;
    virtual void error(std::string_view format, const LogArgs& args) = 0;

    // Variadic conveniences over the format forms.
    template <class A0, class... A> void debug(std::string_view format, A0&& a0, A&&... a) {
        // Skips packing and formatting, but the argument expressions themselves have already been
        // evaluated by the caller.
        if (!enabled()) return;
        LogArgs store;
        Pack(store, std::forward<A0>(a0), std::forward<A>(a)...);
        // The cast to const matters: a non-const store would match this template better than the
        // virtual form, and the call would select the template again. With const both match
        // equally and the non-template wins.
        debug(format, static_cast<const LogArgs&>(store));
    }
    template <class A0, class... A> void info(std::string_view format, A0&& a0, A&&... a) {
        if (!enabled()) return;
        LogArgs store;
        Pack(store, std::forward<A0>(a0), std::forward<A>(a)...);
        info(format, static_cast<const LogArgs&>(store));
    }
    template <class A0, class... A> void warn(std::string_view format, A0&& a0, A&&... a) {
        if (!enabled()) return;
        LogArgs store;
        Pack(store, std::forward<A0>(a0), std::forward<A>(a)...);
        warn(format, static_cast<const LogArgs&>(store));
    }
    template <class A0, class... A> void error(std::string_view format, A0&& a0, A&&... a) {
        if (!enabled()) return;
        LogArgs store;
        Pack(store, std::forward<A0>(a0), std::forward<A>(a)...);
        error(format, static_cast<const LogArgs&>(store));
    }

private:
    // Turns an argument into something the store can own. Strings are copied, so the store never
    // points into a caller's buffer; a char pointer must not be null, since its length is measured
    // here. Exceptions are reduced to their what() text, and other values are returned by copy and
    // need an fmt formatter.
    template <class T> static auto Arg(T&& v) {
        using D = std::decay_t<T>;
        // Spelled with a capital, where fmt itself would print "true" or "false". For example,
        // info("{0} {1}", true, 7) gives "True 7".
        if constexpr (std::is_same_v<D, bool>) return std::string(v ? "True" : "False");
        else if constexpr (std::is_base_of_v<std::exception, D>) return std::string(v.what());
        else if constexpr (std::is_convertible_v<D, std::string_view>) return std::string(std::string_view(v));
        else return v;
    }
    // The comma fold pushes from left to right, so the first argument is {0}, the second {1}, and
    // so on.
    template <class... A> static void Pack(LogArgs& store, A&&... a) {
        (store.push_back(Arg(std::forward<A>(a))), ...);
    }
};

// A sink for hosts that want the engine's lines elsewhere; kept for the facade, not consulted.
class ILogHelper {
public:
    virtual ~ILogHelper() = default;
    // The type comes with each call because one sink can take the lines of many classes, whereas a
    // type logger receives it at construction.
    virtual void WriteDebugLog(std::type_index t, const std::exception& ex) = 0;
    virtual void WriteInfoLog(std::type_index t, const std::exception& ex) = 0;
    virtual void WriteWarnLog(std::type_index t, const std::exception& ex) = 0;
    virtual void WriteErrorLog(std::type_index t, const std::exception& ex) = 0;
    virtual void WriteDebugLog(std::type_index t, std::string_view msg) = 0;
    virtual void WriteInfoLog(std::type_index t, std::string_view msg) = 0;
    virtual void WriteWarnLog(std::type_index t, std::string_view msg) = 0;
    virtual void WriteErrorLog(std::type_index t, std::string_view msg) = 0;
    virtual void WriteDebugLog(std::type_index t, std::string_view format, const LogArgs& args) = 0;
    virtual void WriteInfoLog(std::type_index t, std::string_view format, const LogArgs& args) = 0;
    virtual void WriteWarnLog(std::type_index t, std::string_view format, const LogArgs& args) = 0;
    virtual void WriteErrorLog(std::type_index t, std::string_view format, const LogArgs& args) = 0;
};

// Writes to the engine console; no prefix of any kind.
class SimpleLoggerImpl final : public ILogger {
public:
    explicit SimpleLoggerImpl(std::type_index type) : t(type) {}
    explicit SimpleLoggerImpl(std::string loggerName) : name(std::move(loggerName)) {}

    using ILogger::debug;
    using ILogger::error;
    using ILogger::info;
    using ILogger::warn;
    // Overriding a name hides every base overload of it, including the variadic templates; the
    // using lines above bring those back for calls made through this class.
    void debug(const std::exception& ex) override;
    void info(const std::exception& ex) override;
    void warn(const std::exception& ex) override;
    void error(const std::exception& ex) override;
    void debug(std::string_view msg) override;
    void info(std::string_view msg) override;
    void warn(std::string_view msg) override;
    void error(std::string_view msg) override;
    void debug(std::string_view format, const LogArgs& args) override;
    void info(std::string_view format, const LogArgs& args) override;
    void warn(std::string_view format, const LogArgs& args) override;
    void error(std::string_view format, const LogArgs& args) override;

private:
    std::string name;
    // std::type_index has no default constructor, so the constructor taking a name relies on this
    // initial value.
    std::type_index t = typeid(void);
};

// Discards everything. Being disabled, it makes the variadic forms return before any packing;
// calls to the other forms reach the empty overrides.
class EmptyLoggerImpl final : public ILogger {
public:
    EmptyLoggerImpl() = default;
    explicit EmptyLoggerImpl(std::type_index) {}
    bool enabled() const override { return false; }
    using ILogger::debug;
    using ILogger::error;
    using ILogger::info;
    using ILogger::warn;
    void debug(const std::exception&) override {}
    void info(const std::exception&) override {}
    void warn(const std::exception&) override {}
    void error(const std::exception&) override {}
    void debug(std::string_view) override {}
    void info(std::string_view) override {}
    void warn(std::string_view) override {}
    void error(std::string_view) override {}
    void debug(std::string_view, const LogArgs&) override {}
    void info(std::string_view, const LogArgs&) override {}
    void warn(std::string_view, const LogArgs&) override {}
    void error(std::string_view, const LogArgs&) override {}
};

// Does nothing for any level or form, so it can stand wherever an ILogHelper is required but no
// output is wanted.
class DummyLogger final : public ILogHelper {
public:
    void WriteDebugLog(std::type_index, const std::exception&) override {}
    void WriteInfoLog(std::type_index, const std::exception&) override {}
    void WriteWarnLog(std::type_index, const std::exception&) override {}
    void WriteErrorLog(std::type_index, const std::exception&) override {}
    void WriteDebugLog(std::type_index, std::string_view) override {}
    void WriteInfoLog(std::type_index, std::string_view) override {}
    void WriteWarnLog(std::type_index, std::string_view) override {}
    void WriteErrorLog(std::type_index, std::string_view) override {}
    void WriteDebugLog(std::type_index, std::string_view, const LogArgs&) override {}
    void WriteInfoLog(std::type_index, std::string_view, const LogArgs&) override {}
    void WriteWarnLog(std::type_index, std::string_view, const LogArgs&) override {}
    void WriteErrorLog(std::type_index, std::string_view, const LogArgs&) override {}
};

// Static entry points to the shared logger state. The same type or name yields the same logger
// until setLoggerEmpty clears the type loggers.
class LogUtils {
public:
    static constexpr std::string_view ScriptName = "NetEngine.LogUtils";

    LogUtils() = default;

    static std::shared_ptr<ILogger> getLogger(std::type_index t);
    static std::shared_ptr<ILogger> getLogger(const std::string& name);
    // Keyed by typeid, which ignores references and top-level const, so T and const T share a
    // logger.
    template <class T> static std::shared_ptr<ILogger> getLogger() { return getLogger(std::type_index(typeid(T))); }
    static void setLoggerEmpty();
    static void setLogger(std::shared_ptr<ILogHelper> logger);

    // Lists the constructor and static methods to a visitor supplied by the caller, under the
    // names given as strings. A renamed method must keep its string if users of the visitor look
    // it up by name.
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("setLogger", &LogUtils::setLogger);
        v.StaticMethod("setLoggerEmpty", &LogUtils::setLoggerEmpty);
        // getLogger is overloaded, so its bare address is ambiguous; the casts pick one overload
        // each, and both are registered under the same name.
        v.StaticMethod("getLogger", static_cast<std::shared_ptr<ILogger> (*)(std::type_index)>(&LogUtils::getLogger));
        v.StaticMethod("getLogger", static_cast<std::shared_ptr<ILogger> (*)(const std::string&)>(&LogUtils::getLogger));
    }
};

// The logger a class keeps for the whole run, fetched on first use. Held for ever so that
// threads still running at exit can log.
template <class T> ILogger& ClassLogger() {
    // Initialised once per T, even when several threads arrive together; later calls take no
    // lookup lock. The logger chosen here is final: a setLoggerEmpty that should silence this
    // class must run before its first log line.
    static auto* held = new std::shared_ptr<ILogger>(LogUtils::getLogger<T>());
    return **held;
}

}  // namespace netengine
