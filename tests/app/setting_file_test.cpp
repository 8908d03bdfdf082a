// The settings file: its line format, lookups and the round trip through Save and Load.
#include "app/setting_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_system.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Parses byte strings and compares the whole resulting map, then saves settings, checks the exact
// bytes of the file and loads them back. Japanese keys pass through the CP932 helper, because the
// file holds that encoding.
std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8).value();
}

TEST(SettingFile, ParsesLinesAsTheFormatSays) {
    const std::string movie = Sjis("ムービーの読み飛ばし");
    struct Case {
        std::string text;
        std::map<std::string, std::string> expected;
    };
    // CR ends a line and an LF right after it is dropped. Blanks and tabs vanish even inside keys
    // and values, a repeated key keeps its first value, and the last line needs no CR.
    const std::vector<Case> cases = {
        {movie + " = ON\r\n", {{movie, "ON"}}},
        {"a=\r\nb=1\r\n", {{"b", "1"}}},  // nothing after "=": ignored
        {"A=B=C\r", {{"A", "B=C"}}},
        {"x=1\ny=2\n", {{"x", "1\ny=2\n"}}},  // LF alone is an ordinary character
        {"\tk e y\t=\tv a l \r\n", {{"key", "val"}}},
        {"//c=1\r\n // d=2\r\nno equals\r\n\r\n=empty key\r\n", {{"", "emptykey"}}},
        {"k=first\rk=second\rlast=unterminated", {{"k", "first"}, {"last", "unterminated"}}},
        {"a=1\r\r\nb=2\r\n\n", {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        CSettingFile s;
        s.Parse(c.text);
        EXPECT_EQ(s.Values(), c.expected) << c.text;
    }
}

TEST(SettingFile, GetAddsAbsentKeysAndSaveRoundTrips) {
    const fs::path dir =
        fs::temp_directory_path() / ("tessaroy_setting_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "setting.ini").string();

    CSettingFile s;
    EXPECT_EQ(s.Load(path), 0);
    EXPECT_EQ(s.Get("missing"), "");
    // Looking up an absent key inserts it with an empty value, hence the Clear before the saved
    // content is set.
    EXPECT_EQ(s.Values().count("missing"), 1u);
    s.Clear();
    s.Set("zeta", "1");
    s.Set(Sjis("ムービーの読み飛ばし"), "OFF");
    s.Set("Alpha", "x=y");
    s.Set("alpha", "lower");
    s.Set("zeta", "2");
    ASSERT_EQ(s.Save(path), 1);
    auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    // Lines are sorted by key bytes: "A" (0x41), "a" (0x61), "z", then the Japanese key with its
    // lead byte 0x83.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              "Alpha=x=y\r\nalpha=lower\r\nzeta=2\r\n" + Sjis("ムービーの読み飛ばし") + "=OFF\r\n");

    CSettingFile again;
    ASSERT_EQ(again.Load(path), 1);
    EXPECT_EQ(again.Values(), s.Values());
    fs::remove_all(dir);
}

}  // namespace
