/*
 * Hands out cached loggers and sends their lines to the engine console, where debug and info share
 * one level. Type loggers and named loggers live in separate maps under one lock, in a state
 * object created on first use. The kind chosen by setLoggerEmpty matters only when a type logger
 * is built, so it has to be set before the loggers it should affect are fetched.
 */
#include "netengine/LogUtils.h"

#include "engine/Debug.h"

namespace netengine {

namespace {

enum class LoggerKind { Simple, Empty };

// Never destroyed: worker threads may still log while the process exits.
struct LogState {
    std::mutex logLock;
    // Guarded by logLock, while simpleLogLock covers both maps and _loggerType.
    std::shared_ptr<ILogHelper> _logger;
    std::recursive_mutex simpleLogLock;
    std::map<std::type_index, std::shared_ptr<ILogger>> _simpleLoggers;
    std::map<std::string, std::shared_ptr<ILogger>> _simpleStrLoggers;
    LoggerKind _loggerType = LoggerKind::Simple;
};

LogState& State() {
    static LogState* state = new LogState();
    return *state;
}

// Nothing separates the two parts: an exception saying "timeout" gives "Errortimeout".
std::string ExceptionLine(const std::exception& ex) { return std::string("Error") + ex.what(); }

}  // namespace

std::string FormatLog(std::string_view format, const LogArgs& args) {
    try {
        return fmt::vformat(format, args);
    } catch (const std::exception&) {
        // With one argument, "{0} of {1}" comes back exactly so, placeholders included.
        return std::string(format);
    }
}

void SimpleLoggerImpl::debug(const std::exception& ex) { engine::Debug::Log(ExceptionLine(ex)); }
void SimpleLoggerImpl::info(const std::exception& ex) { engine::Debug::Log(ExceptionLine(ex)); }
void SimpleLoggerImpl::warn(const std::exception& ex) { engine::Debug::LogWarning(ExceptionLine(ex)); }
void SimpleLoggerImpl::error(const std::exception& ex) { engine::Debug::LogError(ExceptionLine(ex)); }
// Plain messages skip FormatLog, so braces in them are printed as they are.
void SimpleLoggerImpl::debug(std::string_view msg) { engine::Debug::Log(msg); }
void SimpleLoggerImpl::info(std::string_view msg) { engine::Debug::Log(msg); }
void SimpleLoggerImpl::warn(std::string_view msg) { engine::Debug::LogWarning(msg); }
void SimpleLoggerImpl::error(std::string_view msg) { engine::Debug::LogError(msg); }
void SimpleLoggerImpl::debug(std::string_view format, const LogArgs& args) { engine::Debug::Log(FormatLog(format, args)); }
void SimpleLoggerImpl::info(std::string_view format, const LogArgs& args) { engine::Debug::Log(FormatLog(format, args)); }
void SimpleLoggerImpl::warn(std::string_view format, const LogArgs& args) {
    engine::Debug::LogWarning(FormatLog(format, args));
}
void SimpleLoggerImpl::error(std::string_view format, const LogArgs& args) {
    engine::Debug::LogError(FormatLog(format, args));
}

std::shared_ptr<ILogger> LogUtils::getLogger(std::type_index t) {
    auto& s = State();
    std::lock_guard lock(s.simpleLogLock);
    auto it = s._simpleLoggers.find(t);
    if (it != s._simpleLoggers.end()) return it->second;
    // Lookup and insertion happen under the same lock, so two threads asking for one type get the
    // same logger.
    std::shared_ptr<ILogger> logger;
    if (s._loggerType == LoggerKind::Empty) logger = std::make_shared<EmptyLoggerImpl>(t);
    else logger = std::make_shared<SimpleLoggerImpl>(t);
    s._simpleLoggers.emplace(t, logger);
    return logger;
}

std::shared_ptr<ILogger> LogUtils::getLogger(const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.simpleLogLock);
    auto it = s._simpleStrLoggers.find(name);
    if (it != s._simpleStrLoggers.end()) return it->second;
    // Named loggers write to the console whatever _loggerType says.
    auto logger = std::make_shared<SimpleLoggerImpl>(name);
    s._simpleStrLoggers.emplace(name, logger);
    return logger;
}

void LogUtils::setLoggerEmpty() {
    auto& s = State();
    std::lock_guard lock(s.simpleLogLock);
    s._loggerType = LoggerKind::Empty;
    // Drops the cached console loggers so that the next lookup builds silent ones. Pointers
    // already handed out keep writing, among them those held by ClassLogger.
    s._simpleLoggers.clear();
}

void LogUtils::setLogger(std::shared_ptr<ILogHelper> logger) {
    auto& s = State();
    std::lock_guard lock(s.logLock);
    s._logger = std::move(logger);
}

}  // namespace netengine
