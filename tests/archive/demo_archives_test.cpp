// The demo installation the build writes: install.ini names six archives that open with the
// program's key, through the same start-up step the program uses, and every entry reads back;
// every picture, sound, script and movie that the packed scripts and tables name is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/game_archives.h"
#include "archive/archive.h"
#include "gfx/dib.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/cp932_text.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture, so SetUp reads install.ini and opens all six archives again for
// it. A failed ASSERT in SetUp keeps the test body from running, so the tests use the archives
// without checking for that.
class DemoArchives : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the archives are opened, so a message box raised while opening them already
        // finds the headless mode.
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        std::ifstream in(TESSAROY_BINARY_DIR "/demo/install.ini");
        ASSERT_TRUE(in) << "the build writes demo/install.ini";
        for (std::string line; std::getline(in, line);) {
            // Splits at the first '=', so a value may itself contain one. Lines without '=' are
            // skipped, nothing is trimmed, and the last of two equal keys wins.
            const size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        // A missing key reads as an empty string through operator[] and fails here. The closing
        // slash matters: the movie check appends "Movie/" directly to this value.
        ASSERT_EQ(values["INSTALL_PATH"], TESSAROY_BINARY_DIR "/demo/");
        GameArchiveNames names{values["PICT_ARC"],  values["SCRIPT_ARC"], values["BGM_ARC"],
                               values["VOICE_ARC"], values["VOICE2_ARC"], values["SE_ARC"]};
        // The archives go in as script, pict, bgm, se, voice, voice2, while the names above are
        // listed with the picture first and the sound effects last. Both lists go by position.
        ASSERT_TRUE(OpenGameArchives({&script, &pict, &bgm, &se, &voice, &voice2},
                                     values["INSTALL_PATH"], names, nullptr));
    }

    std::map<std::string, std::string> values;
    CArchive script, pict, bgm, se, voice, voice2;
};

TEST_F(DemoArchives, InstallFileNamesSixReadableArchives) {
    EXPECT_EQ(values["INSTALL_TYPE"], "1");
    for (CArchive* arc : {&script, &pict, &bgm, &se, &voice, &voice2}) {
        ASSERT_TRUE(arc->Opened());
        EXPECT_TRUE(arc->Problems().empty()) << arc->Path();
        EXPECT_FALSE(arc->Entries().empty()) << arc->Path();
        // Reading each entry in full goes further than the directory checks above. EXPECT lets the
        // loop go on, so one run reports all entries that fail.
        for (const CArchive::Entry& e : arc->Entries())
            EXPECT_TRUE(arc->ReadAll(e.name)) << arc->Path() << ": " << e.name;
    }
}

// What a name is looked up in.
enum Where { kPict, kScript, kBgm, kSe, kVoice, kMovie };

// Asks for the size only, so the entry's data is not read; the size itself is dropped.
bool Has(const CArchive& arc, const std::string& name) {
    uint32_t size = 0;
    return arc.GetSize(name, &size) == 1;
}

// Works in two passes: first it gathers the wanted names from the engine's list, the tables and
// the scripts, then it looks each one up once.
TEST_F(DemoArchives, EverythingTheScriptsAndTablesNameIsThere) {
    // Declared before data, which is handed its address, so it is destroyed after data.
    CArchiveEntrySource source(script);
    CScriptData data;
    data.SetScriptSource(&source);
    ASSERT_TRUE(data.LoadDataTables());
    data.LoadCharacterTables();

    std::set<std::pair<Where, std::string>> wanted;  // names in CP932, as the game holds them
    // Empty names are dropped here, so callers can pass an absent argument or table cell
    // unchecked. The name is copied, because the views passed in may point into a probe that ends
    // with its statement.
    auto want = [&](Where w, std::string_view name) {
        if (!name.empty()) wanted.insert({w, std::string(name)});
    };
    // What the engine itself loads: the window, the title, the galleries and the opening.
    for (const char* name :
         {"sys001.bmp",       "system.bmp",       "namechip.bmp",     "WIN1.BMP",
          "title_parts.bmp",  "titlemenu000.bmp", "titlemenu001.bmp", "title_fade_mask.bmp",
          "ブランドロゴ.bmp", "KVTロゴ.bmp",      "mode_base.bmp",    "mode_cg000.bmp",
          "mode_bgm001.bmp",  "mode_cg001.bmp",   "mode_mem001.bmp",  "cg_botan.bmp",
          "cg000.bmp",        "cg001.bmp",        "mem_no.bmp",       "mem1.bmp",
          "bgm_parts001.bmp"})
        want(kPict, GameText(name));
    for (const char* name : {"bgm17.ogg", "bgm18.ogg"}) want(kBgm, name);
    for (const char* name : {"se001.ogg", "se002.ogg"}) want(kSe, name);
    want(kMovie, "tessaroy_op.mpg");
    want(kScript, "main.txt");

    // The tables.
    for (int32_t i = 0; i < data.Tables().IconCount(); ++i)
        want(kPict, data.Tables().IconFile(i).value_or(""));
    // Without a row count check, an empty table would skip its loop and pass unnoticed.
    ASSERT_GT(data.Tables().MusicCount(), 0);
    for (int32_t i = 0; i < data.Tables().MusicCount(); ++i)
        want(kBgm, data.Tables().MusicFile(i).value_or(""));
    ASSERT_EQ(data.Tables().SceneCount(), 2);
    // SceneScript takes the variables into account, so both flags are set before the scenes are
    // asked for their scripts.
    for (const char* flag : {"G_seen_intro", "G_seen_night"}) data.Vars().SetVar(flag, 1);
    for (int32_t i = 0; i < data.Tables().SceneCount(); ++i) {
        const auto scene = data.Tables().SceneScript(i, data.Vars());
        ASSERT_TRUE(scene.has_value()) << "scene " << i;
        want(kScript, *scene);
    }
    ASSERT_GE(data.Tables().PictureRowCount(), 5);
    for (int32_t i = 0; i < data.Tables().PictureRowCount(); ++i)
        for (const auto& [mode, name] : data.Tables().Pictures(i)->pairs) want(kPict, name);

    // Every script of the archive, command by command.
    size_t scripts = 0;
    for (const CArchive::Entry& e : script.Entries()) {
        if (fs::path(e.name).extension() != ".txt") continue;
        ++scripts;
        SCOPED_TRACE(e.name);
        ASSERT_EQ(data.LoadScript(e.name), 1);
        // A copy, so the statement references taken below stay valid independently of what data
        // loads next.
        const CScriptText t = data.Script();
        for (size_t i = 0; i < t.StatementCount(); ++i) {
            const std::string& st = t.Statement(i);
            if (st.empty() || st[0] != '<') continue;
            // Made anew for each statement, so no arguments carry over from the one before.
            CScriptData probe;  // tokenises only: no tables, no scripts behind it
            probe.ParseCommand(st.data(), st.size());
            const std::string_view cmd = probe.CanonicalName();
            auto arg = [&](int k) { return probe.Arg(k); };
            if (cmd == "BgSet" || cmd == "WinImage" || cmd == "SltMaskSet") want(kPict, arg(0));
            if (cmd == "ChrSet") want(kPict, arg(1));
            if (cmd == "WeatherMask" && !probe.ArgIs(0, "OFF")) want(kPict, arg(0));
            if (cmd == "QuilmEffect" && probe.ArgIs(0, "ON")) want(kPict, arg(1));
            // Snow may leave its picture out; yuki.bmp is then the one that must exist.
            if (cmd == "Snow" && probe.ArgIs(0, "ON"))
                want(kPict, arg(1).empty() ? std::string_view("yuki.bmp") : arg(1));
            // Leaf does not name its pictures, so all nine are wanted: sakura00.bmp to
            // sakura02.bmp, and likewise for the other two kinds.
            if (cmd == "Leaf" && probe.ArgIs(0, "ON"))
                for (const char* kind : {"sakura", "midoriha", "chaha"})
                    for (int v = 0; v < 3; ++v)
                        want(kPict, std::string(kind) + "0" + std::to_string(v) + ".bmp");
            // The effect decides where the picture stands: argument 1 for AlphaC, argument 2 for
            // the other three. Other effects add nothing.
            if (cmd == "UpDate") {
                if (probe.ArgIs(0, "AlphaC") || probe.ArgIs(0, "ImageCross2")) {
                    want(kPict, probe.ArgIs(0, "AlphaC") ? arg(1) : arg(2));
                } else if (probe.ArgIs(0, "ImageCross") || probe.ArgIs(0, "Pattern")) {
                    want(kPict, arg(2));
                }
            }
            // The arguments are keys into the character tables, not file names. Both lookups are
            // asserted because their results are dereferenced, and a part whose picture is "NULL"
            // needs no file.
            if (cmd == "ChrSetEx") {
                const auto base = data.Characters().FindBase(arg(1), arg(2));
                ASSERT_TRUE(base.has_value()) << st;
                want(kPict, *base);
                const auto part = data.Characters().FindPart(arg(1), arg(2), arg(3));
                ASSERT_TRUE(part.has_value()) << st;
                if (part->picture != "NULL") want(kPict, part->picture);
            }
            // The channel's prefix picks the archive, and anything but "bgm" or "se" counts as
            // voice. With "BUF" as argument 1 there is no file to look up.
            if ((cmd == "SndPlay" || cmd == "SndLoad") && !probe.ArgIs(1, "BUF")) {
                const std::string_view ch = arg(0);
                want(ch.substr(0, 3) == "bgm"  ? kBgm
                     : ch.substr(0, 2) == "se" ? kSe
                                               : kVoice,
                     arg(1));
            }
            if (cmd == "MoviePlay") want(kMovie, arg(0));
            // A jump with an empty second argument names no script.
            if ((cmd == "Jump" || cmd == "JumpR") && !arg(1).empty()) want(kScript, arg(1));
        }
    }
    EXPECT_GE(scripts, 4u);

    std::map<Where, size_t> counted;
    for (const auto& [where, name] : wanted) {
        ++counted[where];
        bool found = false;
        switch (where) {
            case kPict:
                found = Has(pict, name);
                break;
            case kScript:
                found = Has(script, name);
                break;
            case kBgm:
                found = Has(bgm, name);
                break;
            case kSe:
                found = Has(se, name);
                break;
            case kVoice:
                // A voice may be in either archive.
                found = Has(voice, name) || Has(voice2, name);
                break;
            case kMovie:
                // Movies are loose files under the install path, not archive entries.
                found = fs::is_regular_file(values["INSTALL_PATH"] + "Movie/" + name);
                break;
        }
        // The name is converted to UTF-8 so that Japanese names are readable in the failure
        // message.
        EXPECT_TRUE(found) << "missing: " << Cp932ToUtf8(name) << " (kind " << where << ")";
    }
    // The story reaches for each kind, and both voice archives.
    EXPECT_GE(counted[kPict], 40u);
    EXPECT_GE(counted[kVoice], 6u);
    // One of the two is the opening added above, so the scripts must name exactly one other movie.
    EXPECT_EQ(counted[kMovie], 2u);
    // Counts voices found only in the second archive; the lookup above would pass even if the
    // scripts used none of them.
    size_t fromSecond = 0;
    for (const auto& [where, name] : wanted)
        if (where == kVoice && !Has(voice, name) && Has(voice2, name)) ++fromSecond;
    EXPECT_GE(fromSecond, 3u);
}

// The picture gallery's first sheet: each of its ten 126 x 96 slots (two columns of five) looks
// unlike the same slot of the locked sheet, so an open entry never passes for a locked one.
TEST_F(DemoArchives, EveryOpenSlotOfTheFirstGallerySheetLooksUnlocked) {
    CDIB locked, open;
    for (auto [dib, name] : {std::pair{&locked, "cg000.bmp"}, std::pair{&open, "cg001.bmp"}}) {
        const auto bytes = pict.ReadAll(name);
        ASSERT_TRUE(bytes.has_value()) << name;
        ASSERT_EQ(dib->CreateFromMemory(bytes->data(), bytes->size()), CDIB::kOk) << name;
        // The loops below read rows without bounds checks, so the size must be exactly 2 x 126 by
        // 5 x 96.
        ASSERT_EQ(dib->Width(), 252) << name;
        ASSERT_EQ(dib->Height(), 480) << name;
    }
    for (int32_t k = 0; k < 10; ++k) {
        // Slots run down the left column, then the right: slot 7 starts at x 126, y 192.
        const int32_t x0 = k < 5 ? 0 : 126, y0 = (k % 5) * 96;
        int32_t differing = 0;
        // Rows are compared byte by byte at three bytes a pixel, so the right column covers bytes
        // 378 to 755.
        for (int32_t y = y0; y < y0 + 96; ++y)
            for (int32_t x = x0 * 3; x < (x0 + 126) * 3; ++x)
                differing += open.Row(y)[x] != locked.Row(y)[x];
        // A slot holds 36,288 bytes and more than 12,096 must differ. A pixel can count up to
        // three times, so 4,033 changed pixels can be enough.
        EXPECT_GT(differing, 126 * 96) << "slot " << k;  // well over a third of the area's bytes
    }
}

}  // namespace
