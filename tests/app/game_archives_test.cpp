// The start-up steps that open the six archives and read the settings file.
#include "app/game_archives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "archive/archive_writer.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Tests the archive opening and settings steps of the start-up against real files in a temporary
// directory. The fixture makes a directory per process and test, and stores message boxes as
// caption|text so a failure's wording can be compared whole. Pack writes small archives for the
// opening test, whereas SettingText reads back what the settings step left on disk. Sjis builds
// the expected CP932 bytes from UTF-8 literals.
std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8).value();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tessaroy_startup_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The trailing slash is needed because the tests append relative names directly.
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
        // A failed write fails the test but returns only from Pack; the caller goes on.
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
    // The names start with pict and end with se, an order unlike the set's. A backslash path, a
    // name in another case and an absolute path must all resolve.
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
    // With voice.arc and se.arc present, their staying closed below comes from the stop at the
    // missing BGM.ARC, not from absent files.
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
    // SetUp creates no sys directory or settings file, so this call also writes the default, OFF
    // with a CRLF end.
    EXPECT_EQ(ReadStartupSettings(m_install), 0);
    EXPECT_EQ(SettingText(), Sjis("ムービーの読み飛ばし") + "=OFF\r\n");

    // ONE counts because only the start is matched, O N shows that a space does not break the
    // match, and lowercase on does not count.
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
