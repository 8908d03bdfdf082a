// The demo game's installation for a test.
#include "support/demo_game.h"

namespace testsupport {

// Writes an ini whose install path is the test's own folder while the archive entries point into
// the build tree, so the archives are used in place and not copied.
std::string DemoInstall(const TempDir& dir) {
    const std::string d = TESSAROY_BINARY_DIR "/demo/";
    return dir.Write("game/install.ini",
                     "INSTALL_PATH=" + dir.Path() + "/game/\nSCRIPT_ARC=" + d +
                         "script.arc\nPICT_ARC=" + d + "pict.arc\nBGM_ARC=" + d +
                         "bgm.arc\nSE_ARC=" + d + "se.arc\nVOICE_ARC=" + d +
                         "voice.arc\nVOICE2_ARC=" + d + "voice2.arc\nINSTALL_TYPE=0\n");
}

}  // namespace testsupport
