/*
 * Sends each log line to stderr, if echo is on, and then to the sinks, all under one mutex.
 * LogCapture is such a sink: it registers itself on construction, stores lines under its own mutex
 * and unregisters on destruction.
 */
#include "engine/Debug.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Debug::Sink>> sinks;
    int nextId = 1;
    bool echo = true;
};
LogState& State() {
    static LogState* state = new LogState();  // outlives static destructors that still log
    return *state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log: return "log";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

void Debug::Log(std::string_view text) { Write(LogLevel::Log, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }
void Debug::LogException(const std::exception& e) { Write(LogLevel::Error, std::string("Exception: ") + e.what()); }

void Debug::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::string line(text);
    // Held while the sinks run, so lines from several threads do not mix. The mutex is not
    // recursive: a sink must not log, nor add or remove sinks.
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
    }
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Debug::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not reused, so removing an old id cannot hit a newer sink.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Debug::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Debug::SetEcho(bool echo) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

LogCapture::LogCapture() {
    sinkId_ = Debug::AddSink([this](LogLevel level, const std::string& text) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, text});
    });
}

// RemoveSink waits for the log lock, so no call into this object is still running when its members
// go.
LogCapture::~LogCapture() { Debug::RemoveSink(sinkId_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    // Locks nest in one order, log lock first and this one second; nothing here may log while
    // holding it.
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
