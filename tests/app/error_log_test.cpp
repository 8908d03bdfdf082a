// The error log: its line format, and a log that is off never touching its file.
#include "core/error_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/sjis.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

TEST(ErrorLog, LineIsDateTimeColonMessageInLocalTime) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 17 December 2026, 09:05:07.
    EXPECT_EQ(CErrorLog::FormatLine("CreateWindow", 1797498307),
              "12/17/26 09:05:07 : CreateWindow\n");
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(CErrorLog::FormatLine("x", 1797498307), "12/17/26 18:05:07 : x\n");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ErrorLog, OffNeverCreatesTheFileButRemembersTheLastMessage) {
    testsupport::TempDir dir;
    CErrorLog log(dir.File("errorlog.txt"));
    log.Printf("CDraw Initializing %d", 1);
    log.PrintNumber(-42);
    EXPECT_EQ(log.LastMessage(), "-42");
    log.SetMode(7);  // any mode but 1 writes nothing
    log.Write("ignored");
    EXPECT_FALSE(std::filesystem::exists(dir.File("errorlog.txt")));
    EXPECT_EQ(log.LastMessage(), "ignored");
}

TEST(ErrorLog, OnAppendsOneLinePerMessageCutAt511Characters) {
    testsupport::TempDir dir;
    CErrorLog log(dir.File("errorlog.txt"));
    log.SetMode(CErrorLog::kAppend);
    log.Printf("menu %s", "on");
    log.Printf("%s", std::string(600, 'z').c_str());
    std::string text = testsupport::ReadFile(dir.File("errorlog.txt"));
    size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    std::string line1 = text.substr(0, first);
    EXPECT_EQ(line1.size(), std::string("12/17/26 09:05:07 : menu on").size());
    EXPECT_EQ(line1.substr(17, 3), " : ");
    EXPECT_EQ(line1.substr(20), "menu on");
    std::string line2 = text.substr(first + 1);
    EXPECT_EQ(line2.size(), 20 + 511 + 1u);
    EXPECT_EQ(log.LastMessage(), std::string(511, 'z'));
}

// The program's own UTF-8 and CP932 names from the game's data both reach the file as UTF-8,
// one line per message; the remembered message is the engine's text as it was given.
TEST(ErrorLog, TheFileIsUtf8WhateverTheMessageMixes) {
    testsupport::TempDir dir;
    CErrorLog log(dir.File("errorlog.txt"));
    log.SetMode(CErrorLog::kAppend);
    const std::string name = Cp932("背景テスト.bmp");
    struct Case {
        std::string message;
        std::string written;
    } cases[] = {
        {"plain ascii", "plain ascii"},
        {"Mp3Fileの終端", "Mp3Fileの終端"},
        {"picture " + name + " not loaded", "picture 背景テスト.bmp not loaded"},
        {"鍵 " + name, "鍵 背景テスト.bmp"},
        {"ends with its own line end\n", "ends with its own line end"},
        {Cp932("ｶﾀｶﾅ"), "ｶﾀｶﾅ"},
    };
    for (const Case& c : cases) log.Write(c.message);
    const std::string text = testsupport::ReadFile(dir.File("errorlog.txt"));
    size_t at = 0;
    for (const Case& c : cases) {
        const size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(at + 20, end - at - 20), c.written);
        at = end + 1;
    }
    EXPECT_EQ(log.LastMessage(), cases[5].message);
}

// On the headless clock the stamp follows the clock from 1 January 2000, so runs repeat exactly.
TEST(ErrorLog, TheStampFollowsTheHeadlessClock) {
    testsupport::TempDir dir;
    CErrorLog log(dir.File("errorlog.txt"));
    log.SetMode(CErrorLog::kAppend);
    VirtualClock clock;
    SetCurrentClock(&clock);
    log.Write("start");
    clock.Advance(3723000);  // 1 h 2 min 3 s
    log.Write("later");
    SetCurrentClock(nullptr);
    EXPECT_EQ(testsupport::ReadFile(dir.File("errorlog.txt")),
              "01/01/00 00:00:00 : start\n01/01/00 01:02:03 : later\n");
}

}  // namespace
