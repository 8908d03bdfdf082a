// The demo installation the build writes: install.ini names six archives that open with the
// program's key, through the same start-up step the program uses, and every entry reads back.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/game_archives.h"
#include "platform/message_box.h"

using namespace tessaroy;

namespace {

TEST(DemoArchives, InstallFileNamesSixReadableArchives) {
    SetMessageBoxMode(MessageBoxMode::kHeadless);
    std::ifstream in(TESSAROY_BINARY_DIR "/demo/install.ini");
    ASSERT_TRUE(in) << "the build writes demo/install.ini";
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(values["INSTALL_TYPE"], "1");
    ASSERT_EQ(values["INSTALL_PATH"], TESSAROY_BINARY_DIR "/demo/");

    CArchive script, pict, bgm, se, voice, voice2;
    GameArchiveNames names{values["PICT_ARC"],  values["SCRIPT_ARC"], values["BGM_ARC"],
                           values["VOICE_ARC"], values["VOICE2_ARC"], values["SE_ARC"]};
    ASSERT_TRUE(OpenGameArchives({&script, &pict, &bgm, &se, &voice, &voice2},
                                 values["INSTALL_PATH"], names, nullptr));
    for (CArchive* arc : {&script, &pict, &bgm, &se, &voice, &voice2}) {
        ASSERT_TRUE(arc->Opened());
        EXPECT_TRUE(arc->Problems().empty()) << arc->Path();
        for (const CArchive::Entry& e : arc->Entries())
            EXPECT_TRUE(arc->ReadAll(e.name)) << arc->Path() << ": " << e.name;
    }
}

}  // namespace
