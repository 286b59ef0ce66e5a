/*
 * Pins the logging helper's contract by comparing the loggers it hands out and by reading back
 * what they write. Two tests stay in this process and use LogCapture to inspect text and level
 * line by line. Silencing cannot be undone, so that test does its work in a child process and
 * reports through the exit code alone.
 */
#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "netengine/LogUtils.h"

using namespace netengine;
using engine::LogCapture;
using engine::LogLevel;

namespace {
// Empty tag types that serve as lookup keys. ClassC is reserved for the death test, so its logger
// is first requested after the silencing call.
struct ClassA {};
struct ClassB {};
struct ClassC {};
}  // namespace

TEST(LogUtilsTest, OneLoggerPerClassAndName) {
    EXPECT_EQ(LogUtils::getLogger<ClassA>(), LogUtils::getLogger<ClassA>());
    EXPECT_NE(LogUtils::getLogger<ClassA>(), LogUtils::getLogger<ClassB>());
    EXPECT_EQ(LogUtils::getLogger("net"), LogUtils::getLogger("net"));
}

TEST(LogUtilsTest, LinesCarryNoPrefixAndKeepTheirLevel) {
    LogCapture cap;
    auto log = LogUtils::getLogger<ClassA>();
    log->debug("plain");
    // {0} appears twice and takes the same argument both times, giving "n=3, m=x, 3".
    log->warn("n={0}, m={1}, {0}", 3, "x");
    log->error(std::runtime_error("boom"));
    log->warn(std::runtime_error("careful"));
    log->info("flag {0}", true);
    log->info("broken {0");  // a malformed format is written as it is
    auto lines = cap.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "plain");
    EXPECT_EQ(lines[0].level, LogLevel::Log);
    EXPECT_EQ(lines[1].text, "n=3, m=x, 3");
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "Errorboom");
    EXPECT_EQ(lines[2].level, LogLevel::Error);
    EXPECT_EQ(lines[3].text, "Errorcareful");
    EXPECT_EQ(lines[3].level, LogLevel::Warning);
    EXPECT_EQ(lines[4].text, "flag True");
    EXPECT_EQ(lines[5].text, "broken {0");
}

// One-way and process-wide, so it runs in a child process.
TEST(LogUtilsDeathTest, SetLoggerEmptySilencesOnlyLaterClasses) {
    // This style re-executes the test binary for the child, which avoids forking a process that
    // may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto before = LogUtils::getLogger<ClassB>();
            LogUtils::setLoggerEmpty();
            LogCapture cap;
            LogUtils::getLogger<ClassC>()->error("silent");
            before->error("loud");
            LogUtils::getLogger("byName")->error("named");
            bool ok = !cap.Contains("silent") && cap.Contains("loud") && cap.Contains("named");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
