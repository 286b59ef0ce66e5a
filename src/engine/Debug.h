#pragma once
// Console log: three levels, thread-safe, with sinks that tests can capture.
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Log, Warning, Error };

const char* LogLevelName(LogLevel level);

class Debug {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void LogException(const std::exception& e);
    static void Write(LogLevel level, std::string_view text);

    // Sinks are called under the log lock, in the order added; keep them short.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Lines also go to stderr unless turned off (tests turn it off for noisy cases).
    static void SetEcho(bool echo);
};

// Records every line logged while it lives.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int sinkId_;
};

}  // namespace engine
