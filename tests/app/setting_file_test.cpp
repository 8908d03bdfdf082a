// The settings file's format, and the start-up steps that open the archives and read it.
#include "app/setting_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_archives.h"
#include "archive/archive_writer.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace {

std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8).value();
}

TEST(SettingFile, ParsesLinesAsTheFormatSays) {
    const std::string movie = Sjis("ムービーの読み飛ばし");
    struct Case {
        std::string text;
        std::map<std::string, std::string> expected;
    };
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
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              "Alpha=x=y\r\nalpha=lower\r\nzeta=2\r\n" + Sjis("ムービーの読み飛ばし") + "=OFF\r\n");

    CSettingFile again;
    ASSERT_EQ(again.Load(path), 1);
    EXPECT_EQ(again.Values(), s.Values());
    fs::remove_all(dir);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tessaroy_startup_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_install = m_dir.string() + "/";
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            m_boxes.push_back(caption + "|" + text);
        });
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        fs::remove_all(m_dir);
    }
    void Pack(const std::string& nativePath, const std::string& entry) {
        CArchiveWriter w;
        w.Add(entry, entry);
        ASSERT_TRUE(w.Write(nativePath));
    }
    std::string SettingText() {
        auto b = ReadWholeFile(m_install + "sys/setting.ini");
        return b ? std::string(b->begin(), b->end()) : "<none>";
    }

    fs::path m_dir;
    std::string m_install;
    std::vector<std::string> m_boxes;
};

TEST_F(StartupTest, OpensTheArchivesInOrderWithOptionalVoices) {
    fs::create_directories(m_dir / "data");
    Pack((m_dir / "data/script.arc").string(), "main.txt");
    Pack((m_dir / "pict.arc").string(), "bg.bmp");
    Pack((m_dir / "bgm.arc").string(), "bgm01.ogg");
    const std::string absSe = (m_dir / "se.arc").string();
    Pack(absSe, "se001.ogg");
    CArchive script, pict, bgm, se, voice, voice2;
    GameArchiveSet set{&script, &pict, &bgm, &se, &voice, &voice2};
    GameArchiveNames names{"pict.arc",  "data\\script.arc", "BGM.ARC",
                           "voice.arc", "voice2.arc",       absSe};
    ASSERT_TRUE(OpenGameArchives(set, m_install, names, nullptr));
    EXPECT_TRUE(m_boxes.empty());
    uint32_t size;
    EXPECT_EQ(script.GetSize("main.txt", &size), 1);
    EXPECT_EQ(bgm.GetSize("bgm01.ogg", &size), 1);  // found whatever the case of the file name
    EXPECT_EQ(se.GetSize("se001.ogg", &size), 1);
    EXPECT_FALSE(voice.Opened());
    EXPECT_FALSE(voice2.Opened());

    // A missing required archive: the file's own notice, then the step's message.
    fs::remove(m_dir / "bgm.arc");
    Pack((m_dir / "voice.arc").string(), "v.ogg");
    CArchive s2, p2, b2, e2, v2;
    EXPECT_FALSE(OpenGameArchives({&s2, &p2, &b2, &e2, &v2, nullptr}, m_install, names, nullptr));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_NE(m_boxes[0].find("BGM.ARCファイルが見当たりません"), std::string::npos);
    EXPECT_EQ(m_boxes[1], "ERROR|ＢＧＭのアーカイブがありません");
    EXPECT_FALSE(e2.Opened());  // later archives are not opened
    EXPECT_FALSE(v2.Opened());
}

TEST_F(StartupTest, SettingsFileGivesTheMovieSkipFlag) {
    EXPECT_EQ(ReadStartupSettings(m_install), 0);
    EXPECT_EQ(SettingText(), Sjis("ムービーの読み飛ばし") + "=OFF\r\n");

    const std::pair<std::string, int32_t> cases[] = {{"ON", 1},  {"ONE", 1}, {"on", 0},
                                                     {"OFF", 0}, {"O N", 1}, {"", 0}};
    for (const auto& [value, flag] : cases) {
        std::string text = Sjis("ムービーの読み飛ばし") + "=" + value + "\r\n";
        ASSERT_TRUE(WriteFileAtomic(m_install + "sys/setting.ini", text.data(), text.size()));
        EXPECT_EQ(ReadStartupSettings(m_install), flag) << value;
        EXPECT_EQ(SettingText(), text);  // an existing file is never rewritten
    }
}

}  // namespace
