// The system data: defaults, the stored form, damaged files and the global variables.
#include "script/system_data.h"
#include "persist/system_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/sjis.h"
#include "platform/file_system.h"
#include "script/variable_store.h"
#include "support/cp932_text.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Drives the default, load and save functions of the system data against a file in a temporary
// directory. SetUp loads a three-entry variable table, and its order gives the index in the stored
// array: 1 is G_end and 2 is g_count. Files come from SaveSystemData or, for values and lengths
// chosen by the test, from WriteRaw, which writes the bytes of the struct as they are. Tests that
// read a file back load it into a second object, so nothing left in the first can pass for file
// content.
class SystemDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.Path();
        base = root.string() + "/";
        vars.LoadTable(GameBytes("h\nflag,3,0,9\nG_end,0,0,5\ng_count,0,-5,5\n"));
    }
    std::filesystem::path File() const { return root / "sys" / "system.dat"; }
    // Makes the sys directory itself, as no save has run before it. A failed ASSERT_TRUE leaves
    // only this helper, so the calling test still goes on to its load.
    void WriteRaw(const void* data, size_t size) {
        std::filesystem::create_directories(root / "sys");
        ASSERT_TRUE(WriteFileAtomic(File().string(), data, size));
    }

    testsupport::TempDir temp;
    std::filesystem::path root;
    std::string base;
    VariableStore vars;
    std::unique_ptr<SystemData> d = std::make_unique<SystemData>();
};

TEST_F(SystemDataTest, Defaults) {
    // The fill marks every byte, so a field that the defaults leave alone still reads 0x5A5A5A5A.
    std::memset(d.get(), 0x5A, sizeof *d);
    d->fullScreen = 1;
    std::vector<SpeakerEntry> speakers = {{0x0000FF, "A"}, {0xFF0000, "B"}};
    SetSystemDefaults(*d, 1, &speakers);
    EXPECT_EQ(d->reserved[0], 446);
    EXPECT_EQ(d->reserved[7], 200);
    EXPECT_EQ(std::string(FieldText(d->fontFace)), Cp932("ＭＳ ゴシック"));
    EXPECT_EQ(d->textSpeed, 3);
    EXPECT_EQ(d->readColour[1], 255);
    EXPECT_EQ(d->windowBlue, 140);
    EXPECT_EQ(d->windowAlpha, 110);
    EXPECT_EQ(d->lowerMusic, 1);
    EXPECT_EQ(d->lastSlot, 0);
    EXPECT_EQ(std::string(FieldText(d->speakerNames[1])), "B");
    // Only two speakers were passed, so the name in slot 2 must have been emptied: its first byte
    // was 0x5A before the call.
    EXPECT_EQ(d->speakerNames[2][0], 0);
    // Keeping the data leaves the sort order, the end mark, variables and seen flags alone.
    EXPECT_EQ(d->sortKind, 0x5A5A5A5A);
    EXPECT_EQ(d->storyEnd, 0x5A5A5A5A);
    EXPECT_EQ(d->seenFlags[2023], 0x5A5A5A5A);
    EXPECT_EQ(d->fullScreen, 1);  // the screen stays as it is
    // With 0 the fields kept above are reset as well, and the speaker list may be left out.
    SetSystemDefaults(*d, 0);
    EXPECT_EQ(d->fullScreen, 0);
    EXPECT_EQ(d->sortKind, 0);
    EXPECT_EQ(d->seenFlags[2023], 0);
}

TEST_F(SystemDataTest, FirstStartThenRoundTrip) {
    LoadSystemData(*d, vars, base);  // no file: defaults
    EXPECT_EQ(d->textSpeed, 3);
    vars.SetVar("G_end", 1);
    vars.SetVar("flag", 7);
    d->textSpeed = 9;
    SetPictureSeen(*d, 2023);
    SetPictureSeen(*d, 2024);  // outside the table: ignored
    ASSERT_TRUE(SaveSystemData(*d, vars, base));
    // Pins the length of the stored form, so a layout change that alters it fails here even if the
    // values still survive the round trip.
    EXPECT_EQ(std::filesystem::file_size(File()), 26860u);

    // A second store from the same table starts with G_end at 0 and flag at 3, so a G_end of 1 can
    // only have come from the file.
    VariableStore fresh;
    fresh.LoadTable(GameBytes("h\nflag,3,0,9\nG_end,0,0,5\ng_count,0,-5,5\n"));
    auto back = std::make_unique<SystemData>();
    LoadSystemData(*back, fresh, base);
    EXPECT_EQ(back->textSpeed, 9);
    EXPECT_TRUE(IsPictureSeen(*back, 2023));
    EXPECT_FALSE(IsPictureSeen(*back, 2024));
    EXPECT_EQ(fresh.GetVar("G_end"), 1);  // globals come back
    EXPECT_EQ(fresh.GetVar("flag"), 3);   // game variables do not
}

TEST_F(SystemDataTest, StoredValuesAreClamped) {
    SetSystemDefaults(*d, 0);
    d->textSpeed = 99;
    d->windowAlpha = -4;
    d->bgmVolume = 1000;
    d->sortKind = 7;
    d->lastSlot = 5000;
    d->fullScreen = 2;
    std::memset(d->fontFace, 'x', sizeof d->fontFace);
    std::memset(d->speakerNames[0], 'y', sizeof d->speakerNames[0]);
    d->variables[1] = 99;   // G_end, limits 0..5
    d->variables[2] = -99;  // g_count, limits -5..5
    // Written raw because SaveSystemData takes the globals from the variable store, which would
    // replace the two array values set above.
    WriteRaw(d.get(), sizeof *d);
    auto back = std::make_unique<SystemData>();
    LoadSystemData(*back, vars, base);
    EXPECT_EQ(back->textSpeed, 10);
    EXPECT_EQ(back->windowAlpha, 0);
    EXPECT_EQ(back->bgmVolume, 100);
    EXPECT_EQ(back->sortKind, 3);
    // A bad slot falls back to 0 and not to the nearest limit, unlike the values above, where 99
    // became 10 and 7 became 3.
    EXPECT_EQ(back->lastSlot, 0);
    EXPECT_EQ(back->fullScreen, 0);
    // Both arrays were filled to the last byte with no end mark, so these lengths show that the
    // load ends the text inside the field.
    EXPECT_EQ(FieldText(back->fontFace).size(), 34u);
    EXPECT_EQ(FieldText(back->speakerNames[0]).size(), 259u);
    EXPECT_EQ(vars.GetVar("G_end"), 5);
    EXPECT_EQ(vars.GetVar("g_count"), -5);
}

TEST_F(SystemDataTest, ShortFileKeepsDefaultsForTheRest) {
    SetSystemDefaults(*d, 0);
    d->fullScreen = 1;
    d->textSpeed = 8;
    WriteRaw(d.get(), 100);  // cut inside the option block
    auto back = std::make_unique<SystemData>();
    std::memset(back.get(), 0x77, sizeof *back);
    LoadSystemData(*back, vars, base);
    EXPECT_EQ(back->fullScreen, 1);
    EXPECT_EQ(back->textSpeed, 8);
    EXPECT_EQ(back->windowBlue, 140);  // beyond the file: default, not leftovers
    EXPECT_EQ(back->seenFlags[0], 0);
}

TEST_F(SystemDataTest, FailedSaveKeepsTheOldFile) {
    SetSystemDefaults(*d, 0);
    d->textSpeed = 7;
    ASSERT_TRUE(SaveSystemData(*d, vars, base));
    const std::string before = testsupport::ReadFile(File().string());
    // The replacement of that very file cannot be written whole: files are held below its size
    // (the signal that would end the process is ignored, so the write fails instead).
    d->textSpeed = 2;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveSystemData(*d, vars, base);
    // The limit and the handler are put back before any check runs, so output from a failing check
    // and the tests that follow are not held to 1000 bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::ReadFile(File().string()), before);
    for (const auto& entry : std::filesystem::directory_iterator(root / "sys"))
        EXPECT_EQ(entry.path().filename(), "system.dat") << "no temporary file is left";
}

}  // namespace
